#pragma once

#include <QString>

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

// The compiled-in shell kind.
DskShellKind parseDskShell();
// The same gate over any text: trimmed and lower-cased "v2" is v2, anything else legacy.
DskShellKind parseDskShell(const QString &kind);
bool dskShellIsV2();
bool dskUseV2Shell();

// "DskShellKind.v2", "DskShellKind.legacy".
QString dskShellKindName(DskShellKind kind);

} // namespace orvane
