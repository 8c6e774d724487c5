#pragma once

#include "chat/screens/chat_face_links.h"
#include "chat_open/chat_page_kit.h"
#include "friends/friend_screens.h"
#include "legacy/windows_live_home.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>

class QLabel;
#include <QWidget>

namespace orvane {

class WindowsDesktopShell;

// The signed-in legacy home: the shell in live mode over WindowsLiveHome, with the embedded chat
// page, the contacts directory and the me page, and the "当前离线" strip when offline.
class WindowsLiveHomePage final : public QWidget
{
public:
    WindowsLiveHomePage(WindowsLiveHomeArgs args, OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~WindowsLiveHomePage() override;

    WindowsLiveHome &home() const { return *home_; }
    WindowsDesktopShell &shell() const { return *shell_; }
    QWidget *chatStage() const { return chat_; }
    // The page's friends screens: people open over the window, chats on the stage's builder.
    const FriendScreens &screens() const { return screens_; }

private:
    void rebuildChat();
    void pushSlots();
    ChatPageKit chatKit() const;
    ChatFaceLinks chatLinks() const;

    OvixTheme theme_;
    WindowsLiveHome *home_;
    WindowsDesktopShell *shell_ = nullptr;
    QLabel *offlineStrip_ = nullptr;
    QPointer<QWidget> chat_;
    QPointer<QWidget> contacts_;
    QPointer<QWidget> me_;
    FriendScreens screens_;
};

} // namespace orvane
