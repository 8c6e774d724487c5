/*
 * Implements a push button that paints itself, is disabled while it has no action and swallows
 * input while busy. The setters for action, busy flag and look store their value and then run
 * applyState, which derives the enabled state, the indicator and the press motion from what is
 * stored. Sizes and colours come from the shared style functions, so layout and painting work from
 * the same look. A click reaches the action only while takesInput holds.
 */
#include "ui/kit/ovix_button.h"

#include "ui/kit/ovix_loading.h"
#include "ui/kit/ovix_pressable.h"
#include "ui/theme/ovix_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Hover, focus and paint events are left out on purpose of the list: a busy button still has to
// track and draw itself.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// The icon in one colour, the button's foreground.
QPixmap tintedIcon(const QIcon &icon, const QColor &colour, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(OvixButton::kIconSize, OvixButton::kIconSize), ratio);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of the pixels already there and replaces their colour, so the
    // icon's shape survives and its own colours do not.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace

// Only the address of the theme's palette is kept, so that palette must outlive the button. The
// font is copied.
OvixButton::OvixButton(const OvixTheme &theme, const QString &label, OvixButtonLook look, OvixMotionGate motionPlays, QWidget *parent)
    : QAbstractButton(parent), palette_(&theme.colours()), font_(theme.font(OvixTextRole::labelLarge)), look_(look),
      busyIndicator_(new OvixLoading(theme.colours(), OvixLoadingSize::small, this)),
      pressable_(new OvixPressable(this, motionPlays))
{
    setText(label);
    setAccessibleName(label);
    setFont(font_);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    busyIndicator_->setSideOverride(kBusySide);
    busyIndicator_->setMotionGate(std::move(motionPlays));
    busyIndicator_->hide();
    // The check is made at the time of the click: a busy button stays enabled, so a click() from
    // code still emits the signal, and without an action there would be an empty function to call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (takesInput())
            action_();
    });
    setLook(look);
    applyState();
}

OvixButton::~OvixButton() = default;

void OvixButton::setAction(std::function<void()> action)
{
    action_ = std::move(action);
    applyState();
}

void OvixButton::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    // The release that would end a press is swallowed once the button is busy, so the pressed
    // state is cleared here or it would stick.
    if (busy)
        setDown(false);
    applyState();
}

void OvixButton::setLook(const OvixButtonLook &look)
{
    look_ = look;
    const int height = ovixButtonMetrics(look.size).height;
    setFixedHeight(height);
    setSizePolicy(look.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Expand wins over a fixed width. The other branch also lifts the limits that an earlier look
    // with a fixed width left behind.
    if (look.width && !look.expand) {
        setFixedWidth(*look.width);
    } else {
        setMinimumWidth(height);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    updateGeometry();
    applyState();
}

OvixButtonColours OvixButton::colours() const
{
    // A busy button keeps its enabled colours even without an action.
    return ovixButtonColours(*palette_, look_, hasAction() || busy_);
}

double OvixButton::cornerRadius() const
{
    // The look's radius is not limited by the style function, so it is capped here at half the
    // height: a radius of 30 on a 48-pixel button becomes 24.
    return std::min(ovixButtonRadius(look_, height()), height() / 2.0);
}

QSize OvixButton::sizeHint() const
{
    const QSizeF extent = ovixButtonExtent(look_, contentSize());
    // The width is rounded up so that a fraction of a pixel cannot cause the label to be elided:
    // 61.3 of content in a medium button gives 61.3 + 48 = 109.3, hence 110.
    return {int(std::ceil(extent.width())), int(extent.height())};
}

QSize OvixButton::minimumSizeHint() const
{
    const int height = ovixButtonMetrics(look_.size).height;
    return {look_.width.value_or(height), height};
}

bool OvixButton::event(QEvent *event)
{
    // A busy button is still enabled, so Qt would deliver input to it as usual. Accepting the
    // event also keeps it from passing on to the parent widget.
    if (busy_ && isInput(event->type())) {
        event->accept();
        return true;
    }
    return QAbstractButton::event(event);
}

void OvixButton::paintEvent(QPaintEvent *)
{
    const OvixButtonColours c = colours();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const double radius = cornerRadius();
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, c.background);

    // The order of the tests sets the priority: disabled, pressed, focused, hovered. Busy counts
    // as disabled here, so no hover or press tint shows. The focus tint also needs the window's
    // keyboard flag, so focus gained by a mouse click alone does not bring it up.
    OvixInteraction state = OvixInteraction::idle;
    if (!takesInput())
        state = OvixInteraction::disabled;
    else if (isDown())
        state = OvixInteraction::pressed;
    else if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        state = OvixInteraction::focused;
    else if (underMouse())
        state = OvixInteraction::hovered;
    painter.fillPath(shape, ovixStateLayer(c.overlayBase, state));

    if (c.outline) {
        // A one-pixel pen is centred on its path. Moving the path in by half a pixel keeps the
        // whole line inside the widget, and the radius shrinks by the same half to stay parallel
        // to the edge.
        const QRectF line = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(*c.outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(line, std::max(0.0, radius - 0.5), std::max(0.0, radius - 0.5));
    }
    // Busy: the content keeps its place but is not drawn; the indicator stands over it.
    if (busy_)
        return;

    const int padding = ovixButtonMetrics(look_.size).horizontalPadding;
    const QRectF inner = box.adjusted(padding, 0, -padding, 0);
    const QSizeF content = contentSize();
    // Content wider than the padded area is cut to it and starts at its left edge; the label is
    // then elided. A medium button 120 wide has 72 inside, so 61 of content starts at 60 - 30.5 =
    // 29.5.
    const double width = std::min(content.width(), inner.width());
    double x = inner.center().x() - width / 2;
    painter.setPen(c.foreground);
    painter.setFont(font_);
    if (!icon().isNull()) {
        const QRectF iconBox(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
        painter.drawPixmap(iconBox.topLeft(), tintedIcon(icon(), c.foreground, devicePixelRatioF()));
        x += kIconSize + kIconGap;
    }
    const QRectF labelBox(x, box.top(), inner.right() - x, box.height());
    const QString shown = QFontMetricsF(font_).elidedText(text(), Qt::ElideRight, labelBox.width());
    painter.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void OvixButton::resizeEvent(QResizeEvent *)
{
    QRect indicator(0, 0, kBusySide, kBusySide);
    indicator.moveCenter(rect().center());
    busyIndicator_->setGeometry(indicator);
}

void OvixButton::applyState()
{
    // Busy keeps the widget enabled even without an action, which matches the condition colours()
    // uses.
    setEnabled(hasAction() || busy_);
    busyIndicator_->setMono(true, colours().foreground);
    busyIndicator_->setVisible(busy_);
    busyIndicator_->setAccessibleName(QStringLiteral("加载中"));
    pressable_->setEnabled(takesInput());
    update();
}

QSizeF OvixButton::contentSize() const
{
    const QFontMetricsF metrics(font_);
    double width = metrics.horizontalAdvance(text());
    if (!icon().isNull())
        width += kIconSize + kIconGap;
    return {width, metrics.height()};
}

} // namespace orvane
