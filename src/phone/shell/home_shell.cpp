/*
 * Builds the phone's home: six faces in a stacked widget, an offline banner above them and a tab
 * bar below. ShellNav holds which face is shown; taps, drags and the escape key go through it, and
 * its faceChanged signal makes the shell swap the widget, set which pages are active and, when
 * motion is allowed, slide two pictures across. The constructor builds the pages around shared
 * inbox arguments, then bindAccount ties badges and controllers to the account, and the destructor
 * undoes this in a fixed order. Callbacks handed to pages hold the shell weakly, as they may run
 * after it has gone.
 */
#include "phone/shell/home_shell.h"

#include "phone/plus/home_plus_menu.h"
#include "ui/kit/home_top_actions.h"

#include "chat/screens/chat_need_friend.h"
#include "chat/screens/chat_page.h"
#include "chat_open/chat_page_builder.h"
#include "phone/inbox/inbox_chat_kit.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/friends_badge.h"
#include "core/api/core_client.h"
#include "friends/contacts_page.h"
#include "friends/friends_page.h"
#include "home_api/home_link.h"
#include "im/hidden/hidden_controller.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_stale_controller.h"
#include "notices/banner/notice_banner.h"
#include "notices/sound_service.h"
#include "people/friend_profile_page.h"
#include "phone/hidden/hidden_inbox_page.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/search/search_hidden_page.h"
#include "phone/shell/shell_bottom_bar.h"
#include "phone/shell/shell_friend_cue.h"
#include "phone/shell/shell_hit_open.h"
#include "phone/social/social_page.h"
#include "platform/notify_permission.h"
#include "social/moments_comment_badge.h"
#include "teams/news/team_news_badge.h"
#include "ui/nav/page_stack.h"
#include "update/hosts/update_scope.h"
#include "update/update_controller.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const QColor kShellRed = QColor::fromRgba(0xFFFA5151);

// Text the user can type in, from `widget` up to `stop`: a drag there selects text.
bool shellEditableText(const QWidget *widget, const QWidget *stop)
{
    // The walk starts at the widget under the press, often an inner viewport, and goes up through
    // its parents. The first text widget found decides: a read-only one answers false at once, so
    // a drag over it may still swipe. The stop widget itself is not examined.
    for (const QWidget *w = widget; w && w != stop; w = w->parentWidget()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (qobject_cast<const QAbstractSpinBox *>(w))
            return true;
    }
    return false;
}

// The account strings are taken by value because the coroutine outlives the call that starts it.
// When the attach ends after the shell has gone, the rebuild is skipped.
QCoro::Task<void> attachHidden(QPointer<HomeShell> shell, HiddenConversationController *hidden, QString accid,
                               QString token, std::function<void()> rebuild)
{
    co_await hidden->attach(accid, token);
    if (shell && rebuild)
        rebuild();
}

QCoro::Task<void> openHitFrom(QPointer<HomeShell> shell, MessageSearchHit hit)
{
    // Search callbacks start this without waiting for it. The hit is owned by the coroutine, so
    // the caller's copy may go at once.
    if (shell)
        co_await shell->openSearchMessage(std::move(hit));
}

} // namespace

// The two faces of a running swipe, drawn from pictures over the pager; it takes the touches
// meanwhile (the face being left ignores them, the one coming in is not there yet).
class HomeShell::Slide : public QWidget
{
public:
    Slide(QWidget *pager, std::function<void()> onEnd) : QWidget(pager), onEnd_(std::move(onEnd))
    {
        setObjectName(QStringLiteral("shellSwipeSlide"));
        hide();
        animation_.setDuration(kShellSwipeMillis);
        // An emphasised ease-in-out: slow start, quick middle, long settle.
        animation_.setEasingCurve(QEasingCurve::InOutCubic);
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        // The animation only supplies a progress value from 0 to 1; each step asks for a repaint,
        // and paintEvent turns the value into positions.
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // The overlay is hidden before onEnd_ runs, so the real face is already uncovered when the
        // navigation is told that the swipe is over.
        QObject::connect(&animation_, &QVariantAnimation::finished, this, [this] {
            hide();
            if (onEnd_)
                onEnd_();
        });
    }

