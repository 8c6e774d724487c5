#pragma once

#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_memory.h"
#include "chat/media/chat_image_preview.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <QPixmap>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QToolButton;

namespace orvane {

// The full-window image preview: the picture on black, zoomed with the wheel, stepped with the
// arrow keys, the side buttons or a sideways drag; Esc and the back button close it.
// Pictures are decoded off the UI thread at most at the screen's size, into `memory` (the
// run's, which must outlive the page; one of its own when none is given); one whose header
// declares too many pixels shows the broken picture.
class ChatImagePreviewPage : public QWidget
{
    Q_OBJECT
public:
    ChatImagePreviewPage(ChatImageFetcher &fetcher, QString url, QString id, std::optional<QString> localPath,
                         QList<media::ChatImageSlide> slides, int initialIndex, QWidget *parent = nullptr,
                         ChatImageMemory *memory = nullptr);

    ChatImagePreviewController &controller() { return controller_; }
    // How addresses and files are handed to the system; QDesktopServices when unset.
    void setOpener(std::function<bool(const QUrl &)> opener) { opener_ = std::move(opener); }
    // The picture on show (null while it decodes) and whether it could not be shown.
    const QPixmap &picture() const { return picture_; }
    bool broken() const { return broken_; }
    const ChatImageMemory &memory() const { return *memory_; }
    // Where the decoded picture of `identity` (a path and its retry count) is kept.
    QString pictureKey(const QString &identity) const;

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
    // Decodes the file for the screen unless it is kept or under way.
    void decodeFile(const QString &identity, const QString &path);
    QCoro::Task<void> decode(QString identity, QString key, ChatImageDecodeRequest request);
    QSize screenPixels() const;

    ChatImagePreviewController controller_;
    std::function<bool(const QUrl &)> opener_;
    QToolButton *back_ = nullptr;
    QToolButton *open_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    QPushButton *retry_ = nullptr;
    std::unique_ptr<ChatImageMemory> ownMemory_;
    ChatImageMemory *memory_;
    QSet<QString> decoding_;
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
