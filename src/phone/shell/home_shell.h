#pragma once

#include "im/stores/team_exit_store.h"
#include "phone/inbox/inbox_args.h"
#include "ui/theme/ovix_motion.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace orvane {

class HiddenInboxPage;
class HomeLink;
class InboxPage;

// The faces of the phone home, in declaration order.
enum class ShellFace { chats, hiddenChats, contacts, social, me, hiddenSearch };

// The swipe ring: hiddenChats, chats, contacts, social, me, hiddenSearch; the neighbour of a
// face in direction +1 or -1, wrapping at both ends.
ShellFace shellFaceNeighbour(ShellFace face, int direction);
// A horizontal fling: -300 px/s or faster leftwards swipes +1, 300 or faster rightwards -1.
int shellSwipeDirection(double velocity);
// Tab 0's label: "聊天", or "会话（隐藏）" while the hidden chats show.
QString shellChatsTabLabel(ShellFace face);

// Where the two faces of a swipe are drawn at progress t (0 to 1) in direction d over a width
// w: the face being left at −t·d·w, the face coming in at (1 − t)·d·w.
struct ShellPagerOffsets
{
    int leaving = 0;
    int incoming = 0;
    bool operator==(const ShellPagerOffsets &) const = default;
};
ShellPagerOffsets shellPagerOffsets(double t, int direction, int width);
inline constexpr int kShellSwipeMillis = 300;

// What the home state builds the shell with.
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
};

// The signed-in home of the phone layout: the conversation list and the hidden chats with the
// swipe between them, the chats tab with its unread badge, and the offline banner. While it lives
// it publishes its hidden-conversation and stale-team controllers as the process's current ones
// and keeps the account-wide watchers the list needs bound.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    HomeShell(HomeShellArgs args, OvixTheme theme, QWidget *parent = nullptr);
    ~HomeShell() override;

    ShellFace face() const { return face_; }
    InboxPage *inbox() const { return inbox_; }
    HiddenInboxPage *hiddenInbox() const { return hidden_; }
    int unmutedUnread() const { return unmuted_; }
    int mutedUnread() const { return muted_; }
    // Swipes to the ring neighbour; the hidden chats are one swipe back from the chats.
    void swipeBy(int direction);
    void enterHidden();
    void leaveHidden();
    void tapChatsTab();
    // A swipe is sliding: face changes wait until it ends.
    bool busy() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFace(ShellFace face);
    // Shows the face and slides it in from direction d over the face being left.
    void slideTo(ShellFace face, int direction);
    void onUnreadSplit(int unmuted, int muted);
    void renderBar();
    void renderBanner();

    HomeShellArgs args_;
    OvixTheme theme_;
    ShellFace face_ = ShellFace::chats;
    int unmuted_ = 0;
    int muted_ = 0;
    QWidget *banner_;
    QStackedWidget *faces_;
    class Slide;
    Slide *slide_ = nullptr;
    InboxPage *inbox_;
    HiddenInboxPage *hidden_;
    QWidget *bar_;
    QLabel *chatsLabel_;
    QLabel *badge_;
    QWidget *dot_;
    QPoint dragFrom_;
    quint64 dragAt_ = 0;
};

} // namespace orvane