    void run(QPixmap leaving, QPixmap incoming, int direction)
    {
        leaving_ = std::move(leaving);
        incoming_ = std::move(incoming);
        direction_ = direction;
        // The overlay is a child of the stacked widget but not one of its pages, so nothing sizes
        // it. It takes the pager's whole area at each run and is raised above the current page.
        setGeometry(parentWidget()->rect());
        raise();
        show();
        animation_.start();
    }
    void cut()
    {
        // Stopping an animation before its end does not emit finished, so a cut hides the overlay
        // without calling onEnd_.
        animation_.stop();
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Both pictures are placed from the same progress value and the current width, so they
        // move together.
        const ShellPagerOffsets at = shellPagerOffsets(animation_.currentValue().toDouble(), direction_, width());
        painter.drawPixmap(at.leaving, 0, leaving_);
        painter.drawPixmap(at.incoming, 0, incoming_);
    }
    bool event(QEvent *event) override
    {
        // Answering true consumes the mouse and wheel events instead of letting them travel on to
        // the pager. The shell's application-wide filter still sees presses and releases first, so
        // a drag that begins during a slide is noticed.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel: return true;
        default: return QWidget::event(event);
        }
    }

private:
    std::function<void()> onEnd_;
    QVariantAnimation animation_;
    QPixmap leaving_;
    QPixmap incoming_;
    int direction_ = 1;
};

