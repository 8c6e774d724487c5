#pragma once

#include "chat/media/chat_video_fullscreen.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace orvane {

// The fullscreen video player, a page of the window's stack: the picture on black under a
// bar whose only control is "关闭"; a white spinner while the video loads, "无法播放" with
// "重试" after a failed start, a large play mark while it stands paused. A click plays or
// pauses; Escape and "关闭" close it once, handing back where the player stood.
class ChatVideoFullscreenPage : public QWidget
{
    Q_OBJECT
public:
    // `picture`: the widget the player draws into (a QVideoWidget when none is given; tests
    // pass a plain one). The start runs at once.
    explicit ChatVideoFullscreenPage(VideoFullscreenRequest request, QWidget *parent = nullptr,
                                     QWidget *picture = nullptr);

    ChatVideoFullscreen &controller() { return controller_; }
    // Closes with the player's position and whether it plays; only the first call counts.
    void closePage();

    static constexpr int kBarHeight = 48;
    static constexpr int kPlayMarkSide = 64;
    static constexpr int kSpinnerSide = 40;

Q_SIGNALS:
    // The page closed itself with this result (it is also the result of its route).
    void closed(const orvane::VideoFullscreenResult &result);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    QRect bodyRect() const;

    ChatVideoFullscreen controller_;
    QWidget *picture_ = nullptr;
    QToolButton *close_ = nullptr;
    QWidget *failure_ = nullptr;
    QLabel *failureText_ = nullptr;
    QPushButton *retry_ = nullptr;
    QWidget *playMark_ = nullptr;
    QVariantAnimation *spin_ = nullptr;
};

// Pushes the fullscreen page on the page stack nearest `anchor` and completes when the page
// has gone: with what it handed back, none when it was taken away from outside or there is
// no stack.
QCoro::Task<std::optional<VideoFullscreenResult>> pushChatVideoFullscreen(QPointer<QWidget> anchor,
                                                                          VideoFullscreenRequest request);

} // namespace orvane
