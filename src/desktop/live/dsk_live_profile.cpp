/*
 * Opens friend profiles over the desktop window and leads their chat action back into the messages
 * pane. dskLiveProfileOpener() binds the home and shell once; each use goes through
 * dskOpenFriendProfile(), which gathers the page's inputs from the home and passes on a callback
 * that ends in dskOpenInPane(). The stored callbacks hold the home weakly, so they do nothing or
 * give empty services once it is gone.
 */
#include "desktop/live/dsk_live_profile.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/read/chat_read_provider.h"
#include "people/friend_profile_page.h"

namespace orvane {

void dskOpenFriendProfile(QWidget *from, DskLiveHome *home, FriendOpening opening, FriendProfileOpenChat openInPane,
                          QString sourceTeamId)
{
    if (!from || !home || !home->mounted())
        return;
    const LiveHomeArgs &args = home->args();
    if (!args.core)
        return;
    FriendProfileInputs inputs;
    inputs.screens = dskFriendScreens(args.core, args.session);
    inputs.opening = std::move(opening);
    inputs.sourceTeamId = std::move(sourceTeamId);
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    inputs.reads = args.reads;
    inputs.readPort = home->readPort();
    inputs.localSource = args.reads && args.reads->mode() == OvixDataSource::Local;
    inputs.stickTops = args.stickTop;
    const QPointer<DskLiveHome> live(home);
    inputs.clearServices = [live] { return live ? live->clearServices() : ChatClearServices{}; };
    // Read from inputs because opening was moved there above.
    const QString accid = inputs.opening.person.accid.trimmed();
    inputs.onCleared = [live, accid] {
        if (!live)
            return;
        // The account id alone names the conversation here; the rest of the row keeps its
        // defaults.
        ConversationSummary row;
        row.peer.accid = accid;
        live->clearedCallback(row)();
    };
    inputs.openChat = std::move(openInPane);
    dskPushFramedPage(from, new FriendProfilePage(std::move(inputs)), QStringLiteral("friendProfile"));
}

void dskOpenInPane(DskLiveHome *home, DskDesktopShellView *shell, const ConversationSummary &conversation)
{
    if (!home || !shell || !home->mounted())
        return;
    dskCloseFramedPagesAbove(shell);
    const QString key = winPeerKey(conversation);
    bool listed = false;
    for (const DskRow &row : home->rows())
        listed = listed || winPeerKey(*row) == key;
    // A conversation without a row is placed before its key is opened below; one that is already
    // listed keeps the row it has.
    if (!listed)
        home->placeOpenedRow(conversation);
    shell->state().list().openThread(key);
}

std::function<void(QWidget *from, FriendOpening opening)> dskLiveProfileOpener(
    DskLiveHome *home, std::function<DskDesktopShellView *()> shell)
{
    const QPointer<DskLiveHome> live(home);
    return [live, shell = std::move(shell)](QWidget *from, FriendOpening opening) {
        if (!live)
            return;
        // shell() is called when a chat is opened, not when the opener is made; a null result is
        // caught by dskOpenInPane().
        dskOpenFriendProfile(from, live, std::move(opening), [live, shell](const ConversationSummary &conversation) {
            if (live && shell)
                dskOpenInPane(live, shell(), conversation);
        });
    };
}

std::function<void(const FriendOpening &opening)> dskProfileOpener(QWidget *from,
                                                                   std::function<void(QWidget *, FriendOpening)> open)
{
    // An empty opener stays empty, so the receiver can test for it instead of getting a function
    // that does nothing.
    if (!open)
        return {};
    return [window = QPointer<QWidget>(from), open = std::move(open)](const FriendOpening &opening) {
        if (window)
            open(window, opening);
    };
}

} // namespace orvane