// The missing inputs are filled into args_ first, because the pages below copy from args_.inbox as
// they are built. nav_ exists before the body runs, but its signals are connected only after the
// faces, the slide and the bar have been made.
HomeShell::HomeShell(HomeShellArgs args, OvixTheme theme, QWidget *parent)
    : QWidget(parent), args_(std::move(args)), theme_(std::move(theme)), nav_(new ShellNav(this))
{
    setObjectName(QStringLiteral("homeShell"));
    setFocusPolicy(Qt::StrongFocus);
    // The chats follow the home's link; a shell built without a home relays the inputs it got.
    if (!args_.inbox.link)
        args_.inbox.link = args_.home ? static_cast<LiveLink *>(args_.home)
                                      : new HeldLiveLink(args_.inbox.client, args_.inbox.offline, this);
    if (!args_.inbox.faces)
        args_.inbox.faces = args_.faces;
    // This is a reference into args_, so it shows the link and faces filled in just above.
    const InboxPageArgs &inbox = args_.inbox;
    friends_ = args_.friendsBadge ? args_.friendsBadge : &FriendsBadge::instance();
    // An acceptance the consent watch finds after the person's page was left is told through
    // the window's notices while this shell lives, as the desktop's requests tell theirs.
    if (args_.showFriendNotice) {
        FriendNoticeRoute route = friends_->noticeRoute();
        route.show = args_.showFriendNotice;
        FriendConsentWatch::instance().setNoticeRoute(this, std::move(route));
    }
    news_ = args_.teamNewsBadge ? args_.teamNewsBadge : &TeamNewsBadge::instance();
    moments_ = args_.momentsBadge ? args_.momentsBadge : &MomentsCommentBadge::instance();
    if (!args_.officialNimId && inbox.nim) {
        // The shell owns the id source through nimIds_, and the lookup holds it only weakly. The
        // lookup is copied into other objects' ports, so a strong pointer there could keep the
        // source alive beyond the shell.
        nimIds_ = std::make_shared<SdkNimConversationIdSource>(inbox.nim->sdk());
        args_.officialNimId = [ids = std::weak_ptr<SdkNimConversationIdSource>(nimIds_)](
                                  QString target, int type) -> QCoro::Task<std::optional<QString>> {
            // The source goes with the shell: a lookup after that answers none.
            if (const std::shared_ptr<SdkNimConversationIdSource> source = ids.lock())
                co_return co_await source->officialNimConversationId(std::move(target), type);
            co_return std::nullopt;
        };
    }
    QPointer<HomeShell> self(this);

    // The controllers become the process's current ones while this shell lives.
    registerHiddenConversationController(inbox.hidden);
    registerStaleTeamController(inbox.staleTeams);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    banner_ = new QWidget;
    banner_->setObjectName(QStringLiteral("offlineModeBanner"));
    banner_->setAutoFillBackground(true);
    // The colours are set once on the banner's palette, and the label and button inherit them. The
    // background is painted only because autoFillBackground is on.
    QPalette bannerPalette = banner_->palette();
    bannerPalette.setColor(QPalette::Window, kShellRed);
    bannerPalette.setColor(QPalette::WindowText, Qt::white);
    bannerPalette.setColor(QPalette::ButtonText, Qt::white);
    banner_->setPalette(bannerPalette);
    auto *bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(12, 6, 8, 6);
    auto *bannerText = new QLabel(QStringLiteral("离线模式 · 正在显示本机会话，发送需要联网"));
    bannerText->setTextFormat(Qt::PlainText);
    bannerText->setWordWrap(true);
    bannerLayout->addWidget(bannerText, 1);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("offlineModeBannerClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] {
        // The flag outlives the redraw: the banner stays away until the home reports going offline
        // again, which clears it.
        args_.offlineBannerClosed = true;
        if (args_.onCloseOfflineBanner)
            args_.onCloseOfflineBanner();
        renderBanner();
    });
    bannerLayout->addWidget(close);
    layout->addWidget(banner_);

    body_ = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget;
    faces_->setObjectName(QStringLiteral("shellTabSwipe"));
    bodyLayout->addWidget(faces_);
    layout->addWidget(body_, 1);

    // chats
    InboxPageArgs listArgs = inbox;
    // The callbacks are set on the list's own copy of the arguments, so args_.inbox stays as it
    // was for the other pages and chats built from it.
    listArgs.onUnreadSplit = [self](int unmuted, int muted) {
        if (self)
            self->onUnreadSplit(unmuted, muted);
    };
    listArgs.onOpenHidden = [self] {
        if (self)
            self->enterHidden();
    };
    listArgs.onOpenSearch = [self] {
        if (self)
            self->enterSearch();
    };
    listArgs.active = true;
    inbox_ = new InboxPage(std::make_unique<InboxPageState>(std::move(listArgs), args_.services), theme_);
    // hiddenChats
    hidden_ = new HiddenInboxPage(inbox.hidden, theme_);
    hidden_->model().setSelfAccid(inbox.account.accid);
    // Chats opened from the other faces' pages report their reads to the list, as its rows do.
    InboxPageState *list = &inbox_->state();
    // contacts
    ContactsPageArgs contactArgs;
    // The list's state is passed along so that chats opened from the contacts can report back to
    // it. inbox_ therefore has to be built before this face.
    contactArgs.screens = inboxChatScreens(inbox, theme_, list);
    contactArgs.screens.openPerson = [self](const FriendOpening &opening) {
        if (self)
            self->openPerson(opening);
    };
    contactArgs.active = false;
    contactArgs.search = [self] {
        if (self)
            self->enterSearch();
    };
    // The capture copies the screens as they are on this line, so openPerson must be set before
    // it. Otherwise the friend requests page would be built with screens lacking the shell's
    // handler.
    contactArgs.openRequests = [screens = contactArgs.screens](QWidget *from) {
        pushFriendPage(screens, from, new FriendsPage(screens), QStringLiteral("friendRequests"));
    };
    // The contacts and social bars carry the same plus menu as the list, without the hidden row.
    contactArgs.plus = homePlusMenuOpener(homePlusMenuArgsFrom(inbox, theme_, list));
    contactArgs.deps = args_.contactsDeps;
    // A badge given with the contacts' own dependencies wins; otherwise the page shares the
    // shell's, and both show the same counts.
    if (!contactArgs.deps.badge)
        contactArgs.deps.badge = friends_;
    contactArgs.timers = args_.services.timers;
    contacts_ = new ContactsPage(std::move(contactArgs));
    contacts_->setObjectName(QStringLiteral("contactsTabPage"));
    // social
    SocialPageArgs socialArgs;
    socialArgs.client = inbox.client;
    socialArgs.account = inbox.account;
    socialArgs.nim = inbox.nim;
    socialArgs.uploader = inbox.uploader;
    socialArgs.reads = inbox.reads;
    socialArgs.link = inbox.link;
    socialArgs.openChat = inboxChatScreens(inbox, theme_, list).openChat;
    socialArgs.onSearch = [self] {
        if (self)
            self->enterSearch();
    };
    socialArgs.openMoments = args_.openMoments;
    socialArgs.openPerson = [self](const FriendOpening &opening) {
        if (self)
            self->openPerson(opening);
    };
    socialArgs.momentsBadge = moments_;
    socialArgs.teamNewsBadge = news_;
    socialArgs.ledger = args_.ledger;
    socialArgs.noticeBody = args_.noticeBody;
    social_ = new SocialPage(std::move(socialArgs), theme_);
    // The social page leaves a slot for its top actions, which the shell fills because the search
    // and the plus menu belong to it.
    social_->topActionsSlot()->addWidget(buildHomeTopActions(
        QStringLiteral("social"),
        [self] {
            if (self)
                self->enterSearch();
        },
        homePlusMenuArgsFrom(inbox, theme_, list), social_));
    // me
    auto *meHost = new QWidget;
    meHost->setObjectName(QStringLiteral("meSwipeHost"));
    auto *meLayout = new QVBoxLayout(meHost);
    meLayout->setContentsMargins(0, 0, 0, 0);
    // The host is added as a face even when no builder is given or it returns null. Leaving it out
    // would shift the search face to another index and break faceWidget.
    me_ = args_.buildMe ? args_.buildMe(meHost) : nullptr;
    if (me_)
        meLayout->addWidget(me_);
    // hiddenSearch
    SearchHiddenPageArgs searchArgs;
    searchArgs.onBack = [self] {
        if (self)
            self->leaveSearch();
    };
    searchArgs.onOpenMessage = [self](MessageSearchHit hit) { openHitFrom(self, std::move(hit)); };
    searchArgs.onOpenContact = [self](ContactSearchHit hit) {
        if (self)
            self->openSearchContact(hit);
    };
    searchArgs.onOpenGroup = [self](GroupSearchHit hit) {
        if (self)
            self->openSearchGroup(hit);
    };
    // A search runner given by the caller is used as it is. Otherwise one is made from the client,
    // the read port and the account, where the port is null if there is no read provider.
    searchArgs.run = args_.search ? args_.search
                                  : hiddenSearchRunner(inbox.client, inbox.reads ? inbox.reads->readPort() : nullptr,
                                                       inbox.account.token, inbox.account.accid);
    searchArgs.timers = args_.services.timers;
    search_ = new SearchHiddenPage(std::move(searchArgs), false, theme_);

    // In the faces' declaration order.
    for (QWidget *page : {static_cast<QWidget *>(inbox_), static_cast<QWidget *>(hidden_),
                          static_cast<QWidget *>(contacts_), static_cast<QWidget *>(social_), meHost,
                          static_cast<QWidget *>(search_)})
        faces_->addWidget(page);
    // The overlay's end is passed to nav_, which keeps the swipe's state. The slide belongs to
    // faces_ and is deleted with it.
    slide_ = new Slide(faces_, [self] {
        if (self)
            self->nav_->finishSwipe();
    });
    // The filter sits on the application so that it sees presses before the widgets under them do.
    // The destructor takes it off again.
    qApp->installEventFilter(this);

    // The notice banner lies over the top of the whole body.
    if (args_.notices) {
        // The banner is a child of body_ but not in its layout, so it can lie over the faces
        // without pushing them down. placeNoticeBanner gives it its place whenever its rows
        // change.
        noticeBanner_ = new NoticeBanner(args_.notices, theme_, args_.noticeBody,
                                         args_.services.timers ? *args_.services.timers : systemTimers(), body_);
        connect(noticeBanner_, &NoticeBanner::rowsChanged, this, &HomeShell::placeNoticeBanner);
    }

    bar_ = new ShellBottomBar(theme_, args_.motionPlays);
    connect(bar_, &ShellBottomBar::tapped, this, &HomeShell::tapTab);
    layout->addWidget(bar_);

    connect(nav_, &ShellNav::faceChanged, this, &HomeShell::onFaceChanged);
    // When a swipe ends, any overlay is removed, and the active pages are worked out again because
    // the face being left no longer counts.
    connect(nav_, &ShellNav::swipeEnded, this, [this] {
        slide_->cut();
        applyActive();
    });

    if (args_.home) {
        // Only a move to offline clears the closed flag, so a user who shut the banner sees it
        // again at the next loss of connection. Coming back online just hides it.
        connect(args_.home, &HomeLink::offlineChanged, this, [this](bool offline) {
            inbox_->state().setOffline(offline);
            if (offline)
                args_.offlineBannerClosed = false;
            renderBanner();
        });
        connect(args_.home, &HomeLink::coreClientChanged, this,
                [this] { inbox_->state().useClient(args_.home->coreClient()); });
    }
    // These calls come last because the badge signals connected in bindAccount lead to renderBar,
    // which needs the bar, the navigation and all three badges. The closing renders draw the
    // starting state even if no signal arrives.
    applyActive();
    bindAccount();
    renderBanner();
    renderBar();
}

