/*
 * Shows a short message at the bottom of a page, one at a time per host. showOvixToast() finds the
 * host, removes the toast there and creates a new one as the host's child. The toast then runs
 * itself: it slides in, waits for its timer, slides out and deletes itself. leaving_ is set once
 * and not cleared, and from then on it can't be held or dismissed again.
 */
#include "ui/kit/ovix_toast.h"

#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_theme.h"
#include "core/base/time_source.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvane {

namespace {

// The object name by which showOvixToast() finds the toast a host already shows.
const char *const kToastKey = "ovix-toast";

// The nearest page: a scaffold above the widget, else its window.
QWidget *toastHost(QWidget *from)
{
    // The search begins with the widget itself, which must not be null.
    for (QWidget *widget = from; widget; widget = widget->parentWidget()) {
        if (dynamic_cast<OvixScaffold *>(widget))
            return widget;
    }
    return from->window();
}

// Above the page's bottom bar, if it has one.
int toastFloor(const QWidget *host)
{
    if (const auto *page = dynamic_cast<const OvixScaffold *>(host))
        return page->floatingBottom();
    return host->height();
}

} // namespace

OvixToast::OvixToast(const OvixTheme &theme, const QString &text, TimerSource &timers, OvixMotionGate motionPlays, QWidget *host)
    : QWidget(host), text_(text), font_(theme.font(OvixTextRole::bodyMedium)),
      // The inverse of the page: dark on snow, light on dark.
      background_(theme.colours().textPrimary), foreground_(theme.colours().pageBg), motionPlays_(std::move(motionPlays)),
      timer_(timers.createTimer([this] { dismiss(); })), slide_(new QVariantAnimation(this))
{
    setObjectName(QString::fromLatin1(kToastKey));
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &y) { move(x(), y.toInt()); });
    // This also fires after the slide in, where leaving_ is still false and the toast stays. A
    // stop() before the end doesn't emit it.
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (leaving_)
            removeNow();
    });
    host->installEventFilter(this);
    const QRect rest = restingGeometry();
    setGeometry(rest);
    show();
    raise();
    if (motionPlays_()) {
        // Starts just below the host's bottom edge and slides up to its resting place.
        move(rest.x(), host->height());
        slideTo(rest.y(), kInMillis, OvixCurves::emphasizedDecelerate());
    }
    // The time runs from creation, so the 280 ms slide in is part of the two seconds.
    timer_->start(std::chrono::milliseconds(kShownMillis));
}

// Defined here because unique_ptr needs the complete Timer type to delete it.
OvixToast::~OvixToast() = default;

void OvixToast::holdFor(std::chrono::milliseconds shown)
{
    if (!leaving_)
        timer_->start(shown);
}

QRect OvixToast::restingGeometry() const
{
    const QWidget *host = parentWidget();
    const int width = std::max(0, host->width() - 2 * kSideMargin);
    // The tall box leaves room for wrapped lines. On a host 375 wide the toast is 345 and its text
    // 313 wide; text 20 high makes it 48 high, so its top is 58 above the floor. The lower limits
    // keep sizes valid on a very narrow host.
    const QRect textBox = QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(1, width - 2 * kPaddingX), 10000),
                                                           Qt::TextWordWrap, text_);
    const int height = textBox.height() + 2 * kPaddingY;
    return {kSideMargin, toastFloor(host) - kBottomMargin - height, width, height};
}

void OvixToast::dismiss()
{
    if (leaving_)
        return;
    // Set before the slide, so that its end removes the toast and a resize of the host no longer
    // puts it back.
    leaving_ = true;
    timer_->stop();
    if (!motionPlays_()) {
        removeNow();
        return;
    }
    slideTo(parentWidget()->height(), kOutMillis, OvixCurves::emphasizedAccelerate());
}

void OvixToast::removeNow()
{
    leaving_ = true;
    timer_->stop();
    slide_->stop();
    // Deletion waits for the event loop; without its name the toast can't be found and removed a
    // second time meanwhile.
    setObjectName(QString());
    hide();
    // This can run inside the toast's own timer or animation callback, so it must not be deleted
    // on the spot.
    deleteLater();
}

void OvixToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, background_);
    painter.setPen(foreground_);
    painter.setFont(font_);
    // The same padding and wrapping as in restingGeometry(), so the text fits the height measured
    // there.
    painter.drawText(rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY), Qt::TextWordWrap | Qt::AlignVCenter, text_);
}

bool OvixToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !leaving_) {
        // A slide in progress aims at the old resting place, so it is dropped and the toast goes
        // straight to the new one.
        slide_->stop();
        setGeometry(restingGeometry());
    }
    return false;
}

void OvixToast::slideTo(int y, int millis, const QEasingCurve &curve)
{
    slide_->stop();
    // Starting from the present position lets a toast dismissed while sliding in turn back without
    // a jump.
    slide_->setStartValue(this->y());
    slide_->setEndValue(y);
    slide_->setDuration(millis);
    slide_->setEasingCurve(curve);
    slide_->start();
}

QPointer<OvixToast> showOvixToast(QWidget *from, const QString &text, const OvixTheme &theme, TimerSource &timers,
                                  OvixMotionGate motionPlays)
{
    QWidget *host = toastHost(from);
    // Only direct children are searched, so a toast on a page nested in this host is left alone.
    for (QWidget *child : host->findChildren<QWidget *>(QString::fromLatin1(kToastKey), Qt::FindDirectChildrenOnly)) {
        if (auto *shown = dynamic_cast<OvixToast *>(child))
            shown->removeNow();
    }
    return new OvixToast(theme, text, timers, std::move(motionPlays), host);
}

QPointer<OvixToast> showOvixToast(QWidget *from, const QString &text, const OvixTheme &theme)
{
    return showOvixToast(from, text, theme, systemTimers());
}

} // namespace orvane
