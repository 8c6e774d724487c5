/*
 * Opens the chat behind a message notification. The target becomes a seed conversation, which is
 * resolved for the session first; the result then leads to a person's profile, a popped-out window
 * or the live page's messages pane. An unauthorized result returns before any window is touched.
 */
#include "desktop/live/dsk_live_message_open.h"

#include "desktop/child/dsk_child_windows.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/live/dsk_peer_key.h"
#include "friends/friend_screens.h"
#include "notices/message_notify_open.h"

#include <QPointer>

namespace orvane {
namespace {

DskLiveHomePage *liveHomeIn(QWidget *window)
{
    if (!window)
        return nullptr;
    // The object name narrows the search and the cast confirms the type, so another widget with
    // the same name is passed over.
    for (QWidget *page : window->findChildren<QWidget *>(QStringLiteral("dsk-live-home"))) {
        if (auto *live = dynamic_cast<DskLiveHomePage *>(page))
            return live;
    }
    return nullptr;
}

QCoro::Task<MessageChatOutcome> openOnDesktop(MessageChatArgs args, std::shared_ptr<DskChildWindows> children)
{
    // The window may close during the await below; the pointer then reads null and liveHomeIn()
    // finds no page.
    const QPointer<QWidget> window(args.window);
    const ConversationSummary seed = conversationSeedForMessageNotify(args.session.accid, args.target);
    const MessageNotifyResolved resolved =
        co_await resolveMessageNotifyConversation(args.core, args.session, seed, args.offline);
    if (resolved.kind == MessageNotifyResolved::Kind::unauthorized)
        co_return MessageChatOutcome::Unauthorized;
    // Looked up after the await, so that a page replaced in the meantime is not used.
    DskLiveHomePage *live = liveHomeIn(window);
    if (!live)
        co_return MessageChatOutcome::Opened;
    if (resolved.kind == MessageNotifyResolved::Kind::needFriend) {
        showFriendSnack(live, QStringLiteral("请先添加对方为好友"), ovixSnowTheme());
        FriendInfo person;
        person.accid = resolved.row.peer.accid;
        FriendOpening opening(std::move(person));
        opening.shareCard = true;
        live->profileOpener()(live, std::move(opening));
        co_return MessageChatOutcome::Opened;
    }
    // A conversation popped out into its own window is brought forward there.
    const QString windowId = QStringLiteral("chat:") + winPeerKey(resolved.row);
    // Checked before the pane is used, or a popped-out chat would open in both places.
    if (children && !children->tracked(windowId).isEmpty()) {
        co_await children->openChild(resolved.row.peer.title(), windowId);
        co_return MessageChatOutcome::Opened;
    }
    dskOpenInPane(&live->home(), &live->shell(), resolved.row);
    co_return MessageChatOutcome::Opened;
}

} // namespace

MessageChatOpener dskMessageChatOpener(std::shared_ptr<DskChildWindows> children)
{
    return [children](MessageChatArgs args) { return openOnDesktop(std::move(args), children); };
}

} // namespace orvane
