/*
 * Loads the friends and teams a message can go to and lets the user pick one in a modal sheet. The
 * loader gathers both sides into one list with a failed mark, and the sheet builder turns that
 * list into rows. A row answers only its index, so the list the sheet was built from must also be
 * the one the answer is looked up in. The choosing loop ties these together and starts over with a
 * new load when the sheet answers retry.
 */
#include "chat/widgets/chat_forward_picker.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team.h"
#include "imsdk/nim_team_service.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kForwardFriendsPage = 200;
// A bound on the friends read for one picker: 20 pages of 200.
constexpr int kForwardFriendsPages = 20;
constexpr int kForwardListWidth = 320;
constexpr int kForwardListHeight = 360;
constexpr int kForwardRowHeight = 44;
// The sheet's answer for "load again".
constexpr int kForwardRetry = -2;

// Builds the sheet for one load result. After a failed load the notice and the retry button come
// first, and whatever did load is still listed below and can be picked.
TwinShowerSpec chatForwardSpec(const OvixTheme &theme, TwinShowerRoute &route, const ChatForwardTargets &loaded)
{
    const QList<ChatForwardTarget> &targets = loaded.items;
    TwinShowerSpec spec;
    spec.title = QStringLiteral("选择转发对象");
    spec.showClose = true;
    spec.contentPadding = QMargins(0, 0, 0, 8);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("chatForwardPicker"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(kForwardListWidth, kForwardListHeight);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The button actions hold a guarded pointer, so a click that arrives after the route is
    // destroyed does nothing.
    QPointer<TwinShowerRoute> sheet(&route);
    // The failure is tested before the empty list: a failed load with no targets must offer a
    // retry instead of claiming there is nobody to forward to.
    if (loaded.failed) {
        // Not "nobody to forward to": the list is incomplete, and saying so offers another try.
        auto *failed = new QLabel(QStringLiteral("好友或群没有加载出来"));
        failed->setObjectName(QStringLiteral("chatForwardFailed"));
        failed->setAlignment(Qt::AlignCenter);
        column->addWidget(failed);
        OvixButtonLook retryLook{OvixButtonVariant::text};
        retryLook.foreground = theme.colours().accentText;
        auto *retry = new OvixButton(theme, QStringLiteral("重试"), retryLook);
        retry->setKey(QStringLiteral("chatForwardRetry"));
        retry->setAccessibleName(QStringLiteral("重试"));
        retry->setFixedHeight(kForwardRowHeight);
        retry->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(kForwardRetry));
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else if (targets.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("没有可以转发的好友或群"));
        none->setObjectName(QStringLiteral("chatForwardEmpty"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const ChatForwardTarget &target = targets.at(i);
        const QString label = target.team ? QStringLiteral("群聊 · ") + target.name : target.name;
        OvixButtonLook look{OvixButtonVariant::text};
        look.foreground = theme.colours().textPrimary;
        auto *row = new OvixButton(theme, label, look);
        row->setKey(chatForwardTargetKey(target));
        row->setAccessibleName(label);
        row->setFixedHeight(kForwardRowHeight);
        // The row remembers its position, not the target: the third row pops 2, and
        // chatForwardPicked reads targets.at(2).
        const int index = int(i);
        row->setAction([sheet, index] {
            if (sheet)
                sheet->pop(QVariant(index));
        });
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(list);
    spec.content = scroll;
    return spec;
}

} // namespace

// The prefix keeps a team and a friend with the same id apart: id 42 gives
// "chatForwardTarget-t:42" for the team and "chatForwardTarget-p:42" for the friend.
QString chatForwardTargetKey(const ChatForwardTarget &target)
{
    return QStringLiteral("chatForwardTarget-") + (target.team ? QStringLiteral("t:") : QStringLiteral("p:"))
           + target.id;
}

QCoro::Task<ChatForwardTargets> loadChatForwardTargets(std::shared_ptr<CoreClient> client, QString token,
                                                       NimSdk *sdk, ChatForwardExclusion exclusion)
{
    QList<ChatForwardTarget> targets;
    bool failed = false;
    // Friend ids taken so far, across pages, so a friend returned on two pages gets one row.
    QSet<QString> seen;
    if (client) {
        try {
            QString pageToken;
            for (int page = 0; page < kForwardFriendsPages; ++page) {
                auto reading = client->friendsList(token, kForwardFriendsPage, pageToken, QString());
                const FriendListPage friends = co_await reading;
                for (const FriendInfo &friendInfo : friends.items) {
                    const QString accid = friendInfo.accid.trimmed();
                    // Ids are compared trimmed on both sides. A blank exclusion removes nobody,
                    // since blank ids are dropped already.
                    if (accid.isEmpty() || accid == exclusion.accid.trimmed() || seen.contains(accid))
                        continue;
                    seen.insert(accid);
                    targets.append(ChatForwardTarget{false, accid, friendInfo.displayName(),
                                                     friendInfo.avatarUrl.value_or(QString())});
                }
                // Both signs of a further page are required: with hasMore set but a blank token,
                // the next request would ask for the first page again.
                if (!friends.hasMore || friends.nextToken.value_or(QString()).isEmpty())
                    break;
                pageToken = *friends.nextToken;
            }
        } catch (...) {
            // Friends from pages read before the error stay in the list, and the teams are still
            // loaded afterwards.
            failed = true;
            debugLog(QStringLiteral("转发好友读取失败 ") + redact(failureText(std::current_exception())));
        }
    }
    if (sdk) {
        try {
            auto reading = sdk->teamService().getJoinedTeamList({NimTeamType::Normal});
            const NimResult<QList<NimTeam>> teams = co_await reading;
            // The SDK can report an error in its result as well as by throwing; both set the mark,
            // and a failure from the friends' side is kept.
            failed = failed || !teams.ok();
            if (teams.ok()) {
                for (const NimTeam &team : teams.data.value_or(QList<NimTeam>())) {
                    const QString teamId = team.teamId.trimmed();
                    if (teamId.isEmpty() || teamId == exclusion.teamId.trimmed())
                        continue;
                    // A team with a blank name is shown by its id, so its row still has a label.
                    targets.append(ChatForwardTarget{true, teamId, team.name.trimmed().isEmpty() ? teamId : team.name,
                                                     team.avatar.value_or(QString())});
                }
            }
        } catch (...) {
            failed = true;
            debugLog(QStringLiteral("转发群读取失败 ") + redact(failureText(std::current_exception())));
        }
    }
    co_return ChatForwardTargets{targets, failed};
}

namespace {

// The sheet's raw answer: a row's index, kForwardRetry, or nothing when dismissed.
QCoro::Task<QVariant> showChatForwardSheet(QWidget *anchor, OvixTheme theme, ChatForwardTargets loaded)
{
    // Without an anchor there is no window to show over; the invalid answer reads the same as a
    // dismissal.
    if (!anchor)
        co_return QVariant();
    // The builder owns copies of the theme and the targets, so it does not depend on the caller's
    // objects.
    TwinShower::Builder builder = [theme, loaded](TwinShowerRoute &route) {
        return chatForwardSpec(theme, route, loaded);
    };
    auto showing = TwinShower::show(anchor, theme, std::move(builder));
    co_return co_await showing;
}

std::optional<ChatForwardTarget> chatForwardPicked(const QVariant &answer, const QList<ChatForwardTarget> &targets)
{
    // Must come before toInt: an invalid QVariant converts to 0, which would turn a dismissal into
    // a pick of the first row.
    if (!answer.isValid())
        return std::nullopt;
    const int index = answer.toInt();
    // The range test also drops kForwardRetry: -2 is below zero and gives no target.
    if (index < 0 || index >= targets.size())
        return std::nullopt;
    return targets.at(index);
}

} // namespace

QCoro::Task<std::optional<ChatForwardTarget>> pickChatForwardTarget(QWidget *anchor, OvixTheme theme,
                                                                    QList<ChatForwardTarget> targets)
{
    // The list is passed as loaded without failure, so this sheet has no retry button.
    auto showing = showChatForwardSheet(anchor, std::move(theme), ChatForwardTargets{targets, false});
    const QVariant answer = co_await showing;
    co_return chatForwardPicked(answer, targets);
}

QCoro::Task<std::optional<ChatForwardTarget>> chooseChatForwardTarget(QWidget *anchor, OvixTheme theme,
                                                                      std::shared_ptr<CoreClient> client, QString token,
                                                                      NimSdk *sdk, ChatForwardExclusion exclusion)
{
    // The anchor may be destroyed during either wait below, so it is tracked here and tested after
    // each one.
    QPointer<QWidget> window(anchor);
    for (;;) {
        auto loading = loadChatForwardTargets(client, token, sdk, exclusion);
        const ChatForwardTargets loaded = co_await loading;
        if (!window)
            co_return std::nullopt;
        auto showing = showChatForwardSheet(window.data(), theme, loaded);
        const QVariant answer = co_await showing;
        if (!window)
            co_return std::nullopt;
        // Retry is recognised before the lookup, which would otherwise take -2 for no choice and
        // end the loop. The next round loads friends and teams afresh.
        if (answer.isValid() && answer.toInt() == kForwardRetry)
            continue;
        co_return chatForwardPicked(answer, loaded.items);
    }
}

} // namespace orvane
