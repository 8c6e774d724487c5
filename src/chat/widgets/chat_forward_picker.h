#pragma once

#include "ui/theme/ovix_theme.h"
#include "chat/chat_forward_target.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class CoreClient;
class NimSdk;

// The user's friends (from the product server) and teams (from the IM SDK) a message can be
// forwarded to, without the excluded peer and team; friends first, each group in the order
// given. A side that fails to load is left out and marks the result failed. `sdk` may be null
// and outlives the call.
QCoro::Task<ChatForwardTargets> loadChatForwardTargets(std::shared_ptr<CoreClient> client, QString token,
                                                             NimSdk *sdk, ChatForwardExclusion exclusion);

// The picker sheet over the window of `anchor`: one row per target; none when dismissed. A
// failed load says so above the rows, with its retry; a retry answers none as well.
QCoro::Task<std::optional<ChatForwardTarget>> pickChatForwardTarget(QWidget *anchor, OvixTheme theme,
                                                                    QList<ChatForwardTarget> targets);

// Loads the targets, then lets the user pick one over the window of `anchor` (loading again on
// each retry of a failed load); none when the window went meanwhile or the picker was dismissed.
QCoro::Task<std::optional<ChatForwardTarget>> chooseChatForwardTarget(QWidget *anchor, OvixTheme theme,
                                                                      std::shared_ptr<CoreClient> client, QString token,
                                                                      NimSdk *sdk, ChatForwardExclusion exclusion);

// The control key of a target's row: "chatForwardTarget-" then "t:" and the team id or
// "p:" and the account id.
QString chatForwardTargetKey(const ChatForwardTarget &target);

} // namespace orvane