HomeShell::~HomeShell()
{
    qApp->removeEventFilter(this);
    // The friends signals are cut before unbind, so a change of count announced there cannot start
    // a cue or redraw a shell that is being taken down.
    disconnect(friends_, nullptr, this, nullptr);
    friends_->unbind();
    news_->unbind();
    moments_->unbind();
    // The list ends before the handles go, so nothing it unbinds reaches a newer shell's.
    delete faces_;
    // Deleting the stacked widget deleted all six faces and the slide with it. The other face
    // pointers now dangle, so nothing below may use them.
    faces_ = nullptr;
    unregisterHiddenConversationController(args_.inbox.hidden);
    unregisterStaleTeamController(args_.inbox.staleTeams);
}

void HomeShell::bindAccount()
{
    const InboxPageArgs &inbox = args_.inbox;
    const QString accid = inbox.account.accid;
    const QString token = inbox.account.token;
    QPointer<HomeShell> self(this);
    if (inbox.hidden) {
        // The attach runs on its own and the rest of the binding does not wait for it. The bar is
        // redrawn when it is done.
        attachHidden(self, inbox.hidden, accid, token, [self] {
            if (self)
                self->renderBar();
        });
    }
    if (inbox.staleTeams)
        inbox.staleTeams->bindAccount(accid);
    (args_.services.purges ? *args_.services.purges : staleTeamPurge()).ensureAccount(accid);
    (args_.consentWatch ? *args_.consentWatch : FriendConsentWatch::instance()).bind(accid);
    (args_.services.exitLog ? *args_.services.exitLog : TeamExitLog::instance()).bind(accid, args_.teamExitStore);
    if (args_.notifyPermission)
        autoRequestNotifyPermission(args_.notifyPermission);

    // The present count is taken before the signals are connected, so requests already known to
    // the badge do not sound as new ones. Connecting comes before bind, so a change announced
    // while binding is not missed.
    knownPending_ = friends_->pending();
    connect(friends_, &FriendsBadge::pendingChanged, this, &HomeShell::onPendingChanged);
    connect(friends_, &FriendsBadge::unreadChanged, this, &HomeShell::renderBar);
    if (inbox.client)
        friends_->bind(accid, inbox.client, token);
    TimerSource &timers = args_.services.timers ? *args_.services.timers : systemTimers();
    // The two counts are also connected before their bind calls. Without a client neither badge is
    // bound here, and the bar shows whatever count they hold.
    connect(news_, &TeamNewsBadge::countChanged, this, &HomeShell::renderBar);
    connect(moments_, &MomentsCommentBadge::countChanged, this, &HomeShell::renderBar);
    if (inbox.client) {
        // The home holds the team exit ledger bound already (above).
        news_->bind(accid, inbox.client, token, timers, false);
        moments_->bind(inbox.client, token, timers);
    }
}

