/*
 * Adapts the friends module's picker to the chat: packs the caller's parts into a FriendScreens,
 * starts the picker and turns the confirmed contact or team into a ChatForwardTarget.
 */
#include "chat/widgets/chat_forward_choice.h"

#include "friends/forward_target_picker_page.h"
#include "friends/friend_screens.h"

namespace orvane {
namespace {

QCoro::Task<std::optional<ChatForwardTarget>> chatForwardChosen(QCoro::Task<std::optional<ForwardTarget>> picking)
{
    const std::optional<ForwardTarget> picked = co_await picking;
    // A result holding neither contact nor team counts as no choice; otherwise chatForwardTargetOf
    // would hand back its blank target as if it had been picked.
    if (!picked || (!picked->contact && !picked->team))
        co_return std::nullopt;
    co_return chatForwardTargetOf(*picked);
}

// A blank id means nothing is excluded. The trim serves only this test: any other id is passed on
// with its spaces.
std::optional<QString> forwardExclusion(const QString &id)
{
    return id.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

ChatForwardTarget chatForwardTargetOf(const ForwardTarget &target)
{
    // The contact is tested first, so a target holding both is treated as the friend.
    if (target.contact) {
        return ChatForwardTarget{false, target.contact->accid.trimmed(), target.contact->displayName(),
                                 target.contact->avatarUrl.value_or(QString())};
    }
    if (target.team) {
        const QString name = target.team->name.isEmpty() ? QStringLiteral("群聊") : target.team->name;
        return ChatForwardTarget{true, target.team->teamId.trimmed(), name, target.team->avatarUrl.value_or(QString())};
    }
    return {};
}

QCoro::Task<std::optional<ChatForwardTarget>> chooseChatForwardTarget(QWidget *from, OvixTheme theme,
                                                                      std::shared_ptr<CoreClient> client,
                                                                      SessionInfo session, NimSdk *sdk,
                                                                      ChatForwardExclusion exclusion,
                                                                      FriendPagePush push, QPointer<FriendFaces> faces)
{
    // Not a coroutine itself: it starts the picker and leaves the waiting to chatForwardChosen.
    FriendScreens screens;
    screens.client = std::move(client);
    screens.session = std::move(session);
    screens.theme = std::move(theme);
    screens.push = std::move(push);
    screens.faces = std::move(faces);
    return chatForwardChosen(pickForwardTarget(screens, from, sdk, forwardExclusion(exclusion.accid),
                                               forwardExclusion(exclusion.teamId)));
}

} // namespace orvane
