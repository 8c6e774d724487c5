/*
 * Builds the signed-in desktop window's page by joining the live home, people, search, settings,
 * chat and friend requests to one shell view. The constructor fills callbacks the host left empty,
 * creates the home first and the shell last, and connects change signals to refresh(). That method
 * gathers the current parts into new shell inputs, so state flows into the shell while clicks come
 * back through the callbacks. Showing the page starts the home and the friend requests, and the
 * destructor stops them. The friend-request banner and the notice strip float over the shell and
 * are placed by hand.
 */
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_live_team_entries.h"

#include "ui/kit/ovix_toast.h"
#include "ui/window/app_visibility.h"
#include "ui/theme/ovix_theme.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "contacts/friend_consent_watch.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_friend_requests.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/live/dsk_live_team_profile.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/live/dsk_live_search.h"
#include "desktop/ports/dsk_service_memory.h"
#include "desktop/panes/contacts/dsk_friend_request_banner.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"
#include "notices/banner/notice_banner.h"
#include "notices/sound_service.h"
#include "desktop/live/dsk_live_notices.h"
#include "desktop/shell/dsk_stage.h"
#include "notices/notice_center.h"
#include "desktop/live/dsk_live_team_news.h"
#include "teams/news/team_news_badge.h"

#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

namespace orvane {
namespace {

// Both arguments are taken by value so that they live in the coroutine's frame: the caller drops
// the returned task, and its own copies may be gone before show() finishes.
QCoro::Task<void> runDskNotice(std::shared_ptr<DskNotificationMemory> notifications, DskNotice notice)
{
    try {
        co_await notifications->show(std::move(notice));
    } catch (...) {
        // A notification that cannot show changes nothing in the window.
    }
}

// There is nothing to await here; co_return only makes this a coroutine, so that it fits the
// playSound callback, which has to return a task.
QCoro::Task<void> playDskFriendRequestSound(SoundServicePort *sounds)
{
    sounds->playFriendRequest(true);
    co_return;
}

} // namespace

// Order matters: later parts take pointers to earlier ones. Callbacks made on the way read shell_
// and chat_ when they are called, not when they are made, so they can be set up before those
// exist.
DskLiveHomePage::DskLiveHomePage(LiveHomeArgs args, DskLiveHomePageDeps deps, QWidget *parent)
    : QWidget(parent), deps_(std::move(deps))
{
    setObjectName(QStringLiteral("dsk-live-home"));
    // A copy is filled in, so deps_.home keeps what the host gave; the clock and timers are still
    // read from there further down.
    DskLiveHomeDeps homeDeps = deps_.home;
    if (deps_.closeChatWindows)
        homeDeps.closeChatWindows = deps_.closeChatWindows;
    if (!homeDeps.notify && deps_.ports) {
        // The update toast goes out as a desktop notification of the engine's bundle.
        homeDeps.notify = [this](DskNotice notice) {
            if (const std::optional<DskPorts> bundle = ports(); bundle && bundle->notifications)
                runDskNotice(bundle->notifications, std::move(notice));
        };
    }
    if (!homeDeps.openWindow) {
        // A row popped out opens through the engine's bundle, or the shell's own without one.
        homeDeps.openWindow = [this](QString windowId, QString title) {
            const std::optional<DskPorts> bundle = ports();
            const DskPorts &used = bundle ? *bundle : shell_->state().window().ports();
            return used.window->open(std::move(windowId), std::move(title));
        };
    }
    if (!homeDeps.clearConversationHistory) {
        // Asked over this page, then cleared like the chat settings do.
        homeDeps.clearConversationHistory = [this](DskClearHistoryCall call) {
            return clearConversationHistory(this, std::move(call.row), std::move(call.core), std::move(call.readPort),
                                            std::move(call.snack), std::move(call.cleared), std::move(call.session),
                                            std::move(call.services));
        };
    }
    if (!homeDeps.openChatReads) {
        // With no chat page, or before chat_ is set, the answer is false, so no chat counts as
        // open for reading.
        homeDeps.openChatReads = [this] {
            ChatPage *page = chat_ ? chat_->page() : nullptr;
            return page && page->state().mayMarkReadNow();
        };
    }
    foreground_ = deps_.foreground ? deps_.foreground : &AppVisibility::instance();
    // Kept after the defaults are in and before the move below empties homeDeps. Friend requests
    // and message alerts reuse its notify, which stays empty when the host gave neither a notify
    // nor ports.
    homeDeps_ = homeDeps;
    home_ = new DskLiveHome(std::move(args), std::move(homeDeps), this);
    people_ = new DskLivePeople(*home_, this);
    people_->setSnack([this](const QString &text) { showSnack(text); });
    connect(home_, &DskLiveHome::snack, this, &DskLiveHomePage::showSnack);

    DskLiveSettingsDeps settingsDeps = deps_.settings;
    // ports() has a value whenever deps_.ports is set, so value_or only unwraps it here. Without
    // deps_.ports the settings keep their empty callback.
    if (!settingsDeps.ports && deps_.ports)
        settingsDeps.ports = [this] { return ports().value_or(DskPorts{}); };
    settings_ = std::make_shared<DskLiveSettings>(*home_, std::move(settingsDeps));
    prefs_ = deps_.prefs ? deps_.prefs : std::make_shared<DskMemoryPrefStore>();

    search_ = new DskLiveSearch(*home_, deps_.home.clock, deps_.home.timers, this);
    connect(search_, &DskLiveSearch::changed, this, [this] { refresh(); });

    DskLiveChatDeps chatDeps;
    // Held through a QPointer, as in the face and mounted callbacks below: a late call finds null
    // instead of a deleted home.
    chatDeps.onActivity = [home = QPointer<DskLiveHome>(home_)](const ConversationActivity &activity) {
        if (home)
            home->onActivity(activity);
    };
    chatDeps.openPerson = [this](DskPerson person) { shell_->state().cards().openBareCard(std::move(person)); };
    chatDeps.openContactCard = [this](const QString &accid, const QString &name, const QString &avatar) {
        FriendInfo person;
        person.accid = accid;
        // A blank name becomes no value rather than an empty string: "  " gives nullopt, while "
        // Li " is passed on with its spaces, since the trim serves only the test. The picture is
        // treated alike.
        person.nickname = name.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(name);
        person.avatarUrl = avatar.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(avatar);
        FriendOpening opening(std::move(person));
        opening.shareCard = true;
        profileOpener()(this, std::move(opening));
    };
    chatDeps.openTeam = [this](const QString &teamId, const QString &name) {
        DskListEntry row;
        // The row is made by hand from the id and name alone. Its key is the team id behind "t:",
        // so team 42 gets "t:42".
        row.key = QStringLiteral("t:") + teamId;
        row.peerId = teamId;
        row.title = name;
        row.isTeam = true;
        shell_->state().cards().openRowCard(row);
    };
    chatDeps.openTeamProfile = teamProfileOpener();
    chatDeps.face = [home = QPointer<DskLiveHome>(home_)](const std::optional<QString> &path) {
        return home ? home->face(path) : std::nullopt;
    };
    chatDeps.mounted = [home = QPointer<DskLiveHome>(home_)] { return home && home->mounted(); };
    chatDeps.timers = deps_.home.timers;
    chatDeps.clock = deps_.home.clock;
    chatDeps.foreground = foreground_;
    chat_ = new DskLiveChat(std::move(chatDeps), this);

    DskFriendRequestsDeps friendDeps = deps_.friends;
    // The page lends its timers, notify, foreground and mount state only where the host left a
    // gap, so a host can replace any one of them and keep the rest.
    if (!friendDeps.timers)
        friendDeps.timers = deps_.home.timers;
    if (!friendDeps.notify)
        friendDeps.notify = homeDeps_.notify;
    if (!friendDeps.foreground) {
        friendDeps.foreground = [foreground = foreground_] { return foreground->isForeground(); };
    }
    if (!friendDeps.mounted)
        friendDeps.mounted = [home = QPointer<DskLiveHome>(home_)] { return home && home->mounted(); };
    if (!friendDeps.playSound) {
        // Heard in the background too: a request is worth noticing while the window is away.
        friendDeps.playSound = [sounds = deps_.sounds ? deps_.sounds : &SoundService::instance()] {
            return playDskFriendRequestSound(sounds);
        };
    }
    friends_ = new DskFriendRequests(friendArgs(), std::move(friendDeps), this);

    // The consent watch outlives the page; while this session's requests live, the acceptances
    // it finds after a person's page was left are told here.
    FriendConsentWatch::instance().setNoticeRoute(friends_, friends_->acceptedNoticeRoute());
    // Qt runs direct connections in the order they were made, so the friend requests have the new
    // arguments before the later argsChanged connection refreshes the shell.
    connect(home_, &DskLiveHome::argsChanged, friends_, [this] { friends_->setArgs(friendArgs()); });
    // The shell's inputs and the banner floating over the shell are separate, so a change has to
    // update both.
    connect(friends_, &DskFriendRequests::changed, this, [this] {
        refresh();
        placeBanner();
    });

    // inputs() reads the home, people, settings, preferences, friend requests, search and chat, so
    // this cannot move above any of them.
    shell_ = new DskDesktopShellView(inputs(), deps_.shell, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    connect(home_, &DskLiveHome::changed, this, [this] { refresh(); });
    // The open chat takes the newer client and offline flag too.
    connect(home_, &DskLiveHome::argsChanged, this, [this] { refresh(); });
    connect(people_, &DskLivePeople::changed, this, [this] { refresh(); });
    startNotices();
}

void DskLiveHomePage::startNotices()
{
    // Without a notice center noticeBanner_ stays null, which placeNoticeBanner() takes as nothing
    // to place.
    if (!deps_.notices)
        return;
    const LiveHomeArgs &args = home_->args();
    // Broadcasts and the service's other notices go over the top of the stage, where the eye
    // already is; the strip hides itself while it has nothing to show.
    noticeBanner_ = new NoticeBanner(deps_.notices, ovixSnowTheme(), dskNoticeBodyServices(args, this),
                                     deps_.home.timers ? *deps_.home.timers : systemTimers(), this);
    connect(noticeBanner_, &NoticeBanner::rowsChanged, this, [this] { placeNoticeBanner(); });
    placeNoticeBanner();
}

// The callbacks ask the home at the moment of an alert, so they follow the chat selected then.
// Once the home is gone, no chat counts as on screen and a title comes from the peer itself. The
// sound and foreground pointers are plain, so those two objects must outlive the alerts.
DskMessageAlertDeps DskLiveHomePage::messageAlertDeps()
{
    DskMessageAlertDeps alerts;
    alerts.playMessage = [sounds = deps_.sounds ? deps_.sounds : &SoundService::instance()](bool muted,
                                                                                         ChatAlertPrefs prefs) {
        sounds->playMessage(muted, false, prefs);
    };
    alerts.notify = homeDeps_.notify;
    alerts.foreground = [foreground = foreground_] { return foreground->isForeground(); };
    alerts.prefs = prefs_;
    alerts.onScreen = [home = QPointer<DskLiveHome>(home_)]() -> std::optional<QString> {
        return home ? home->selectedKey() : std::nullopt;
    };
    alerts.titleOf = [home = QPointer<DskLiveHome>(home_)](const ConversationSummary &row) {
        return home ? home->titleOf(row.peer) : row.peer.title();
    };
    return alerts;
}

void DskLiveHomePage::placeNoticeBanner()
{
    if (!noticeBanner_)
        return;
    // Over the stage's content (below the window caption, whose buttons stay reachable) when
    // the shell shows one, else across the page.
    QRect area = rect();
    // The name finds the widget and the cast confirms that it is a DskStage. If either fails, or
    // the stage is hidden, the strip spans the whole page.
    if (auto *stage = dynamic_cast<DskStage *>(shell_->findChild<QWidget *>(QStringLiteral("dsk-stage")));
        stage && stage->isVisible()) {
        area = QRect(stage->mapTo(this, QPoint(0, 0)), stage->size());
        // setTop() moves the top edge and leaves the left edge and width alone. A stage at (72,
        // 0), 928 wide, whose body starts at y 40 gives a strip at (72, 40), 928 wide.
        if (const QWidget *body = stage->body())
            area.setTop(body->mapTo(this, QPoint(0, 0)).y());
        // If another stage is found, the filter moves over to it. The check also keeps repeated
        // placements from installing the filter again on the same stage.
        if (stage != watchedStage_) {
            if (watchedStage_)
                watchedStage_->removeEventFilter(this);
            watchedStage_ = stage;
            stage->installEventFilter(this);
        }
    }
    // The height follows from the width, so it is asked for only once the area is settled.
    const int height = noticeBanner_->heightForWidth(area.width());
    noticeBanner_->setGeometry(area.x(), area.y(), area.width(), height);
    noticeBanner_->raise();
}

// The stage can move or change size while the page keeps its own, and then resizeEvent() does not
// run. The event is only observed: the base class's answer is returned, so the stage still
// receives it.
bool DskLiveHomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedStage_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move
                                     || event->type() == QEvent::Show))
        placeNoticeBanner();
    return QWidget::eventFilter(watched, event);
}

