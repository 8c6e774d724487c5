/*
 * Builds the description of each window layout that SignedInServices works from: its page,
 * openers, alert hooks and a way to follow its conversation rows. The desktop brings its own
 * openers, the phone leaves them empty and takes the services' pushed pages, and the legacy window
 * brings only a chat opener that works on its list. The callbacks hold pages through QPointer,
 * since they can be called after the window has closed.
 */
#include "app/home/signed_in_faces.h"

#include "contacts/display_title.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/live/dsk_peer_key.h"
#include "legacy/windows_live_home_page.h"
#include "notices/message_notify_open.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"

#include <QPointer>
#include <utility>

namespace orvane {
namespace {

// Selects the tapped conversation in the legacy list and opens it on the stage; someone who is
// not a friend yet gets their profile over the window.
QCoro::Task<MessageChatOutcome> openInLegacyList(MessageChatArgs args, QPointer<WindowsLiveHomePage> page)
{
    const ConversationSummary seed = conversationSeedForMessageNotify(args.session.accid, args.target);
    const MessageNotifyResolved resolved =
        co_await resolveMessageNotifyConversation(args.core, args.session, seed, args.offline);
    // An expired sign-in is reported before the page is looked at, so the caller learns of it even
    // when the window closed during the wait.
    if (resolved.kind == MessageNotifyResolved::Kind::unauthorized)
        co_return MessageChatOutcome::Unauthorized;
    // The page may have been destroyed while the conversation was being resolved; the tap then
    // counts as handled. No wait follows this check, so the page stays valid for the rest of the
    // function.
    if (!page)
        co_return MessageChatOutcome::Opened;
    if (resolved.kind == MessageNotifyResolved::Kind::needFriend) {
        const FriendScreens &screens = page->screens();
        showFriendSnack(page, QStringLiteral("请先添加对方为好友"), screens.theme);
        // Without a person opener the short message is all the user gets.
        if (screens.openPerson) {
            FriendInfo person;
            person.accid = resolved.row.peer.accid;
            FriendOpening opening(std::move(person));
            opening.shareCard = true;
            screens.openPerson(opening);
        }
        co_return MessageChatOutcome::Opened;
    }
    page->home().openConversation(resolved.row);
    co_return MessageChatOutcome::Opened;
}

} // namespace

SignedInFace desktopSignedInFace(DskLiveHomePage *page, MessageChatOpener openChat,
                                 FriendRequestsOpener openRequests, FriendProfileOpener openProfile)
{
    SignedInFace face;
    face.page = page;
    face.desktop = true;
    face.cornerBanner = true;
    // The face's screens stay at their defaults here, so these openers are what keeps the services
    // from pushing pages built with empty screens.
    face.openMessageChat = std::move(openChat);
    face.openFriendRequests = std::move(openRequests);
    face.openFriendProfile = std::move(openProfile);
    face.alerts = page->messageAlertDeps();
    face.followRows = [home = QPointer<DskLiveHome>(&page->home())](
                          QObject *context, std::function<void(const QList<ConversationSummary> &)> rows) {
        if (!home)
            return;
        // The connection ends with either the list or the context, whichever goes first, so the
        // subscriber needs no explicit disconnect.
        QObject::connect(home, &DskLiveHome::listLoaded, context, [home, rows] {
            if (!home)
                return;
            // The desktop list holds its rows behind a handle, while subscribers take plain
            // summaries, so each is copied out in list order.
            QList<ConversationSummary> values;
            values.reserve(home->rows().size());
            for (const DskRow &row : home->rows())
                values.append(*row);
            rows(values);
        });
    };
    return face;
}

SignedInFace phoneSignedInFace(HomeShell *shell, FriendScreens screens)
{
    SignedInFace face;
    face.page = shell;
    face.screens = std::move(screens);
    // The list rings as it refreshes; the services raise the notifications.
    face.listRings = true;
    face.followRows = [state = QPointer<InboxPageState>(&shell->inbox()->state())](
                          QObject *context, std::function<void(const QList<ConversationSummary> &)> rows) {
        // The signal carries the rows itself, so the callback is connected directly; Qt drops the
        // connection when the state is destroyed.
        if (state)
            QObject::connect(state, &InboxPageState::listRefreshed, context, std::move(rows));
    };
    face.alerts.titleOf = [](const ConversationSummary &row) { return displayTitleOf(row.peer); };
    return face;
}

SignedInFace legacySignedInFace(WindowsLiveHomePage *page)
{
    SignedInFace face;
    face.page = page;
    // A desktop window of three panes, with no tab bar to keep clear.
    face.cornerBanner = true;
    face.screens = page->screens();
    QPointer<WindowsLiveHomePage> view(page);
    face.openMessageChat = [view](MessageChatArgs args) { return openInLegacyList(std::move(args), view); };
    QPointer<WindowsLiveHome> home(&page->home());
    face.followRows = [home](QObject *context, std::function<void(const QList<ConversationSummary> &)> rows) {
        if (!home)
            return;
        QObject::connect(home, &WindowsLiveHome::listLoaded, context, [home, rows] {
            if (home)
                rows(home->rows());
        });
    };
    // Once the list is gone no conversation is reported as selected.
    face.alerts.onScreen = [home]() -> std::optional<QString> { return home ? home->selectedKey() : std::nullopt; };
    face.alerts.titleOf = [](const ConversationSummary &row) { return displayTitleOf(row.peer); };
    return face;
}

} // namespace orvane
