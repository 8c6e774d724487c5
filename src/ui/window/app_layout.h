#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// The two faces of the one program: the desktop shell, or the phone layout in a narrow window.
enum class AppLayout { Desktop, Phone };

// "phone" is the phone layout; "desktop" and an empty text the desktop; anything else none.
// Trimmed and case-blind, as every start option.
std::optional<AppLayout> parseAppLayout(const QString &text);

// What a start asked for: the layout, or the text of a refused choice.
struct AppLayoutChoice
{
    std::optional<AppLayout> layout; // none when nothing asked (the environment decides later)
    std::optional<QString> refused;  // the message a refused value ends the start with
};

// Reads "--layout=<value>" from the program's arguments (the last one wins) and, when the command
// line names none, the ORVANE_LAYOUT value given (readStartOption); a value neither names is refused.
AppLayoutChoice chooseAppLayout(const QStringList &arguments, const std::optional<QString> &environment);

// Fixes the command line's layout for the rest of the run; called once before the engine starts.
void fixCommandLineLayout(std::optional<AppLayout> layout);

// The layout in force: the command line's when it named one, else ORVANE_LAYOUT read at every
// call (a value it does not name counts as the desktop; the start has refused it already).
AppLayout appLayout();
bool phoneLayout();

// The phone window's size.
inline constexpr int kPhoneWindowWidth = 420;
inline constexpr int kPhoneWindowHeight = 860;

} // namespace orvane
