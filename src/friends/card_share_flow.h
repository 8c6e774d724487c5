#pragma once

#include "core/records/auth_records.h"
#include "core/records/chat_card.h"
#include "core/records/team_side_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class CoreClient;

// Lets the user pick one of their teams over the screen of `from`; none when they leave.
using CardSharePickTeam = std::function<QCoro::Task<std::optional<JoinedTeamItem>>(QWidget *from)>;
// Shows the one text the flow ends with (a snack bar, a toast).
using CardShareReport = std::function<void(const QString &text)>;

inline const QString kCardShareSent = QStringLiteral("已发送名片");
inline const QString kCardShareNoTeamConversation = QStringLiteral("这个群还没有会话");

// The receivers "发送到" offers.
inline const QString kCardShareToContact = QStringLiteral("contact");
inline const QString kCardShareToTeam = QStringLiteral("team");

// Opens (or creates) the one-to-one conversation with the friend and sends the card there.
// Gives the text to report: "已发送名片" or the failure's user text.
QCoro::Task<QString> shareCardToFriend(std::shared_ptr<CoreClient> client, QString token, ChatCard card,
                                       QString accid);
// Sends the card into the team's conversation as the server lists it. Gives the text to
// report: "已发送名片", "这个群还没有会话" or the failure's user text.
QCoro::Task<QString> shareCardToTeam(std::shared_ptr<CoreClient> client, QString token, ChatCard card,
                                     QString teamId);

// The "发送到" sheet over `context`: "contact", "team", or none when it is closed otherwise.
QCoro::Task<std::optional<QString>> chooseCardShareReceiver(QWidget *context, OvixTheme theme);

// Sends a contact or team card to a friend or a team the user picks, starting from `context`
// (the caller's screen) and reporting the outcome as one text. Every cancel ends silently, and
// once `context` is gone nothing more is sent or reported. The friend picker is pushed as
// `screens` say, leaving out the signed-in account; without `pickTeam` the "群" choice ends the
// flow. Never fails.
QCoro::Task<void> recommendShareCard(ChatCard card, QPointer<QWidget> context, FriendScreens screens,
                                     CardShareReport report, CardSharePickTeam pickTeam = {});

} // namespace orvane
