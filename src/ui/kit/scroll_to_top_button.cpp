#include "ui/kit/scroll_to_top_button.h"

#include "ui/theme/ovix_motion.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace orvane {

bool scrollToTopShouldShow(const ScrollControllerState &controller)
{
    // A controller shared by two lists has no one offset to judge by.
    if (controller.positions.size() != 1)
        return false;
    const ScrollPosition &position = controller.positions.front();
    return position.maxExtent > 0 && position.offset > ScrollToTopButton::kShowOffset;
}

ScrollControllerState scrollControllerStateOf(const QAbstractScrollArea *area, bool toLatest)
{
    if (!area)
        return {};
    const QScrollBar *bar = area->verticalScrollBar();
    const double extent = double(bar->maximum()) - bar->minimum();
    const double offset = toLatest ? double(bar->maximum()) - bar->value() : double(bar->value()) - bar->minimum();
    return {{ScrollPosition{offset, extent}}};
}

bool ScrollToTopVisibility::store(const ScrollControllerState &controller)
{
    const bool now = scrollToTopShouldShow(controller);
    if (now == visible_)
        return false;
    visible_ = now;
    return true;
}

bool ScrollToTopVisibility::check(const ScrollControllerState &controller)
{
    if (!store(controller))
        return false;
    if (onVisible_)
        onVisible_(visible_);
    return true;
}

QPainterPath scrollToTopGlyphPath(char16_t glyph, const QRectF &box)
{
    // On a unit square: a bar along the top, an arrow rising to it from the bottom.
    QPainterPath unit;
    unit.moveTo(0.22, 0.18);
    unit.lineTo(0.78, 0.18);
    unit.moveTo(0.5, 0.84);
    unit.lineTo(0.5, 0.36);
    unit.moveTo(0.27, 0.59);
    unit.lineTo(0.5, 0.36);
    unit.lineTo(0.73, 0.59);
    QTransform toBox;
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width(), box.height());
    if (glyph == ScrollToTopGlyph::kToLatest) {
        toBox.translate(0, 1);
        toBox.scale(1, -1);
    }
    return toBox.map(unit);
}

ScrollToTopIconButton::ScrollToTopIconButton(char16_t glyph, QWidget *parent) : QAbstractButton(parent), glyph_(glyph)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
}

void ScrollToTopIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::ButtonText);
    paintTopBarButtonWash(painter, *this);
    const QRectF box(QPointF((width() - kGlyphSide) / 2.0, (height() - kGlyphSide) / 2.0), QSizeF(kGlyphSide, kGlyphSide));
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(scrollToTopGlyphPath(glyph_, box));
}

ScrollToTopButton::ScrollToTopButton(QAbstractScrollArea *area, std::function<void(bool)> onVisible, bool toLatest,
                                     QWidget *parent)
    : QWidget(parent), area_(area), toLatest_(toLatest), visibility_(std::move(onVisible))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    listen();
}

ScrollToTopButton::~ScrollToTopButton()
{
    for (const QMetaObject::Connection &listener : std::as_const(listeners_))
        disconnect(listener);
}

void ScrollToTopButton::listen()
{
    for (const QMetaObject::Connection &listener : std::as_const(listeners_))
        disconnect(listener);
    listeners_.clear();
    if (!area_)
        return;
    // A list's offset from its newest end also moves when rows arrive there, so a change of
    // the range counts as a scroll too.
    QScrollBar *bar = area_->verticalScrollBar();
    listeners_.append(connect(bar, &QScrollBar::valueChanged, this, &ScrollToTopButton::check));
    listeners_.append(connect(bar, &QScrollBar::rangeChanged, this, &ScrollToTopButton::check));
    // A list that goes away leaves nothing to bring back.
    listeners_.append(connect(area_, &QObject::destroyed, this, &ScrollToTopButton::checkAfterFrame));
}

void ScrollToTopButton::setScrollArea(QAbstractScrollArea *area)
{
    if (area == area_)
        return;
    if (animation_)
        animation_->stop();
    area_ = area;
    listen();
    checkAfterFrame();
}

void ScrollToTopButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    checkAfterFrame();
}

void ScrollToTopButton::checkAfterFrame()
{
    // Queued behind the paint of the frame being drawn; the timer dies with this element.
    QTimer::singleShot(0, this, &ScrollToTopButton::check);
}

void ScrollToTopButton::check()
{
    if (!visibility_.store(scrollControllerStateOf(area_, toLatest_)))
        return;
    rebuild();
    // Last: the owner may rebuild its bar, and with it this element, from the callback.
    const std::function<void(bool)> report = visibility_.callback();
    if (report)
        report(visibility_.visible());
}

void ScrollToTopButton::rebuild()
{
    if (visibility_.visible() && !icon_) {
        icon_ = new ScrollToTopIconButton(toLatest_ ? ScrollToTopGlyph::kToLatest : ScrollToTopGlyph::kToTop, this);
        const QString tip = toLatest_ ? QStringLiteral("回到最新") : QStringLiteral("置顶");
        icon_->setObjectName(toLatest_ ? QStringLiteral("scrollToLatest") : QStringLiteral("scrollToTop"));
        icon_->setToolTip(tip);
        icon_->setAccessibleName(tip);
        connect(icon_, &QAbstractButton::clicked, this, &ScrollToTopButton::scrollBack);
        layout()->addWidget(icon_);
        icon_->show();
    } else if (!visibility_.visible() && icon_) {
        // Not deleted at once: the hiding may come from a scroll its own press started.
        icon_->hide();
        icon_->setParent(nullptr);
        icon_->deleteLater();
        icon_ = nullptr;
    }
    updateGeometry();
}

QSize ScrollToTopButton::sizeHint() const
{
    return icon_ ? icon_->sizeHint() : QSize(0, 0);
}

void ScrollToTopButton::scrollBack()
{
    if (!area_)
        return;
    if (animation_)
        animation_->stop();
    const double from = scrollControllerStateOf(area_, toLatest_).positions.front().offset;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(0.0);
    animation->setDuration(kAnimationMillis);
    // Ease-out cubic: fast away from where the reader was, settling at the start.
    animation->setEasingCurve(ovixBezier(0.215, 0.61, 0.355, 1.0));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!area_)
            return;
        // Mapped through the bar's range of the moment, so rows that arrive meanwhile at the
        // newest end are still where the scroll ends.
        QScrollBar *bar = area_->verticalScrollBar();
        const int offset = int(std::lround(value.toDouble()));
        bar->setValue(toLatest_ ? bar->maximum() - offset : bar->minimum() + offset);
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void paintTopBarButtonWash(QPainter &painter, const QAbstractButton &button)
{
    if (!button.isDown() && !button.underMouse())
        return;
    QColor wash = button.palette().color(QPalette::ButtonText);
    wash.setAlphaF(button.isDown() ? 0.12f : 0.06f);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawEllipse(QRectF(button.rect()));
    painter.restore();
}

} // namespace orvane

#include "moc_scroll_to_top_button.cpp"
