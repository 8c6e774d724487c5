/*
 * Leads the user from the kind of receiver, through picking a friend or a team, to sending the
 * card, and ends with one text to report. Both senders find a conversation id and pass it to the
 * same helper, and both turn exceptions into a text, so success and failure reach the caller the
 * same way. The flow checks after each wait that the starting widget still exists before it opens
 * a page, sends or reports.
 */
#include "friends/card_share_flow.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_picker_page.h"
#include "im/read/nim_message_mapping.h"
#include "ui/kit/twin_shower.h"

#include <QVBoxLayout>
#include <exception>

namespace orvane {
namespace {

// Catches nothing: a failed send travels on to the caller's try block. The arguments are taken by
// value so that they live in the coroutine's frame during the call.
QCoro::Task<QString> sendCardInto(std::shared_ptr<CoreClient> client, QString token, ChatCard card,
                                  qint64 conversationId)
{
    SendMessageOptions options;
    options.card = std::move(card);
    co_await client->sendMessage(token, newCardClientMsgId(), conversationId, QStringLiteral("card"),
                                 std::move(options));
    co_return kCardShareSent;
}

QCoro::Task<std::optional<FriendInfo>> pickCardShareFriend(QWidget *context, const FriendScreens &screens)
{
    FriendPickerArgs args;
    args.client = screens.client;
    args.session = screens.session;
    args.excluded = {screens.session.accid};
    args.collation = screens.collation;
    args.title = QStringLiteral("选择联络人");
    args.singlePick = true;
    auto *picker = new FriendPickerPage(std::move(args), screens.theme, screens.faces);
    const QVariant result = co_await pushFriendPage(screens, context, picker, QStringLiteral("friendPicker"));
    // A QVariant that holds no friend list gives an empty one, so an invalid result counts as
    // nothing picked.
    const QList<FriendInfo> picked = result.value<QList<FriendInfo>>();
    if (picked.isEmpty())
        co_return std::nullopt;
    co_return picked.first();
}

} // namespace

QCoro::Task<QString> shareCardToFriend(std::shared_ptr<CoreClient> client, QString token, ChatCard card,
                                       QString accid)
{
    try {
        const ConversationSummary conversation = co_await client->openConversation(token, accid);
        // Awaited inside the try, so the catch below also turns a failed send into text.
        co_return co_await sendCardInto(client, token, std::move(card), conversation.id);
    } catch (...) {
        // A handler cannot contain co_await, so the text is made here without waiting.
        co_return presentError(std::current_exception()).trimmed();
    }
}

QCoro::Task<QString> shareCardToTeam(std::shared_ptr<CoreClient> client, QString token, ChatCard card,
                                     QString teamId)
{
    try {
        const QList<ConversationSummary> rows = co_await client->listConversations(token);
        // Only the wanted id is trimmed: " 42 " finds a row with "42". A blank id matches no row
        // and ends in the no-conversation text.
        const QString wanted = teamId.trimmed();
        // The first match ends the loop, so `card` is moved from at most once although the move
        // stands inside it.
        for (const ConversationSummary &row : rows) {
            // Rows with an id below 1 are only known to the IM side: the server cannot post there.
            if (row.id >= 1 && row.peer.isTeam() && row.peer.teamId && !wanted.isEmpty() && *row.peer.teamId == wanted)
                co_return co_await sendCardInto(client, token, std::move(card), row.id);
        }
        co_return kCardShareNoTeamConversation;
    } catch (...) {
        co_return presentError(std::current_exception()).trimmed();
    }
}

QCoro::Task<std::optional<QString>> chooseCardShareReceiver(QWidget *context, OvixTheme theme)
{
    // Each entry gives a label, the value handed back and a key such as "cardShare-contact".
    // recommendShareCard() compares the value with the same constants, so the two places must
    // agree.
    return friendChoose(context, std::move(theme), QStringLiteral("发送到"),
                        {{QStringLiteral("好友"), kCardShareToContact, QStringLiteral("cardShare-") + kCardShareToContact},
                         {QStringLiteral("群"), kCardShareToTeam, QStringLiteral("cardShare-") + kCardShareToTeam}});
}

QCoro::Task<void> recommendShareCard(ChatCard card, QPointer<QWidget> context, FriendScreens screens,
                                     CardShareReport report, CardSharePickTeam pickTeam)
{
    // The QPointer turns null when the widget is destroyed, which can happen during any wait, so
    // it is asked again after each one.
    if (!context || !screens.client)
        co_return;
    const std::optional<QString> choice = co_await chooseCardShareReceiver(context, screens.theme);
    if (!choice || !context)
        co_return;

    QString outcome;
    // Whatever is not the contact choice is handled as a team, so a third receiver would need its
    // own branch here.
    if (*choice == kCardShareToContact) {
        const std::optional<FriendInfo> picked = co_await pickCardShareFriend(context, screens);
        if (!picked || !context)
            co_return;
        // The sender does not know the context: once begun, it runs to its end even if the screen
        // goes, and only the report is then left out.
        outcome = co_await shareCardToFriend(screens.client, screens.session.token, std::move(card), picked->accid);
    } else {
        // Calling an empty std::function would throw, and no catch stands around this part of the
        // flow.
        if (!pickTeam)
            co_return;
        const std::optional<JoinedTeamItem> team = co_await pickTeam(context);
        if (!team || !context)
            co_return;
        outcome = co_await shareCardToTeam(screens.client, screens.session.token, std::move(card), team->teamId);
    }
    // The caller's report shows the text on its screen: nothing to show it on once that is gone.
    if (context && report)
        report(outcome);
}

} // namespace orvane
