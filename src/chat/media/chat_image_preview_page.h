#pragma once

#include "chat/media/chat_image_preview.h"

#include <QPixmap>
#include <QUrl>
#include <QWidget>
#include <functional>

class QPushButton;
class QToolButton;

namespace orvane {

// The full-window image preview: the picture on black, zoomed with the wheel, stepped with the
// arrow keys, the side buttons or a sideways drag; Esc and the back button close it.
class ChatImagePreviewPage : public QWidget
{
    Q_OBJECT
public:
    ChatImagePreviewPage(ChatImageFetcher &fetcher, QString url, QString id, std::optional<QString> localPath,
                         QList<media::ChatImageSlide> slides, int initialIndex, QWidget *parent = nullptr);

    ChatImagePreviewController &controller() { return controller_; }
    // How addresses and files are handed to the system; QDesktopServices when unset.
    void setOpener(std::function<bool(const QUrl &)> opener) { opener_ = std::move(opener); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void openCurrent();
    void close();
    QRectF pictureRect() const;

    ChatImagePreviewController controller_;
    std::function<bool(const QUrl &)> opener_;
    QToolButton *back_ = nullptr;
    QToolButton *open_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    QPushButton *retry_ = nullptr;
    QString pictureId_;
    QPixmap picture_;
    bool broken_ = false;
    bool dragging_ = false;
    QPointF lastPos_;
    qint64 lastTime_ = 0;
    double velocity_ = 0;
    QPointF pan_;
};

} // namespace orvane
