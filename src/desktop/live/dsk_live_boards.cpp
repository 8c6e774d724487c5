/*
 * Turns the live home and its companions into the plain data and callbacks the desktop shell draws
 * from. dskLiveShellInputs fills the thread, contact, team, settings and moments boards in turn.
 * Lists, counts and loading flags are copied as they are at the call, so a later change shows only
 * when the inputs are built again. Callbacks reach the home, people, search and friend requests
 * through QPointer, because a board can still be held after those objects are destroyed.
 */
#include "desktop/live/dsk_live_boards.h"

#include "chat/media/chat_sticker_pictures.h"
#include "core/transport/errors.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_friend_requests.h"
#include "desktop/live/dsk_incoming_hub.h"
#include "desktop/live/dsk_live_favorites.h"
#include "desktop/live/dsk_live_notices.h"
#include "desktop/panes/moments/dsk_moment_grid.h"
#include "media/pictures/chat_image_display.h"
#include "desktop/live/dsk_live_friend_pages.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_scan.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/live/dsk_live_search.h"
#include "desktop/live/dsk_live_settings.h"
#include "desktop/live/dsk_live_storage.h"
#include "desktop/live/dsk_live_add_friend.h"
#include "desktop/live/dsk_live_tags.h"
#include "desktop/live/dsk_live_team_board.h"
#include "desktop/live/dsk_live_team_entries.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/panes/contacts/dsk_new_friends_pane.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_user_service.h"
#include "notices/push_desktop_mutex.h"
#include "phrases/common_phrases_page.h"
#include "stickers/sticker_cell.h"
#include "update/download/update_downloader.h"

#include <QPointer>
#include <utility>

