#pragma once

#include "desktop/live/dsk_message_alerts.h"
#include "home_api/home_pages.h"
#include "desktop/live/dsk_friend_requests.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_settings.h"
#include "desktop/shell/dsk_shell_context.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class AppVisibility;
class DskDesktopShellView;
class DskFriendRequestBanner;
class DskLiveChat;
class DskLivePeople;
class DskLiveSearch;
class DskPrefStore;
class NoticeBanner;
class NoticeCenterSignals;
class SoundServicePort;
class TeamNewsWindowWatch;

// What the live home page reaches beyond the home's arguments; each has the program's
// default.
struct DskLiveHomePageDeps
{
    // The engine's port bundle (createDskPorts over the main window); the shell makes an
    // in-memory one when none.
    std::function<DskPorts()> ports;
    // Closes the engine's child chat windows before a session ends; never fails.
    std::function<QCoro::Task<void>()> closeChatWindows;
    // The settings' preference store; an in-memory one when none.
    std::shared_ptr<DskPrefStore> prefs;
    // Its closeChatWindows is the one above when that is given; its openWindow opens through
    // the ports above (or the shell's own) when none.
    DskLiveHomeDeps home;
    DskShellDeps shell;
    // Its timers, notices, ring switch, foreground and mount state are the page's when none;
    // its sound is the one of `sounds`.
    DskFriendRequestsDeps friends;
    SoundServicePort *sounds = nullptr; // the process-wide one when none
    // The main window's foreground, shared with everything else the window runs; the
    // process's one when none.
    AppVisibility *foreground = nullptr;
    DskLiveSettingsDeps settings; // its ports are the ones above when none
    // The process's notice center: its notices show in a strip over the stage (operations
    // notices open as dialogs from the home's signed-in services). None: no strip.
    QPointer<NoticeCenterSignals> notices;
};

// The signed-in main window's page of the desktop shell: it owns the live home and the shell
// screen, and hands the shell new boards on every change of the live home. The live home
// starts when the page is first shown and stops when the page goes.
class DskLiveHomePage final : public QWidget
{
public:
    DskLiveHomePage(LiveHomeArgs args, DskLiveHomePageDeps deps = {}, QWidget *parent = nullptr);
    ~DskLiveHomePage() override;

    DskLiveHome &home() { return *home_; }
    // The page's transient message (the live home's and the people's snacks).
    void showSnack(const QString &text);
    // Pushes a person's profile over the window of the widget given; its "发送消息" leads to
    // this shell's messages pane.
    std::function<void(QWidget *, FriendOpening)> profileOpener();
    // Pushes a team's full profile over the window of the widget given; the result it closes with.
    std::function<QCoro::Task<QVariant>(QWidget *, QString)> teamProfileOpener();
    DskLivePeople &people() { return *people_; }
    DskDesktopShellView &shell() { return *shell_; }
    DskLiveChat &chat() { return *chat_; }
    DskLiveSearch &search() { return *search_; }

    DskFriendRequests &friendRequests() { return *friends_; }
    // How this page's cues of new messages ring and where their notifications go: its sounds,
    // its notification port and "桌面通知" switch, the chat on screen and the list's titles.
    DskMessageAlertDeps messageAlertDeps();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DskDesktopShell inputs();
    void refresh();
    std::optional<DskPorts> ports();
    DskFriendRequestsArgs friendArgs() const;
    // The banner of newly found friend requests, over the shell at the bottom right.
    void placeBanner();
    // The update toast follows the controller of the nearest update scope above the page.
    void followUpdateScope();
    // The service's notices show in a strip over the stage.
    void startNotices();
    void placeNoticeBanner();

    DskLiveHomePageDeps deps_;
    DskLiveHome *home_;
    DskLivePeople *people_;
    std::shared_ptr<DskLiveSettings> settings_;
    std::shared_ptr<DskPrefStore> prefs_;
    std::optional<DskPorts> ports_;
    DskDesktopShellView *shell_;
    DskLiveChat *chat_ = nullptr;
    DskLiveSearch *search_ = nullptr;
    DskLiveHomeDeps homeDeps_;
    DskFriendRequests *friends_;
    AppVisibility *foreground_ = nullptr;
    QPointer<DskFriendRequestBanner> banner_;
    QPointer<TeamNewsWindowWatch> newsWatch_;
    NoticeBanner *noticeBanner_ = nullptr;
    QPointer<QWidget> watchedStage_;
};

// The signed-in home's page factory for the program: a new page for each session.
std::function<QWidget *(const LiveHomeArgs &)> dskLiveHomePageFactory(DskLiveHomePageDeps deps);

} // namespace orvane
