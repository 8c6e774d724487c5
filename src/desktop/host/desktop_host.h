#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// False under the toolkit's test harness (ORVANE_TEST_HARNESS is exactly "true") and in the
// phone layout (appLayout); read at every use. Off means: in-memory ports, no tray, no
// frameless window and no child windows.
bool dskDesktopHost();

// Desktop shortcuts use the Control key.
constexpr bool dskPreferCommandKey()
{
    return false;
}

enum class DskShellKind { Legacy, V2 };

// What a start asked for with "--shell=<kind>" (the last one wins) or, when the command line
// names none, ORVANE_SHELL (readStartOption): the kind text, or the message a refused value ends
// the start with; an empty value asks for the compiled-in shell.
// Only "v2" and "legacy" are taken (trimmed, case-blind), and "review" (the legacy shell with
// its design-review samples) only in a development-brand build: a typo must not switch the
// whole window to another shell.
struct DskShellChoice
{
    std::optional<QString> kind; // trimmed and lower-cased; none when nothing asked
    std::optional<QString> refused;
};
DskShellChoice chooseDskShell(const QStringList &arguments, const std::optional<QString> &environment,
                              bool developmentBrand);

// Fixes the start's choice for the rest of the run; called once before the engine starts.
// Without one the gate reads the compiled-in kind.
void fixDskShell(std::optional<QString> kind);

// The shell kind in force: the start's choice, else the compiled-in one.
DskShellKind parseDskShell();
// The same gate over any text: trimmed and lower-cased "v2" is v2, anything else legacy.
DskShellKind parseDskShell(const QString &kind);
bool dskShellIsV2();
bool dskUseV2Shell();
// The legacy shell shows its design-review samples instead of the live home.
bool dskShellReview();

// "DskShellKind.v2", "DskShellKind.legacy".
QString dskShellKindName(DskShellKind kind);

} // namespace orvane
