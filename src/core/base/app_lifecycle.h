#pragma once

#include <optional>

namespace orvane {

// The application's state as screens see it: the application's active state combined with
// the main window's visibility (a window hidden to the tray is hidden).
enum class AppLifecycleState { Resumed, Inactive, Paused, Hidden, Detached };

// Not yet reported, resumed and inactive count as foreground; paused, hidden and detached
// do not.
constexpr bool isForegroundState(std::optional<AppLifecycleState> state)
{
    return !state || *state == AppLifecycleState::Resumed || *state == AppLifecycleState::Inactive;
}

} // namespace orvane
