#pragma once

#include "contacts/friend_notice.h"
#include "friends/contacts_state.h"
#include "friends/friend_screens.h"
#include "im/stores/team_exit_store.h"
#include "notices/notice_detail_body.h"
#include "phone/inbox/inbox_args.h"
#include "phone/search/search_hidden_state.h"
#include "phone/shell/shell_nav.h"
#include "search/search_records.h"
#include "ui/theme/ovix_motion.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QStackedWidget;

namespace orvane {

class ContactsPage;
class FriendConsentWatch;
class FriendsBadge;
class HiddenInboxPage;
class HomeLink;
class InboxPage;
class MomentsCommentBadge;
class NoticeBanner;
class NoticeCenterSignals;
class NotifyPermissionPort;
class OpsNoticeLedger;
class SdkNimConversationIdSource;
class SearchHiddenPage;
class ShellBottomBar;
class SocialPage;
class TeamNewsBadge;

// What the home state builds the shell with. The badge and watcher objects are the process's
// when none.
struct HomeShellArgs
{
    InboxPageArgs inbox;
    InboxServices services;
    HomeLink *home = nullptr; // follows the home's client and offline flag
    bool offlineBannerClosed = false;
    std::function<void()> onCloseOfflineBanner;
    std::shared_ptr<TeamExitStore> teamExitStore;
    // Whether swipes slide (the reduced-motion preference turns them into a cut).
    OvixMotionGate motionPlays = defaultMotionGate();

    // The notice center behind the banner over the faces; none shows no banner.
    NoticeCenterSignals *notices = nullptr;
    NoticeBodyServices noticeBody;
    // Builds the me face; none leaves the face blank.
    std::function<QWidget *(QWidget *parent)> buildMe;
    // Opens the friends' moments over `from`; none leaves the social page's entry out.
    std::function<void(QWidget *from)> openMoments;
    // The contacts face's avatars and directory services.
    QPointer<FriendFaces> faces;
    ContactsDeps contactsDeps;

    FriendsBadge *friendsBadge = nullptr;
    TeamNewsBadge *teamNewsBadge = nullptr;
    MomentsCommentBadge *momentsBadge = nullptr;
    FriendConsentWatch *consentWatch = nullptr;
    OpsNoticeLedger *ledger = nullptr;
    // The one-time question for notification permission; none asks nothing.
    std::shared_ptr<NotifyPermissionPort> notifyPermission;
    // Whether the program is in the foreground; the application's state when none.
    std::function<bool()> foreground;
    // Raises a system notice for a friend event; the friends badge's own when none.
    std::function<void(FriendNotice)> showFriendNotice;

    // The hidden search; none searches over the client and the read model's port.
    HiddenSearchRun search;
    // How the shell opens a chat (with a message to bring into view) and a person; none
    // pushes the chat page and the friend profile on the window's stack.
    std::function<void(ConversationSummary conversation, std::optional<QString> messageId)> openChat;
    std::function<void(const FriendOpening &opening)> openPerson;
    // The official IM conversation id of a target; none asks the IM SDK of `inbox.nim`.
    std::function<QCoro::Task<std::optional<QString>>(QString target, int type)> officialNimId;
};

// The signed-in home of the phone layout: six faces (the conversation list, the hidden chats,
// contacts, social, me and the hidden search) in a ring that swipes, the bottom bar with its
// badges, the offline banner and the notice banner over the faces. While it lives it publishes
// its hidden-conversation and stale-team controllers as the process's current ones, keeps the
// account-wide watchers and badges bound, rings for new friend requests and opens what the
// hidden search finds.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    HomeShell(HomeShellArgs args, OvixTheme theme, QWidget *parent = nullptr);
    ~HomeShell() override;

    ShellFace face() const { return nav_->face(); }
    ShellNav &nav() const { return *nav_; }
    InboxPage *inbox() const { return inbox_; }
    HiddenInboxPage *hiddenInbox() const { return hidden_; }
    ContactsPage *contacts() const { return contacts_; }
    SocialPage *social() const { return social_; }
    QWidget *me() const { return me_; }
    SearchHiddenPage *search() const { return search_; }
    ShellBottomBar *bar() const { return bar_; }
    NoticeBanner *noticeBanner() const { return noticeBanner_; }
    int unmutedUnread() const { return unmuted_; }
    int mutedUnread() const { return muted_; }
    // The friends badge's pending count as the shell last heard it.
    int knownPendingRequests() const { return knownPending_; }

    void swipeBy(int direction) { nav_->swipeBy(direction); }
    void enterHidden() { nav_->enterHidden(); }
    void leaveHidden() { nav_->leaveHidden(); }
    void enterSearch() { nav_->enterSearch(); }
    void leaveSearch() { nav_->leaveSearch(); }
    void tapTab(int tab);
    void tapChatsTab() { tapTab(0); }
    // A swipe is sliding: face changes other than tab taps wait until it ends.
    bool busy() const { return nav_->busy(); }

    // What the hidden search's rows open.
    QCoro::Task<void> openSearchMessage(MessageSearchHit hit);
    void openSearchContact(const ContactSearchHit &hit);
    void openSearchGroup(const GroupSearchHit &hit);
    void promptAddFriend(const QString &account, const QString &title);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Slide;

    void onFaceChanged(ShellFace from, ShellFace to, int direction);
    void applyActive();
    void onUnreadSplit(int unmuted, int muted);
    void onPendingChanged(int pending);
    void renderBar();
    void renderBanner();
    void placeNoticeBanner();
    void bindAccount();
    void openChat(ConversationSummary conversation, std::optional<QString> messageId);
    void openPerson(const FriendOpening &opening);
    QWidget *faceWidget(ShellFace face) const;

    HomeShellArgs args_;
    OvixTheme theme_;
    ShellNav *nav_;
    int unmuted_ = 0;
    int muted_ = 0;
    int knownPending_ = 0;
    FriendsBadge *friends_;
    TeamNewsBadge *news_;
    MomentsCommentBadge *moments_;
    std::shared_ptr<SdkNimConversationIdSource> nimIds_;
    QWidget *banner_;
    QWidget *body_;
    QStackedWidget *faces_;
    Slide *slide_ = nullptr;
    InboxPage *inbox_;
    HiddenInboxPage *hidden_;
    ContactsPage *contacts_;
    SocialPage *social_;
    QWidget *me_;
    SearchHiddenPage *search_;
    ShellBottomBar *bar_;
    NoticeBanner *noticeBanner_ = nullptr;
    QPoint dragFrom_;
    quint64 dragAt_ = 0;
    bool dragging_ = false;
};

} // namespace orvane