// The face's number is used directly as the page index, so the order of the enum and the order in
// which the constructor adds the pages must stay the same.
QWidget *HomeShell::faceWidget(ShellFace face) const { return faces_->widget(int(face)); }

void HomeShell::onFaceChanged(ShellFace from, ShellFace to, int direction)
{
    QWidget *leaving = faces_->currentWidget();
    // A slide needs a direction, a visible shell, a page to leave and a motion setting that allows
    // it. When no motion callback is given, motion counts as allowed.
    const bool slides = direction != 0 && isVisible() && leaving && (!args_.motionPlays || args_.motionPlays());
    // The old face is pictured before the switch, while it is still the current page; the new one
    // is pictured afterwards, once it has been made current.
    const QPixmap picture = slides ? leaving->grab() : QPixmap();
    faces_->setCurrentWidget(faceWidget(to));
    applyActive();
    renderBar();
    if (from != to)
        UpdateScope::dispatchPageChanged(this);
    if (direction == 0)
        return;
    // A change with a direction has opened a swipe in nav_. With no animation to end it, it is
    // finished here, or the navigation would still count it as running.
    if (!slides) {
        nav_->finishSwipe();
        return;
    }
    slide_->run(picture, faceWidget(to)->grab(), direction);
}

void HomeShell::applyActive()
{
    const ShellFace face = nav_->face();
    // The list stays active on the hidden chats face as well as on its own, while the contacts are
    // active only when shown.
    inbox_->state().setActive(face == ShellFace::chats || face == ShellFace::hiddenChats);
    contacts_->setActive(face == ShellFace::contacts);
    // The search also stays active while it is being swiped away, so it is not shut off in the
    // middle of the slide. swipeEnded calls this method again to settle it.
    search_->setActive(face == ShellFace::hiddenSearch || nav_->swipeFrom() == ShellFace::hiddenSearch);
}