// Qt deletes the child objects in a base destructor, after this class's members are gone. This is
// the last point where they can be stopped while what their callbacks use still exists.
DskLiveHomePage::~DskLiveHomePage()
{
    // Nothing arrives after the page: loads, faces and opened rows in flight are dropped.
    friends_->stop();
    home_->stop();
}

DskFriendRequestsArgs DskLiveHomePage::friendArgs() const
{
    // Read from the home each time, because its arguments can change after construction, as
    // argsChanged tells.
    const LiveHomeArgs &args = home_->args();
    return {args.core, args.session, args.offline};
}

// Makes the banner match the friend requests: none when bannerShown() is false, else a new one in
// place of the old. Removal goes through deleteLater() because the call may come from a click
// handler of that very banner, which has to return first.
void DskLiveHomePage::placeBanner()
{
    if (!friends_->bannerShown()) {
        if (banner_) {
            // Its own close or open click may be what got here.
            banner_->hide();
            banner_->deleteLater();
        }
        // Cleared at once, since the widget lives on until the event loop deletes it and
        // resizeEvent() would still place it.
        banner_.clear();
        return;
    }
    if (banner_)
        banner_->deleteLater();
    QPointer<DskFriendRequests> friends(friends_);
    banner_ = new DskFriendRequestBanner(
        friends_->banner(),
        [friends] {
            if (friends)
                friends->openFriendRequestsFromBanner();
        },
        [friends] {
            if (friends)
                friends->dismissBanner();
        },
        this);
    banner_->placeInParent();
    banner_->show();
    banner_->raise();
}

