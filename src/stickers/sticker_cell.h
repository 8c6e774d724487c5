#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

class Timer;
class TimerSource;

// Fetches and decodes a sticker's picture; a null image when it cannot be had. The program
// hands in the run's sticker source: the IM file host serves its files only with the IM
// transfer token, which a plain fetch of the address lacks.
using StickerPictureLoad = std::function<QCoro::Task<QImage>(QString url)>;

// The side of the square the page's pictures are decoded to fit: cells up to 128 pixels at
// a device pixel ratio of 2.
inline constexpr int kStickerPictureBox = 256;

// One sticker of the grid: its picture contained with 8 pixels of padding on the placeholder
// colour, a broken-picture mark when it fails (or there is no loader to ask). A long press or a right click asks to remove it.
class StickerCell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kLongPressMillis = 500;
    // A press that moves further is a drag of the list, not a long press.
    static constexpr int kLongPressSlop = 8;

    StickerCell(qint64 id, QString url, QColor placeholder, QColor mark, TimerSource &timers,
                StickerPictureLoad load, QWidget *parent = nullptr);
    ~StickerCell() override;

    qint64 id() const { return id_; }
    bool showsPicture() const { return !picture_.isNull(); }
    bool failed() const { return failed_; }

Q_SIGNALS:
    void removeAsked(qint64 id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QCoro::Task<void> loadPicture(StickerPictureLoad load);

    qint64 id_;
    QString url_;
    QColor placeholder_;
    QColor mark_;
    QImage picture_;
    bool failed_ = false;
    std::unique_ptr<Timer> pressTimer_;
    QPoint pressedAt_;
};

// The broken-picture mark inside `box`: a frame with a crack through it (pure geometry for
// the painter and its test).
struct BrokenPictureMark
{
    QRectF frame;
    QList<QPointF> crack;

    static BrokenPictureMark in(const QRectF &box);
};

} // namespace orvane