void HomeShell::tapTab(int tab)
{
    nav_->tapTab(tab);
    // The social tab's badge adds in the news and moments counts, so a tap on the third tab asks
    // for both again, also when that tab is already open.
    if (tab == 2) {
        news_->refresh();
        moments_->refresh();
    }
}

void HomeShell::onUnreadSplit(int unmuted, int muted)
{
    // The list may report the same split again; only a real change redraws the bar.
    if (unmuted == unmuted_ && muted == muted_)
        return;
    unmuted_ = unmuted;
    muted_ = muted;
    renderBar();
}

void HomeShell::onPendingChanged(int pending)
{
    // Only a rise calls for a cue. Going from 2 to 3 gives one, 3 to 1 gives none, and 1 to 2
    // gives one again, because the known count follows falls too.
    const bool grew = pending > knownPending_;
    knownPending_ = pending;
    if (grew) {
        ShellFriendCuePorts ports;
        // The cue works through these ports after this method may have returned, so the badge is
        // held weakly and gives an empty list of arrivals once it has gone.
        QPointer<FriendsBadge> badge(friends_);
        ports.takeArrivals = [badge] { return badge ? badge->takeArrivals() : QList<FriendRequestItem>{}; };
        ChatAlertStore *alerts = args_.services.alerts ? args_.services.alerts : &ChatAlertStore::instance();
        const QString accid = args_.inbox.account.accid;
        ports.loadPrefs = [alerts, accid] { return alerts->load(accid, kFriendRequestAlertKey); };
        ports.sounds = args_.inbox.sounds ? args_.inbox.sounds : &SoundService::instance();
        ports.switches = args_.services.switches;
        ports.foreground = args_.foreground;
        // By default the foreground means that the application is active and that this shell still
        // exists in a visible window. A shell that has gone counts as not in the foreground.
        if (!ports.foreground) {
            ports.foreground = [self = QPointer<HomeShell>(this)] {
                return QGuiApplication::applicationState() == Qt::ApplicationActive && self
                       && self->window()->isVisible();
            };
        }
        // The badge's route is the starting point, and only its show step is replaced when the
        // window has its own way to show notices.
        ports.route = friends_->noticeRoute();
        if (args_.showFriendNotice)
            ports.route.show = args_.showFriendNotice;
        cueFriendRequest(std::move(ports), QPointer<QObject>(this));
    }
    renderBar();
}

void HomeShell::renderBanner()
{
    // With a home its live state decides; without one the offline flag given at the start is used.
    // The banner needs both an offline state and a closed flag that is not set.
    const bool offline = args_.home ? args_.home->offline() : args_.inbox.offline;
    banner_->setVisible(offline && !args_.offlineBannerClosed);
}

void HomeShell::renderBar()
{
    // The whole state is gathered anew each time, so any signal can call this without saying what
    // changed. The chats badge comes from the list's split and the social badge from the three
    // counts together.
    ShellBarState state;
    state.face = nav_->face();
    state.chats = chatsTabBadge(unmuted_, muted_);
    state.social = socialTabBadge(friends_->unread(), news_->count(), moments_->count());
    bar_->render(state);
}