// The layout holds only the shell, so both overlays have to be moved here when the page changes
// size.
void DskLiveHomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (banner_)
        banner_->placeInParent();
    placeNoticeBanner();
}

// The bundle is made on first use and kept, so notifications, windows, settings and boards share
// one. Without deps_.ports the result is empty and each caller picks its own fallback.
std::optional<DskPorts> DskLiveHomePage::ports()
{
    if (!ports_ && deps_.ports)
        ports_ = deps_.ports();
    return ports_;
}

// Gathers the parts as they are now, with the chat page for the row currently opened. The openers
// hold the page weakly, since they may still be held elsewhere when it goes.
DskDesktopShell DskLiveHomePage::inputs()
{
    DskLiveBoardSources sources{home_, people_, settings_, prefs_, ports()};
    sources.friends = friends_;
    sources.search = search_;
    sources.chat = chat_->pageFor(home_->openedRow(), home_->args());
    sources.drops = chat_->sharedHub();
    sources.openProfile = profileOpener();
    DskDesktopShell shell = dskLiveShellInputs(sources);
    // The third argument is ignored because the opener takes only the id, and the result the
    // profile closes with is dropped.
    shell.openTeamProfile = [open = teamProfileOpener()](QWidget *from, const QString &teamId, const QString &) {
        open(from, teamId);
    };
    const QPointer<DskLiveHomePage> self(this);
    shell.openTeamNews = [self](QWidget *from) {
        if (self)
            dskOpenTeamNews(from, self->home_, self->profileOpener());
    };
    shell.teamEntries = dskLiveTeamEntries(home_, [self]() -> DskDesktopShellView * { return self ? self->shell_ : nullptr; });
    shell.openTeamConsole = [self](QWidget *from, const QString &teamId) {
        if (!self)
            return;
        const QPointer<DskLiveHomePage> page = self;
        // The console gets a function rather than shell_ itself, so that it asks when it needs the
        // shell and gets null once the page is gone.
        dskOpenTeamConsole(
            from, self->home_, teamId, [page]() -> DskDesktopShellView * { return page ? page->shell_ : nullptr; },
            self->profileOpener());
    };
    return shell;
}

