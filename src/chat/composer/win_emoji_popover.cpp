/*
 * Lays an emoji panel over the window and closes it on an outside press or Escape. The popover
 * spans its overlay and holds two children: a barrier that reaches down to the composer, and the
 * surface with the panel. Each layout looks up the anchor and the composer by object name, hides
 * everything and retries a few times if either is missing, and otherwise places the children and
 * cuts a mask so that the composer stays clickable. Showing the popover or resizing the overlay
 * starts a new layout.
 */
#include "chat/composer/win_emoji_popover.h"

#include "ui/theme/app_colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

// Takes every press above the composer and closes the popover; nothing below sees it.
class EmojiPopoverBarrier final : public QWidget
{
public:
    EmojiPopoverBarrier(std::function<void()> onClose, QWidget *parent) : QWidget(parent), onClose_(std::move(onClose))
    {
        setObjectName(QStringLiteral("winEmojiPopoverBarrier"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted before the callback runs, so the event is not touched after a callback that may
        // tear the popover down.
        event->accept();
        if (onClose_)
            onClose_();
    }

private:
    std::function<void()> onClose_;
};

} // namespace

// The raised surface: the outline filled with the panel colour, the panel inside it.
class EmojiPopoverSurface final : public QWidget
{
public:
    EmojiPopoverSurface(std::function<void()> onClose, QWidget *panel, const SkinPalette &palette, QWidget *parent)
        : QWidget(parent), onClose_(std::move(onClose)), palette_(palette)
    {
        setObjectName(QStringLiteral("winEmojiPopover"));
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        // The bottom margin keeps the panel out of the strip where the outline draws its arrow.
        layout->setContentsMargins(0, 0, 0, EmojiPopoverBorder::kArrowHeight);
        layout->setSpacing(0);
        if (panel)
            layout->addWidget(panel);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SkinPalette &palette = palette_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel border on pixels and keeps it inside the
        // widget.
        const QPainterPath outline = emojiPopoverOutline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(outline, palette.surface);
        painter.setPen(QPen(palette.outline, 1));
        painter.drawPath(outline);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape arrives here only while the focus is on the surface, or on a child that ignores
        // the key; rebuild() puts it on the surface. Escape with a modifier goes to the base
        // class.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            if (onClose_)
                onClose_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> onClose_;
    // Held by reference, so the palette given to the constructor must outlive this widget.
    const SkinPalette &palette_;
};

WinEmojiPopover::WinEmojiPopover(QString anchorKey, QString composerKey, std::function<void()> onClose,
                                 QWidget *panel, QWidget *overlay, const SkinPalette &palette)
    : QWidget(overlay), anchorKey_(std::move(anchorKey)), composerKey_(std::move(composerKey)),
      onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("winEmojiPopoverOverlay"));
    // The barrier is created first, so the surface stacks above it and presses on the panel reach
    // the panel where the two overlap.
    barrier_ = new EmojiPopoverBarrier(onClose_, this);
    surface_ = new EmojiPopoverSurface(onClose_, panel, palette, this);
    if (overlay)
        overlay->installEventFilter(this);
    showNothing();
}

QWidget *WinEmojiPopover::surface() const { return surface_; }

QWidget *WinEmojiPopover::findKeyed(const QString &key) const
{
    // The search starts at the top-level window because the keyed widgets need not be inside the
    // overlay; findChild() skips the root itself, hence the separate name test.
    QWidget *root = parentWidget() ? parentWidget()->window() : nullptr;
    if (!root)
        return nullptr;
    auto *found = root->objectName() == key ? root : root->findChild<QWidget *>(key);
    if (!found || !found->isVisible() || found->size().isEmpty())
        return nullptr;
    return found;
}

void WinEmojiPopover::showNothing()
{
    placed_ = false;
    barrier_->hide();
    surface_->hide();
    // The popover itself may stay visible at full size, so it must let the mouse through while
    // nothing is placed.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void WinEmojiPopover::rebuild()
{
    QWidget *overlay = parentWidget();
    QWidget *anchor = findKeyed(anchorKey_);
    QWidget *composer = findKeyed(composerKey_);
    if (!anchor || !composer) {
        showNothing();
        // The zero timer retries after pending events, when the widgets may have been laid out.
        // retryQueued_ keeps a resize in between from queuing a second timer. With a limit of 4, a
        // first failed layout is followed by at most four retries; the count returns to 0 only
        // when both widgets are found.
        if (retries_ < kMaxRetries && !retryQueued_) {
            ++retries_;
            retryQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                retryQueued_ = false;
                rebuild();
            });
        }
        return;
    }
    retries_ = 0;

    QSize overlaySize = overlay ? overlay->size() : QSize();
    if (overlaySize.isEmpty() && QGuiApplication::primaryScreen())
        overlaySize = QGuiApplication::primaryScreen()->size();
    // Must come before toOverlay() is used, since mapFromGlobal() depends on this widget's own
    // position.
    setGeometry(QRect(QPoint(0, 0), overlaySize));
    const auto toOverlay = [&](QWidget *widget) { return mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))); };
    const QRect anchorRect(toOverlay(anchor), anchor->size());
    frame_ = placeEmojiPopover(anchorRect, overlaySize);

    // The barrier ends at the composer's top edge: a composer at y 600 gives a height of 600, one
    // above the overlay gives 0.
    barrier_->setGeometry(0, 0, overlaySize.width(), std::max(0, toOverlay(composer).y()));
    surface_->setGeometry(frame_.rect());
    // Outside the mask the popover neither paints nor takes presses, which is what leaves the
    // composer usable.
    setMask(QRegion(barrier_->geometry()) + QRegion(surface_->geometry()));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    barrier_->show();
    surface_->show();
    raise();
    placed_ = true;
    // A layout made before the popover is visible takes no focus; showEvent() lays out again and
    // takes it then.
    if (isVisible())
        surface_->setFocus(Qt::PopupFocusReason);
    update();
}

bool WinEmojiPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void WinEmojiPopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void WinEmojiPopover::paintEvent(QPaintEvent *)
{
    if (!placed_)
        return;
    // A soft shadow under the raised surface; it shows where the mask lets it (above the composer).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF body = QRectF(frame_.rect()).adjusted(0, 0, 0, -EmojiPopoverBorder::kArrowHeight).translated(0, 3);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    // Clipping to the outside of the outline keeps the shadow from being painted beneath the
    // surface.
    painter.setClipPath(outside.subtracted(emojiPopoverOutline(QRectF(frame_.rect()))));
    painter.setBrush(QColor(0, 0, 0, 3));
    // The rings overlap, so their faint alpha adds up: all 12 cover the first pixel beyond the
    // body, only the last reaches the twelfth.
    for (int ring = 1; ring <= 12; ++ring) {
        const double radius = EmojiPopoverBorder::kRadius + ring;
        painter.drawRoundedRect(body.adjusted(-ring, -ring, ring, ring), radius, radius);
    }
}

} // namespace orvane

#include "moc_win_emoji_popover.cpp"
