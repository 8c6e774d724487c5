/*
 * Stacks an offline strip above the shell and keeps the shell fed from the controller,
 * WindowsLiveHome. A plain change there pushes a fresh set of slots, while a newly opened
 * conversation first replaces the chat stage and then pushes the slots. What the user does travels
 * back through callbacks holding guarded pointers, so a late call finds null instead of a dead
 * object. The contacts and me panes are built once in the constructor; only the chat stage is
 * swapped later.
 */
#include "legacy/windows_live_home_page.h"

#include "chat/screens/chat_page.h"
#include "chat_open/chat_page_builder.h"
#include "chat_open/pushed_chat_links.h"
#include "desktop/live/dsk_peer_key.h"
#include "friends/contacts_page.h"
#include "friends/friends_page.h"
#include "legacy/win_shell_parts.h"
#include "legacy/windows_desktop_shell.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace orvane {

WindowsLiveHomePage::WindowsLiveHomePage(WindowsLiveHomeArgs args, OvixTheme theme, QWidget *parent)
    : QWidget(parent), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("win-live-home"));
    // Copied out first: the next line moves the args into the controller, and the shell that takes
    // this pane is built much later.
    const std::optional<QString> initialPane = args.initialPane;
    home_ = new WindowsLiveHome(std::move(args), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip follows the link both ways for as long as the page lives.
    offlineStrip_ = new QLabel(QStringLiteral("当前离线"), this);
    offlineStrip_->setObjectName(QStringLiteral("win-live-offline"));
    offlineStrip_->setAlignment(Qt::AlignCenter);
    offlineStrip_->setContentsMargins(0, 6, 0, 6);
    offlineStrip_->setAutoFillBackground(true);
    QPalette stripPalette = offlineStrip_->palette();
    stripPalette.setColor(QPalette::Window, theme_.colours().neutralFill);
    offlineStrip_->setPalette(stripPalette);
    offlineStrip_->setVisible(home_->offline());
    column->addWidget(offlineStrip_);

    const WindowsLiveHomeArgs &given = home_->args();
    ContactsPageArgs contacts;
    const ChatFaceLinks links = chatLinks();
    contacts.screens = chatScreensOf(chatKit(), links);
    // A friend tapped in the pane opens their profile over the window, as a chat's title does;
    // its "发送消息" opens their chat the same way.
    contacts.screens.openPerson = [self = QPointer<WindowsLiveHomePage>(this),
                                   open = links.openPerson](const FriendOpening &opening) {
        if (!self || !open)
            return;
        const FriendInfo &person = opening.person;
        // contacts_ is read at tap time, because it is still unset when this callback is made. A
        // missing nickname or picture is passed as an empty string.
        open(self->contacts_, ChatPersonOpening{person.accid, person.nickname.value_or(QString()),
                                                person.avatarUrl.value_or(QString()), QString(), false,
                                                std::nullopt, {}});
    };
    contacts.active = true;
    // Taken after openPerson was replaced and before `contacts` is moved into the page, so
    // screens() hands out the same profile opening as the pane.
    screens_ = contacts.screens;
    // 新的朋友 opens the requests over the window; the magnifier searches the chats pane.
    contacts.openRequests = [screens = contacts.screens](QWidget *from) {
        pushFriendPage(screens, from, new FriendsPage(screens), QStringLiteral("friendRequests"));
    };
    contacts.search = [self = QPointer<WindowsLiveHomePage>(this)] {
        if (self && self->shell_)
            self->shell_->focusSearch();
    };
    if (given.plusMenu)
        contacts.plus = given.plusMenu(chatKit(), contacts.screens);
    contacts_ = new ContactsPage(std::move(contacts));
    contacts_->setObjectName(QStringLiteral("win-live-contacts"));

    if (given.buildMePane) {
        // The me page, centred at the top and at most 560 wide.
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("win-live-me"));
        holder->setAutoFillBackground(true);
        QPalette palette = holder->palette();
        palette.setColor(QPalette::Window, theme_.pageBg);
        holder->setPalette(palette);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        // A null page leaves the holder empty, yet me_ is still set, so the shell gets a blank
        // pane and not a null one.
        if (QWidget *page = given.buildMePane(holder)) {
            page->setMaximumWidth(560);
            row->addWidget(page, 1, Qt::AlignHCenter);
        }
        me_ = holder;
    }

    // The shell begins with empty slots; the first real ones reach it through rebuildChat() below.
    shell_ = new WindowsDesktopShell(false, WinLiveSlots{}, initialPane, theme_, this);
    column->addWidget(shell_, 1);
    connect(home_, &WindowsLiveHome::changed, this, [this] {
        offlineStrip_->setVisible(home_->offline());
        pushSlots();
    });
    connect(home_, &WindowsLiveHome::openedChanged, this, &WindowsLiveHomePage::rebuildChat);
    rebuildChat();
    // Last, so that whatever the start announces meets connected handlers and a stage already in
    // place.
    home_->start();
}

