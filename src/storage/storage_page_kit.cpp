/*
 * Supplies the widgets the storage pages are built from: title bar, rows, destructive button,
 * scrolling list, labels and the confirmation sheet. The row and the button paint themselves from
 * colours copied out of the theme at construction, so a later theme needs new widgets. Pages
 * rebuild their rows inside StorageListBody, often from a click on one of those rows, which is why
 * actions run from copies and old content is deleted late.
 */
#include "storage/storage_page_kit.h"

#include "storage/storage_ops.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

class StorageChevronMark final : public QWidget
{
public:
    explicit StorageChevronMark(const QColor &colour) : colour_(colour) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath chevron;
        // The stroke spans x 5.5 to 10.5 and y 3 to 13, so its middle is (8, 8), the centre of the
        // 16-pixel square.
        chevron.moveTo(5.5, 3);
        chevron.lineTo(10.5, 8);
        chevron.lineTo(5.5, 13);
        painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }

private:
    QColor colour_;
};

// Reduces the sheet's result to yes or no. An invalid QVariant, as from a sheet closed without an
// answer, counts as no.
QCoro::Task<bool> storageAnswer(QCoro::Task<QVariant> shown)
{
    const QVariant answer = co_await std::move(shown);
    co_return answer.isValid() && answer.toBool();
}

// Gives a finished "no" as a task, so that storageAskClear can return early without being a
// coroutine itself.
QCoro::Task<bool> storageNoAnchor()
{
    co_return false;
}

} // namespace

StorageTitleBar::StorageTitleBar(const OvixTheme &theme, const QString &title, QWidget *parent)
    : OvixTopBar(theme, title, parent)
{
}

// A widget can be shown many times. The null check keeps it to one back button, and while there is
// no page beneath, the next show asks again.
void StorageTitleBar::showEvent(QShowEvent *event)
{
    OvixTopBar::showEvent(event);
    // Only once the page is on its stack is it known whether there is a page beneath.
    if (!back_ && appBarHasPageToReturnTo(this)) {
        back_ = new AppBarBackButton;
        setLeading(back_);
    }
}

StorageTapRow::StorageTapRow(const OvixTheme &theme, const QString &key, int height, QWidget *parent)
    : QAbstractButton(parent), card_(theme.colours().surface), divider_(theme.divider),
      hover_(theme.colours().softFill)
{
    setObjectName(key);
    setFixedHeight(height);
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent relies on that for
    // the hover colour.
    setAttribute(Qt::WA_Hover);
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(16, 0, 16, 0);
    line_->setSpacing(12);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the list this row belongs to: it runs from a copy.
        if (auto action = action_)
            action();
    });
}

// An empty function makes the row passive again: arrow cursor and no hover colour.
void StorageTapRow::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void StorageTapRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), action_ && underMouse() ? hover_ : card_);
    // The divider starts at the text's left margin of 16 and runs to the right edge; in a row 52
    // high it lies at y = 51.
    painter.fillRect(QRect(16, height() - 1, width() - 16, 1), divider_);
}

StorageDangerAction::StorageDangerAction(const OvixTheme &theme, const QString &text, const QString &key,
                                         QWidget *parent)
    : QAbstractButton(parent), card_(theme.colours().surface), hover_(theme.colours().softFill),
      font_(theme.font(OvixTextRole::bodyLarge))
{
    setObjectName(key);
    setText(text);
    setAccessibleName(text);
    font_.setPixelSize(17);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The button stays enabled while busy, so clicks still arrive and have to be dropped here.
        if (busy_)
            return;
        if (auto action = action_)
            action();
    });
}

void StorageDangerAction::setBusy(bool busy)
{
    busy_ = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QSize StorageDangerAction::sizeHint() const
{
    // Leaves 24 pixels on either side of the text: a text 100 wide asks for 148. It measures with
    // font_, the font paintEvent draws with, not the widget's own.
    return {QFontMetrics(font_).horizontalAdvance(text()) + 48, 56};
}

void StorageDangerAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), !busy_ && underMouse() ? hover_ : card_);
    QColor ink = QColor::fromRgba(kStorageDangerColour);
    if (busy_)
        ink.setAlphaF(0.45f);
    painter.setPen(ink);
    painter.setFont(font_);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

StorageListBody::StorageListBody(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, rows have to fit it.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
}

// Builds the new column completely before swapping it in. `fill` is called once, during this call,
// and need not outlive it.
void StorageListBody::refill(const std::function<void(QVBoxLayout *column)> &fill)
{
    // Has to be read before the swap, because setting a new widget puts the scroll bars back to 0.
    const int at = scroll_->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(0);
    fill(column);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    // The old content (and the row whose tap led here) goes once this turn has ended.
    if (QWidget *old = scroll_->takeWidget())
        old->deleteLater();
    scroll_->setWidget(content);
    scroll_->verticalScrollBar()->setValue(at);
}

QLabel *storageLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                     const QString &key, bool bold)
{
    auto *label = new QLabel(text);
    // Conversation names and error texts are shown as written; QLabel would otherwise guess and
    // might render markup in them.
    label->setTextFormat(Qt::PlainText);
    if (!key.isEmpty())
        label->setObjectName(key);
    QFont font = theme.font(OvixTextRole::bodyMedium);
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    label->setAccessibleName(text);
    return label;
}

QLabel *storageRowLabel(const OvixTheme &theme, const QString &text, int pixelSize, const QColor &colour,
                        const QString &key)
{
    QLabel *label = storageLabel(theme, text, pixelSize, colour, key);
    // Without this the label would be the widget under the pointer, and the press would not go
    // straight to the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget *storageChevron(const QColor &colour)
{
    auto *mark = new StorageChevronMark(colour);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return mark;
}

QCoro::Task<bool> storageAskClear(QWidget *anchor, OvixTheme theme, QString title, QString text,
                                  QString confirmKey)
{
    // With no widget to show the sheet over, nothing can be confirmed, so the answer is no.
    if (!anchor)
        return storageNoAnchor();
    // The builder captures copies, since it may run after this function has returned. Its own copy
    // of the theme also leaves the parameter free to be moved into show().
    TwinShower::Builder builder = [theme, title, text, confirmKey](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = title;
        // The bare key belongs to the confirming button; the others add a suffix, as in
        // storageConfirm-dialog and storageConfirm-cancel.
        route.setObjectName(confirmKey + QStringLiteral("-dialog"));
        QLabel *body = storageLabel(theme, text, 14, theme.colours().textSecondary);
        body->setWordWrap(true);
        spec.content = body;
        // The buttons reach the sheet through a guarded pointer, so an action that runs after the
        // sheet has gone does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setKey(confirmKey + QStringLiteral("-cancel"));
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        OvixButtonLook danger{OvixButtonVariant::text};
        danger.foreground = QColor::fromRgba(kStorageDangerColour);
        auto *confirm = new OvixButton(theme, QStringLiteral("清理"), danger);
        confirm->setKey(confirmKey);
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {cancel, confirm};
        spec.shape = TwinShowerRadii{8, 8, 8, 8};
        return spec;
    };
    return storageAnswer(TwinShower::show(anchor, std::move(theme), std::move(builder)));
}

} // namespace orvane