void HomeShell::placeNoticeBanner()
{
    if (!noticeBanner_)
        return;
    const int width = body_->width();
    // The height depends on the width because the notices can wrap, so it is asked for again at
    // each call. Raising keeps the banner above the faces.
    noticeBanner_->setGeometry(0, 0, width, noticeBanner_->heightForWidth(width));
    noticeBanner_->raise();
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNoticeBanner();
}

void HomeShell::keyPressEvent(QKeyEvent *event)
{
    // Back is refused on the two hidden faces: it leaves them instead.
    if (event->key() == Qt::Key_Escape) {
        // Escape on a hidden face is accepted here and goes no further, so a parent does not act
        // on it as well. On the other faces the key is passed on.
        if (nav_->face() == ShellFace::hiddenChats) {
            leaveHidden();
            event->accept();
            return;
        }
        if (nav_->face() == ShellFace::hiddenSearch) {
            leaveSearch();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool HomeShell::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // faces_ is null once the destructor has deleted it, and without a visible pager there is
    // nothing to swipe. The filter only watches: every path returns the base result, so the pages
    // receive their events as usual.
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) || !faces_ || !faces_->isVisible())
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    const QPoint global = mouse->globalPosition().toPoint();
    // A drag is seen as the window receives it, before any widget or gesture does (a list's
    // scroller keeps a drag's press and release to itself), and as a widget receives it (for
    // events handed to a widget directly). Both ways lead to the same drag: a press seen twice
    // starts it twice alike, and the first release ends it.
    QWidget *under = nullptr;
    if (watched->isWidgetType()) {
        // An event for a widget names its target directly, while one for the window has only a
        // position, so childAt looks up the widget there. childAt gives null where there is no
        // child, and a press is then not over the faces.
        under = static_cast<QWidget *>(watched);
    } else if (watched == window()->windowHandle()) {
        under = window()->childAt(window()->mapFromGlobal(global));
    } else {
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonPress) {
        // Only presses over the faces count (not over a sheet or page above them); the pages
        // still get every touch. A drag in text the user can edit selects, it never swipes.
        const bool overFaces = under && (under == faces_ || faces_->isAncestorOf(under));
        if (!overFaces)
            return QWidget::eventFilter(watched, event);
        // The start is kept in global coordinates, because the press and release may reach
        // different widgets. A press in editable text stores dragging_ as false, which also ends a
        // drag left open by an earlier press.
        dragFrom_ = global;
        dragAt_ = mouse->timestamp();
        dragging_ = !shellEditableText(under, faces_);
    } else if (dragging_) {
        // Cleared before the swipe is started, so the same release arriving a second time through
        // the widget finds no drag and cannot swipe twice.
        dragging_ = false;
        const QPoint moved = global - dragFrom_;
        // The floor of 1 avoids dividing by zero when both events carry the same time. The speed
        // is in pixels per second: 120 pixels to the left in 200 ms gives -120 * 1000 / 200 =
        // -600.
        const quint64 millis = std::max<quint64>(1, mouse->timestamp() - dragAt_);
        if (shellSwipeDrag(moved))
            swipeBy(shellSwipeDirection(moved.x() * 1000.0 / double(millis)));
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> HomeShell::openSearchMessage(MessageSearchHit hit)
{
    QPointer<HomeShell> self(this);
    ShellHitPorts ports;
    // The client and token are copied into the ports, so the requests do not reach back into the
    // shell, which may go while the plan is being made.
    const std::shared_ptr<CoreClient> client = args_.inbox.client;
    const QString token = args_.inbox.account.token;
    // The link as it is now: a shell built offline asks the server again once it is back.
    const bool offline = args_.inbox.link ? args_.inbox.link->offline() : args_.inbox.offline;
    // Offline or without a client the two server ports stay empty, and the plan has only the hit
    // and the id lookup to work from.
    if (client && !offline) {
        ports.openConversation = [client, token](QString peer) { return client->openConversation(token, peer); };
        ports.getTeam = [client, token](QString teamId) { return client->getTeam(token, teamId); };
    }
    ports.officialNimId = args_.officialNimId;
    // The id is copied out before the hit is moved into the plan, as it is needed afterwards to
    // open the chat at that message.
    const std::optional<QString> messageId = hit.messageId;
    const ShellHitOpening opening = co_await planMessageHitOpening(std::move(ports), std::move(hit));
    if (!self)
        co_return;
    // A prompt takes precedence over a conversation: the add-friend page opens and no chat does.
    // With neither of the two, the tap opens nothing.
    if (opening.prompt) {
        promptAddFriend(opening.prompt->account, opening.prompt->title);
        co_return;
    }
    if (opening.conversation)
        openChat(*opening.conversation, messageId);
}

void HomeShell::openSearchContact(const ContactSearchHit &hit)
{
    FriendInfo person;
    person.accid = hit.accid;
    person.nickname = hit.nickname;
    person.starred = false;
    person.sortKey = QString();
    FriendOpening opening(person);
    // A contact found by the search is opened as a friend already, unlike the person in
    // promptAddFriend, who is opened as not yet one.
    opening.initiallyFriend = true;
    opening.shareCard = false;
    openPerson(opening);
}

// A group hit is turned into a message hit, so groups and messages share one way of planning and
// opening.
void HomeShell::openSearchGroup(const GroupSearchHit &hit) { openHitFrom(this, messageHitForGroup(hit)); }

void HomeShell::promptAddFriend(const QString &account, const QString &title)
{
    showFriendSnack(this, kNeedFriendText, theme_);
    // The message is shown in any case, but an account that is blank after trimming leaves nobody
    // to open. A title of spaces is likewise not taken as a nickname.
    const QString accid = account.trimmed();
    if (accid.isEmpty())
        return;
    FriendInfo person;
    person.accid = accid;
    const QString name = title.trimmed();
    if (!name.isEmpty())
        person.nickname = name;
    FriendOpening opening(person);
    opening.initiallyFriend = false;
    opening.shareCard = true;
    openPerson(opening);
}

void HomeShell::openChat(ConversationSummary conversation, std::optional<QString> messageId)
{
    // A handler given by the caller takes over completely. Otherwise the chat needs a page stack
    // around the shell, and without one the call does nothing.
    if (args_.openChat) {
        args_.openChat(std::move(conversation), std::move(messageId));
        return;
    }
    if (!PageStack::of(this))
        return;
    // A chat from a search hit reports its reads and flags to the list like a row's chat, and
    // leaves back to the search with its query and results.
    const ChatPageKit kit = inboxChatKit(args_.inbox, theme_);
    InboxPageState *list = &inbox_->state();
    ChatOpening opening{std::move(conversation), std::move(messageId), {}};
    // conversation has been moved into the opening by now, so the id is read from there, and
    // before the opening itself is moved into pushChatPage.
    const qint64 id = opening.conversation.id;
    // The flags are matched to the list by the captured id, and the string passed to the callback
    // is not used. The list is held weakly because the chat page may outlast it.
    opening.onSessionFlags = [held = QPointer<InboxPageState>(list), id](const QString &, bool muted, bool stickTop) {
        if (held)
            held->onSessionFlags(id, muted, stickTop);
    };
    pushChatPage(this, kit, inboxChatLinks(kit, list), std::move(opening));
}

void HomeShell::openPerson(const FriendOpening &opening)
{
    if (args_.openPerson) {
        args_.openPerson(opening);
        return;
    }
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    const InboxPageArgs &args = args_.inbox;
    FriendProfileInputs inputs;
    inputs.screens = inboxChatScreens(args, theme_, &inbox_->state());
    inputs.opening = opening;
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    inputs.reads = args.reads;
    inputs.readPort = args.reads ? args.reads->readPort() : nullptr;
    // The profile is told to use the local source only when there is a read provider and its mode
    // is exactly Local; Auto does not count.
    inputs.localSource = args.reads && args.reads->mode() == OvixDataSource::Local;
    inputs.stickTops = args.stickTop;
    stack->open(new FriendProfilePage(std::move(inputs)), {QStringLiteral("friendProfile")});
}

} // namespace orvane

#include "moc_home_shell.cpp"