WindowsLiveHomePage::~WindowsLiveHomePage()
{
    // The shell shows these but does not own them; they go before the controller they report to.
    delete shell_;
    // pushSlots() and the search callback test this pointer, so they do nothing while the panes
    // are being deleted.
    shell_ = nullptr;
    delete chat_.data();
    delete contacts_.data();
    delete me_.data();
}

// Builds the new stage, hands it to the shell through pushSlots(), and only then drops the old
// one, so the old widget outlives the handover.
void WindowsLiveHomePage::rebuildChat()
{
    QWidget *old = chat_;
    const std::optional<ConversationSummary> &opened = home_->opened();
    if (!opened) {
        auto *note = new QLabel(QStringLiteral("选择一个会话"));
        note->setObjectName(QStringLiteral("win-live-pick"));
        note->setAlignment(Qt::AlignCenter);
        chat_ = note;
    } else {
        // The earlier shell's chats write through the first desktop composer; the pages they
        // open (people, teams, the join sheet) go over the window.
        ChatPage *page = buildChatPage(chatKit(), chatLinks(), ChatOpening{*opened, std::nullopt, {}},
                                       ChatPageFace::LegacyStage);
        // The name ends in the peer key: a key of "abc" gives "win-live-chat-abc".
        page->setObjectName(QStringLiteral("win-live-chat-") + winPeerKey(*opened));
        chat_ = page;
    }
    pushSlots();
    // Deferred deletion lets a handler of the old page that is still on the call stack return
    // first.
    if (old)
        old->deleteLater();
}

// Filled afresh on each call. The constructor already calls it before the shell exists, so it may
// rely only on home_ and theme_.
ChatPageKit WindowsLiveHomePage::chatKit() const
{
    const WindowsLiveHomeArgs &args = home_->args();
    ChatPageKit kit;
    kit.session = args.session;
    kit.link = home_->link();
    kit.nim = args.nim;
    kit.uploader = args.uploader;
    kit.reads = args.reads;
    kit.stickTop = args.stickTop;
    kit.run = args.chat;
    kit.foreground = args.foreground;
    kit.faces = args.faces;
    kit.timers = args.timers;
    kit.clock = args.clock;
    kit.theme = theme_;
    return kit;
}

ChatFaceLinks WindowsLiveHomePage::chatLinks() const
{
    QPointer<WindowsLiveHome> home(home_);
    ChatFaceLinks face;
    face.onActivity = [home](const ConversationActivity &activity) {
        if (home)
            home->onActivity(activity);
    };
    face.onSessionFlags = [home](const QString &id, bool muted, bool stickTop) {
        if (home)
            home->onFlags(id, muted, stickTop);
    };
    return pushedChatLinks(chatKit(), std::move(face));
}

// Sends a complete snapshot, not a difference: a slot left unfilled here would reach the shell
// with its default value.
void WindowsLiveHomePage::pushSlots()
{
    if (!shell_)
        return;
    WinLiveSlots slots;
    slots.views = home_->views();
    slots.selectedKey = home_->selectedKey();
    QPointer<WindowsLiveHome> home(home_);
    slots.open = [home](const QString &key) {
        // Nobody awaits the returned task; a QCoro task starts at once and runs on after its
        // handle is dropped. open() takes the key by value, so it does not depend on this
        // reference after suspending.
        if (home)
            home->open(key);
    };
    slots.chatStage = chat_;
    slots.contactsPane = contacts_;
    // Null when the args had no buildMePane.
    slots.mePane = me_;
    slots.ownName = home_->ownName();
    slots.ownAvatarUrl = home_->ownAvatarUrl();
    slots.loading = home_->loading();
    slots.emptyText = home_->emptyText();
    shell_->setSlots(std::move(slots));
}

} // namespace orvane
