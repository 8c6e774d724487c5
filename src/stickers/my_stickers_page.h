#pragma once

#include "stickers/my_stickers_state.h"
#include "stickers/sticker_cell.h"
#include "stickers/sticker_grid_geometry.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace orvane {

class OvixButton;
class OvixPullRefresh;
class StickerGrid;
class TimerSource;

struct MyStickersPageOptions
{
    TimerSource *timers = nullptr; // the system timers when none: long presses, snack bars
    StickerPictureLoad pictures;   // the run's sticker pictures; none: every cell shows the mark
    bool start = true;             // the first load at once (tests may hold it back)
};

// The user's own stickers ("表情"): a pull-to-refresh grid of four a row over the "＋ 添加"
// button. Pulling past the top (a drag or the wheel) or F5 reloads; a long press or a right
// click on a sticker asks whether to remove it.
class MyStickersPage final : public QWidget
{
public:
    static constexpr int kEmptyTopSpace = 160;

    MyStickersPage(MyStickersInputs inputs, const OvixTheme &theme, MyStickersPageOptions options = {},
                   QWidget *parent = nullptr);
    ~MyStickersPage() override;

    MyStickersState &state() const { return *state_; }
    OvixPullRefresh *pullRefresh() const { return pull_; }
    QScrollArea *scrollArea() const { return scroll_; }

    // The removal question for one sticker; "移除" removes it.
    void askRemove(qint64 stickerId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> confirmRemove(qint64 stickerId);
    void render();
    void showSnack(const QString &text);

    OvixTheme theme_;
    TimerSource *timers_;
    StickerPictureLoad pictures_;
    MyStickersState *state_;
    QScrollArea *scroll_ = nullptr;
    OvixPullRefresh *pull_ = nullptr;
    QWidget *loadingBox_ = nullptr;
    QLabel *error_ = nullptr;
    QWidget *emptyBox_ = nullptr;
    StickerGrid *grid_ = nullptr;
    OvixButton *add_ = nullptr;
    WheelPull wheel_;
    QPointer<QWidget> question_;
};

// The cells of the page in the grid's geometry, one per sticker, kept across list changes so
// their pictures load once.
class StickerGrid final : public QWidget
{
    Q_OBJECT
public:
    StickerGrid(QColor placeholder, QColor mark, TimerSource &timers, StickerPictureLoad pictures,
                QWidget *parent = nullptr);

    void setStickers(const QList<StickerItem> &stickers);
    StickerCell *cell(qint64 stickerId) const { return cells_.value(stickerId); }
    StickerGridGeometry geometry() const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeAsked(qint64 stickerId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QColor placeholder_;
    QColor mark_;
    TimerSource *timers_;
    StickerPictureLoad pictures_;
    QList<qint64> order_;
    QHash<qint64, StickerCell *> cells_;
};

} // namespace orvane
