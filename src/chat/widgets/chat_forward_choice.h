#pragma once

#include "chat/chat_forward_target.h"
#include "core/records/auth_records.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class CoreClient;
class NimSdk;
struct ForwardTarget;

// The chat's form of a picked target: the friend's account id, display name and avatar, or the
// team's id, name ("群聊" when blank) and avatar.
ChatForwardTarget chatForwardTargetOf(const ForwardTarget &target);

// Pushes the forward-target picker over the window of `from` as `push` says (none: on the
// window's page stack), without the excluded peer and team, and gives the confirmed target;
// none when the user went back or there was nowhere to push. `sdk` may be null (no teams are
// offered then) and outlives the picker.
QCoro::Task<std::optional<ChatForwardTarget>> chooseChatForwardTarget(QWidget *from, OvixTheme theme,
                                                                      std::shared_ptr<CoreClient> client,
                                                                      SessionInfo session, NimSdk *sdk,
                                                                      ChatForwardExclusion exclusion,
                                                                      FriendPagePush push = {},
                                                                      QPointer<FriendFaces> faces = {});

} // namespace orvane
