/*
 * Decides what the banner, the lock and the badge show and which host action a main button runs.
 * The functions keep no state and work only on their arguments. The lock looks for a missing
 * version first and otherwise takes over the banner's choice, which depends on the reload
 * capability. Label and action come from separate functions whose conditions must stay alike, or a
 * button would say one thing and do another.
 */
#include "lumet/lumet_prompt_rules.h"

namespace orvane {

QString lumetActionLabel(LumetPromptAction action)
{
    switch (action) {
    case LumetPromptAction::Install: return QStringLiteral("install");
    case LumetPromptAction::Refresh: return QStringLiteral("refresh");
    case LumetPromptAction::Retry: break;
    }
    return QStringLiteral("retry");
}

// An empty dismissedVersion differs from a known version and so hides nothing. After "1.2" is
// dismissed, "1.2" stays hidden while "1.3" shows again.
bool lumetBannerShows(const LumetViewState &state, const std::optional<QString> &dismissedVersion)
{
    return state.urgency == UpdateUrgency::Optional && !state.locked && !state.skipped && state.version
        && state.version != dismissedVersion;
}

LumetPromptAction lumetBannerAction(const LumetViewState &state)
{
    return state.capability == InstallCapability::Reload ? LumetPromptAction::Refresh : LumetPromptAction::Install;
}

QString lumetBannerPrimaryLabel(const LumetViewState &state, const LumetCopy &copy)
{
    return state.capability == InstallCapability::Reload ? copy.refreshLabel : copy.primaryLabel;
}

QString lumetLockTitle(const LumetViewState &state, const LumetCopy &copy)
{
    return state.version ? copy.titleFor(*state.version) : copy.fetchingLabel;
}

LumetPromptAction lumetLockAction(const LumetViewState &state)
{
    if (!state.version)
        return LumetPromptAction::Retry;
    return lumetBannerAction(state);
}

QString lumetLockPrimaryLabel(const LumetViewState &state, const LumetCopy &copy)
{
    if (!state.version)
        return copy.retryLabel;
    return lumetBannerPrimaryLabel(state, copy);
}

std::optional<LumetBadgeLook> lumetBadgeLook(const LumetViewState &state, const LumetCopy &copy,
                                             const LumetTheme &theme)
{
    if (!state.version || state.urgency == UpdateUrgency::None)
        return std::nullopt;
    if (state.urgency == UpdateUrgency::Required)
        return LumetBadgeLook{copy.badgeRequired, theme.danger};
    return LumetBadgeLook{copy.badgeOptionalFor(*state.version), theme.accent};
}

} // namespace orvane