std::function<QCoro::Task<QVariant>(QWidget *, QString)> DskLiveHomePage::teamProfileOpener()
{
    const QPointer<DskLiveHomePage> self(this);
    // Returns the other function's task instead of awaiting it. As a coroutine, this lambda would
    // read self from the closure after a suspension, when the closure may be gone. Without a page
    // the caller still gets a task to await.
    return [self](QWidget *from, QString teamId) -> QCoro::Task<QVariant> {
        if (!self)
            return dskNoTeamProfile();
        const QPointer<DskLiveHomePage> page = self;
        return dskOpenTeamProfile(
            from, self->home_, std::move(teamId),
            [page]() -> DskDesktopShellView * { return page ? page->shell_ : nullptr; }, self->profileOpener());
    };
}

// home_ is taken now, so the home must exist before this is called; the shell is looked up only on
// use, so it may come later.
std::function<void(QWidget *, FriendOpening)> DskLiveHomePage::profileOpener()
{
    const QPointer<DskLiveHomePage> self(this);
    return dskLiveProfileOpener(home_, [self]() -> DskDesktopShellView * { return self ? self->shell_ : nullptr; });
}

// While the home is not mounted, the shell keeps the inputs it already has.
void DskLiveHomePage::refresh()
{
    if (home_->mounted())
        shell_->setInputs(inputs());
}

