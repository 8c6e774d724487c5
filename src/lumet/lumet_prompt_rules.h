#pragma once

#include "lumet/lumet_copy.h"
#include "lumet/lumet_theme.h"
#include "lumet/lumet_view_state.h"

#include <QColor>
#include <QString>
#include <optional>

namespace orvane {

// Which host action a prompt's main button runs, with the label runHostAction logs it under.
enum class LumetPromptAction { Install, Refresh, Retry };
QString lumetActionLabel(LumetPromptAction action);

// The banner: only for an optional update that is known, not locked, not skipped and not
// dismissed in this banner.
bool lumetBannerShows(const LumetViewState &state, const std::optional<QString> &dismissedVersion);
LumetPromptAction lumetBannerAction(const LumetViewState &state);
QString lumetBannerPrimaryLabel(const LumetViewState &state, const LumetCopy &copy);

// The lock: the fetching title and a retry while the version is not known yet.
QString lumetLockTitle(const LumetViewState &state, const LumetCopy &copy);
LumetPromptAction lumetLockAction(const LumetViewState &state);
QString lumetLockPrimaryLabel(const LumetViewState &state, const LumetCopy &copy);

// The badge: none without a version or an update.
struct LumetBadgeLook
{
    QString text;
    QColor colour;
    bool operator==(const LumetBadgeLook &) const = default;
};
std::optional<LumetBadgeLook> lumetBadgeLook(const LumetViewState &state, const LumetCopy &copy,
                                             const LumetTheme &theme);

} // namespace orvane