namespace orvane {
namespace {

// The board actions are plain calls into member coroutines: a coroutine lambda's captures
// would dangle once a rebuild replaces the board while the call is suspended.

template <typename T>
QCoro::Task<T> dskBoardGone(T value)
{
    co_return value;
}

template <typename T>
QCoro::Task<T> dskBoardGoneFails()
{
    // The co_return below is not reached, but it makes this function a coroutine: the error is
    // kept in the task and thrown where the caller awaits it, not at the call.
    throw StateError(QStringLiteral("没有登录"));
    co_return T{};
}

QCoro::Task<void> dskBoardGoneVoid()
{
    co_return;
}

DskThreadBoard dskLiveThreadBoard(DskLiveHome *home)
{
    DskThreadBoard board;
    // Copies each entry, so the board doesn't change when the model does.
    for (const DskEntry &entry : home->model()->entries())
        board.rows.append(*entry);
    board.selectedKey = home->selectedKey();
    const QPointer<DskLiveHome> live(home);
    board.onOpen = [live](const QString &key) {
        if (live)
            live->open(key);
    };
    board.onClose = [live] {
        if (live)
            live->close();
    };
    board.onMenu = [live](const QString &key, DskThreadMenu choice) {
        if (live)
            live->onMenu(key, choice);
    };
    board.hiddenRows = home->hiddenEntries();
    board.cardChat = [live](const QString &rowKey) { return live ? live->cardChat(rowKey) : std::nullopt; };
    // A reload with rows on screen does not count as loading: with three rows and loading() true
    // this is false, and the rows stay visible.
    board.loading = home->loading() && board.rows.isEmpty();
    // A load error takes the place of the usual text for an empty list.
    board.emptyText = home->errorText().value_or(kDskNoThreadsText);
    return board;
}

struct DskPeopleActions
{
    std::function<QCoro::Task<std::optional<QString>>(DskPerson)> message;
    std::function<QCoro::Task<DskPerson>(DskPerson)> resolve;
    std::function<QCoro::Task<QString>(DskPerson, QString)> saveRemark;
};

// A null people is accepted: the held pointer is then null from the start and each action takes
// its fallback. Messaging gives no key, resolving hands back the person it was given, and saving a
// remark fails, so that the caller can't take a lost remark for a saved one.
DskPeopleActions dskPeopleActions(DskLivePeople *people)
{
    const QPointer<DskLivePeople> held(people);
    DskPeopleActions actions;
    actions.message = [held](DskPerson person) {
        return held ? held->messagePerson(std::move(person)) : dskBoardGone(std::optional<QString>());
    };
    actions.resolve = [held](DskPerson person) {
        return held ? held->resolvePerson(person) : dskBoardGone(person);
    };
    actions.saveRemark = [held](DskPerson person, QString remark) {
        return held ? held->saveRemark(std::move(person), std::move(remark)) : dskBoardGoneFails<QString>();
    };
    return actions;
}

DskSettingsBoard dskLiveSettingsBoard(DskLiveHome *home, std::shared_ptr<DskLiveSettings> settings,
                                      std::shared_ptr<DskPrefStore> prefs)
{
    // The settings actions below share ownership of the settings object, so it lives as long as
    // the board does and they need no check that it is still there. It must not be null, which the
    // caller tests first. Ending the session goes through the home instead and does nothing once
    // that is gone.
    DskSettingsBoard board;
    board.session = home->args().session;
    const QPointer<DskLiveHome> live(home);
    board.endSession = [live] { return live ? live->endSession() : dskBoardGoneVoid(); };
    board.loadProfile = [settings] { return settings->loadProfile(); };
    board.loadEmail = [settings] { return settings->loadEmail(); };
    board.saveProfile = [settings](std::optional<QString> nickname, std::optional<QString> signature) {
        return settings->saveProfile(std::move(nickname), std::move(signature));
    };
    board.uploadAvatar = [settings](QByteArray image) { return settings->uploadAvatar(std::move(image)); };
    board.loadRing = [settings] { return settings->loadRing(); };
    board.setRing = [settings](bool ring) { return settings->setRing(ring); };
    board.prefs = std::move(prefs);
    const LiveHomeArgs args = home->args();
    // Stays null without an IM session, and becomes null if the user service is destroyed before
    // the blocklist is opened.
    QPointer<NimUserService> blockEvents;
    if (args.nim)
        blockEvents = &args.nim->sdk().userService();
    board.openBlocklist = [core = args.core, session = args.session, blockEvents](QWidget *from) {
        dskOpenBlocklist(from, core, session, blockEvents);
    };
    board.openStorage = [chat = args.chat](QWidget *from) {
        dskOpenStorage(from, chat, defaultUpdateDownloadFolder());
    };
    // Each call makes a new port. The captured session keeps the settings service's owner alive
    // for as long as this callback exists; without a session the port is built on a null service.
    board.pushMutexPort = [nim = args.nim]() -> std::shared_ptr<PushDesktopMutexPort> {
        return std::make_shared<NimPushDesktopMutexPort>(nim ? &nim->sdk().settingsService() : nullptr);
    };
    board.core = args.core;
    return board;
}

} // namespace

DskDesktopShell dskLiveShellInputs(const DskLiveBoardSources &sources)
{
    DskDesktopShell shell;
    shell.ports = sources.ports;
    DskLiveHome *home = sources.home;
    // Without a home the shell carries the ports alone, and the code below may use home unchecked.
    if (!home)
        return shell;
    shell.threads = dskLiveThreadBoard(home);
    shell.threads->chat = sources.chat;
    shell.threads->onOpenConversation = [live = QPointer<DskLiveHome>(home),
                                         people = QPointer<DskLivePeople>(sources.people)](const QString &key,
                                                                                            const QString &title) {
        dskOpenConversationKey(live, people, key, title);
    };
    if (DskLiveSearch *search = sources.search) {
        DskMessageSearchBoard board;
        board.answer = search->answer();
        board.edit = [held = QPointer<DskLiveSearch>(search)](const QString &text) {
            if (held)
                held->edit(text);
        };
        shell.messageSearch = std::move(board);
    }
    if (sources.drops) {
        // The weak pointer keeps the board from extending the hub's life; a drop that arrives
        // after the hub is gone is ignored.
        std::weak_ptr<DskIncomingHub> drops = sources.drops;
        shell.onDrop = [drops](const DskDrop &drop) {
            if (const auto hub = drops.lock())
                hub->accept(drop);
        };
    }

    // Made once and used twice, by the contact board here and by the team board further down, so
    // both message, resolve and save remarks through the same people object.
    const DskPeopleActions actions = dskPeopleActions(sources.people);
    DskContactBoard contacts;
    if (sources.people)
        contacts.people = sources.people->people();
    contacts.onMessage = actions.message;
    contacts.resolve = actions.resolve;
    contacts.saveRemark = actions.saveRemark;
    {
        const LiveHomeArgs args = home->args();
        const auto openProfile = sources.openProfile;
        // The client and session are captured by value, so the page can be opened after this
        // function's locals are gone. The profile opener is made at the call because it needs the
        // widget the page is opened from.
        contacts.openContactTags = [core = args.core, session = args.session, openProfile](QWidget *from) {
            dskOpenContactTags(from, core, session, dskProfileOpener(from, openProfile));
        };
        const QPointer<DskLiveHome> live(home);
        contacts.openAddFriend = [core = args.core, session = args.session, openProfile,
                                  live](QWidget *from, DskAddFriendOpeners openers) {
            dskOpenAddFriend(from, core, session, std::move(openers), dskProfileOpener(from, openProfile),
                             [live](QWidget *over, const QString &teamId) { dskOpenTeamLookup(over, live, teamId); });
        };
        contacts.editTags = [core = args.core, session = args.session](QWidget *from, DskPerson person) {
            return dskEditPersonTags(from, core, session, std::move(person));
        };
    }
    // As with the threads, loading shows only while there are no friends to list.
    contacts.loading = home->loading() && home->friends().isEmpty();
    contacts.emptyText = kDskNoContactsText;
    // Without friend requests the pending count, the entry's action, the open counter and the
    // new-friends builder keep their defaults.
    if (DskFriendRequests *friends = sources.friends) {
        const QPointer<DskFriendRequests> held(friends);
        contacts.pendingRequests = friends->unreadCount();
        contacts.onOpenFriendRequests = [held] {
            if (held)
                held->openFriendRequests();
        };
        shell.friendRequestOpens = friends->openCounter();
        const LiveHomeArgs args = home->args();
        shell.newFriendsBuilder = [held, core = args.core, session = args.session]() -> QWidget * {
            DskNewFriendsInputs inputs;
            inputs.core = core;
            inputs.session = session;
            // Ids the pane reports are marked read through the friend requests object, which may
            // be gone while the pane is still open.
            inputs.onPendingIds = [held](QList<qint64> ids) {
                if (held)
                    held->markFriendIdsRead(std::move(ids));
            };
            return new DskNewFriendsPane(std::move(inputs));
        };
    }
    shell.contacts = std::move(contacts);
    shell.favoritesBuilder = dskFavoritesBuilder(home->args());
    shell.phrasesBuilder = [accid = home->args().session.accid]() -> QWidget * {
        CommonPhrasesPageSeams seams;
        seams.pushPage = &dskPushFramedPage;
        return new CommonPhrasesPage(accid, std::move(seams));
    };
    shell.notices = dskNoticesBuilder(home->args());
    shell.scan = dskScanBuilder(home, sources.openProfile);

    // Only a carrier for the three person actions; dskLiveTeamBoard takes it together with the
    // host and returns the board the shell uses.
    DskTeamBoard personOps;
    personOps.messagePerson = actions.message;
    personOps.resolvePerson = actions.resolve;
    personOps.saveRemark = actions.saveRemark;
    // The callbacks that need the home are added to the host here, before it is moved into the
    // team board.
    DskLiveTeamHost teamHost = dskLiveTeamHost(sources);
    const QPointer<DskLiveHome> live(home);
    teamHost.snack = [live](const QString &text) {
        if (live)
            live->showSnack(text);
    };
    teamHost.applyOpenedTeamName = [live](const QString &name) {
        if (live)
            live->applyOpenedTeamName(name);
    };
    teamHost.muteOpened = [live](bool muted) { return live ? live->muteOpened(muted) : dskBoardGoneVoid(); };
    // Decided while the board is built: when the home can't clear the opened conversation, the
    // callback stays empty instead of becoming one that does nothing.
    if (home->canClearOpened()) {
        teamHost.clearOpened = [live] {
            if (live)
                live->clearOpened();
        };
    }
    shell.teams = dskLiveTeamBoard(std::move(teamHost), std::move(personOps));
    // Has to follow the assignment above, which gives shell.teams its value.
    shell.teams->openedTeamChanges = home->openedTeamChanges();

    // Moments depend on the settings too, because their file picker is the settings object's, so
    // without settings neither board is set.
    if (sources.settings) {
        shell.settings = dskLiveSettingsBoard(home, sources.settings, sources.prefs);
        DskMomentsBoard moments;
        moments.client = home->args().core;
        moments.session = home->args().session;
        moments.uploader = home->args().uploader;
        std::shared_ptr<DskLiveSettings> settings = sources.settings;
        moments.pickFiles = [settings] { return settings->pickFiles(); };
        moments.openImages = [run = home->args().chat](QWidget *from, QList<DskMomentSlide> slides, int start) {
            // One page per slide in the same order, so start, an index into the slides, is valid
            // for the pages as well.
            QList<media::ChatImageSlide> pages;
            for (const DskMomentSlide &slide : slides)
                pages.append({slide.url, slide.id, std::nullopt});
            // With three slides a start of 0 to 2 opens the preview, while -1 or 3 does nothing.
            // An empty list never passes, so at(start) stays in range.
            if (start >= 0 && start < pages.size())
                dskOpenImagePreview(from, run, pages.at(start).url, pages.at(start).clientMsgId, pages, start);
        };
        moments.stickerPictures = runStickerPictures(home->args().chat, QSize(kStickerPictureBox, kStickerPictureBox));
        shell.moments = std::move(moments);
    }
    return shell;
}

} // namespace orvane