void DskLiveHomePage::showSnack(const QString &text)
{
    showOvixToast(this, text, ovixSnowTheme());
}

// Runs on every show, also after a hide, so both start() calls must bear repeating, while
// newsWatch_ keeps the watch from being made twice. The watch waits until now because window() of
// a page without a parent is the page itself.
void DskLiveHomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    home_->start();
    friends_->start();
    followUpdateScope();
    // The team-news poll pauses while the main window is hidden to the tray or minimised.
    if (TeamNewsBadge *badge = home_->teamNewsBadge(); badge && !newsWatch_)
        newsWatch_ = new TeamNewsWindowWatch(window(), *badge, this);
}

// A hidden page is left alone here, because showEvent() follows the scope once it appears.
void DskLiveHomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Moved under another host: its scope may hold another controller.
    if (event->type() == QEvent::ParentChange && isVisible())
        followUpdateScope();
}

void DskLiveHomePage::followUpdateScope()
{
    home_->followUpdates(UpdateScope::maybeOf(this));
}

// The deps are kept in the factory and copied into each page, so it can be called again for
// another session. The page is made without a parent, which leaves its ownership to the caller.
std::function<QWidget *(const LiveHomeArgs &)> dskLiveHomePageFactory(DskLiveHomePageDeps deps)
{
    return [deps = std::move(deps)](const LiveHomeArgs &args) -> QWidget * { return new DskLiveHomePage(args, deps); };
}

} // namespace orvane
