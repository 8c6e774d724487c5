/*
 * Turns a drag past the top of a list into one run of a refresh, with a spinner over the list.
 * OvixRefreshPhysics reads the overshoot from the viewport's scroll events and signals pulled and
 * released; OvixPullRefresh passes both to its state, which calls runRefresh() when an armed pull
 * is let go. After each change follow() works out the geometry from that state and places the
 * indicator again.
 */
#include "ui/kit/ovix_pull_refresh.h"

#include "ui/kit/refresh_key.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollEvent>
#include <QScrollerProperties>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace orvane {

// The object becomes a direct child of the area, which is how ovixRefreshScrollPhysics() finds it
// on a second call.
OvixRefreshPhysics::OvixRefreshPhysics(QAbstractScrollArea *area)
    : QObject(area), viewport_(area->viewport())
{
    setObjectName(QStringLiteral("ovixRefreshPhysics"));
    QScroller::grabGesture(viewport_, QScroller::TouchGesture);
    QScroller::grabGesture(viewport_, QScroller::LeftMouseButtonGesture);
    scroller_ = QScroller::scroller(viewport_);
    QScrollerProperties properties = scroller_->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // The scroller overshoots vertically even over content shorter than the view, so that such
    // a list can be pulled too; the overshoot is only measured here, never shown (see below).
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    // scrollerProperties() answers a copy, so the changed policies count only once they are set
    // back.
    scroller_->setScrollerProperties(properties);
    connect(scroller_, &QScroller::stateChanged, this, &OvixRefreshPhysics::onState);
    viewport_->installEventFilter(this);
}

// Takes the pull out of each scroll event and hides the overshoot from the list. While dragging,
// an overshoot of -30 is a pull of 30; one of +30, past the bottom, is 0, as is any overshoot once
// the drag is over.
bool OvixRefreshPhysics::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport_ || event->type() != QEvent::Scroll || forwarding_)
        return false;
    const auto *scroll = static_cast<QScrollEvent *>(event);
    // Past the top the overshoot runs negative: that much is the pull.
    const double pull = state_ == QScroller::Dragging ? std::max(0.0, -scroll->overshootDistance().y()) : 0.0;
    if (pull != pull_) {
        pull_ = pull;
        Q_EMIT pulled(pull);
    }
    if (scroll->overshootDistance().isNull())
        return false;
    // The list itself stays clamped: it gets the position without the overshoot.
    QScrollEvent clamped(scroll->contentPos(), QPointF(0, 0), scroll->scrollState());
    // The clamped copy passes through this same filter. Without the flag it would be read as a
    // scroll without overshoot and report a pull of 0 straight after the real one.
    forwarding_ = true;
    QCoreApplication::sendEvent(viewport_, &clamped);
    forwarding_ = false;
    // Swallows the original event, so that the list sees only the clamped copy.
    return true;
}

// Only leaving the Dragging state counts as a release, whether the scroller then goes on scrolling
// or stops. With pull_ cleared here, the scroll events that follow the drag find no change and
// don't report a pull of 0 on top of the release.
void OvixRefreshPhysics::onState(QScroller::State state)
{
    const bool wasDragging = state_ == QScroller::Dragging;
    state_ = state;
    if (!wasDragging || state == QScroller::Dragging)
        return;
    // Letting go ends the pull as well: the release says both.
    pull_ = 0;
    Q_EMIT released();
}

OvixRefreshPhysics *ovixRefreshScrollPhysics(QAbstractScrollArea *area)
{
    if (!area)
        return nullptr;
    // An empty name matches a child of any name, so the type alone decides.
    if (auto *existing = area->findChild<OvixRefreshPhysics *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OvixRefreshPhysics(area);
}

PullIndicatorGeometry pullIndicatorGeometry(double width, const PullRefreshState &state, double stroke, double turn)
{
    using G = PullIndicatorGeometry;
    G g;
    g.stroke = stroke;
    const double progress = state.progress();
    g.visible = state.refreshing() || progress > 0;
    // At full progress this equals kRestTop, so the disc doesn't jump when the refresh starts.
    // Halfway it is -40 + 0.5 * 56 = -12, with 28 of its 40 pixels below the top edge.
    const double top = state.refreshing() ? G::kRestTop : -G::kSide + progress * (G::kSide + G::kRestTop);
    g.disc = QRectF((width - G::kSide) / 2, top, G::kSide, G::kSide);
    g.ring = g.disc.adjusted(G::kRingInset, G::kRingInset, -G::kRingInset, -G::kRingInset);
    if (state.refreshing()) {
        // The arc starts at twelve o'clock and turns clockwise: a quarter turn puts its start at 0
        // degrees, three o'clock. Its length stays at the 270 degrees a full pull reaches.
        g.startAngle = 90 - turn * 360;
        g.sweep = -270;
    } else {
        g.startAngle = 90;
        g.sweep = -270 * progress;
    }
    return g;
}

// The disc with the arc, placed over the list by its owner.
class OvixPullRefresh::Indicator final : public QWidget
{
public:
    Indicator(const SkinPalette &palette, QWidget *parent)
        : QWidget(parent), disc_(palette.surface), arc_(palette.accent), shadow_(palette.divider)
    {
        // Clicks and drags on the disc go through to the list below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void place(const PullIndicatorGeometry &geometry)
    {
        geometry_ = geometry;
        setGeometry(geometry.disc.toAlignedRect());
        setVisible(geometry.visible);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The widget covers the disc's whole pixels; the disc keeps its fractional place in it.
        const QPointF origin = QPointF(geometry_.disc.toAlignedRect().topLeft());
        // A disc at x 180.5 gets a widget from 180 to 221, 41 pixels wide, and is drawn 0.5 from
        // its left edge.
        const QRectF disc = geometry_.disc.translated(-origin);
        painter.setPen(QPen(shadow_, 1));
        painter.setBrush(disc_);
        // Moving in by half the pen's width keeps the outline inside the disc.
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        if (geometry_.sweep == 0)
            return;
        QPen pen(arc_, geometry_.stroke);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = geometry_.ring.translated(-origin);
        // QPainter takes sixteenths of a degree: a sweep of -270 becomes -4320.
        painter.drawArc(ring, int(geometry_.startAngle * 16), int(geometry_.sweep * 16));
    }

private:
    QColor disc_;
    QColor arc_;
    QColor shadow_;
    PullIndicatorGeometry geometry_;
};

OvixPullRefresh::OvixPullRefresh(const QString &key, QAbstractScrollArea *list, double strokeWidth,
                                 Refresh onRefresh, const SkinPalette &palette, QWidget *parent)
    : QWidget(parent), list_(list), stroke_(strokeWidth), onRefresh_(std::move(onRefresh)),
      state_([this] { runRefresh(); })
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout makes the list a child of this widget. The indicator is created after it and so
    // stacks above it.
    column->addWidget(list);
    physics_ = ovixRefreshScrollPhysics(list);
    indicator_ = new Indicator(palette, this);
    indicator_->setObjectName(key + QStringLiteral("Indicator"));
    indicator_->hide();
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(kSpinMillis);
    // Turns until runRefresh() stops it.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { follow(); });
    connect(physics_, &OvixRefreshPhysics::pulled, this, [this](double distance) {
        state_.pull(distance);
        follow();
    });
    connect(physics_, &OvixRefreshPhysics::released, this, [this] {
        state_.release();
        follow();
    });
}

// Called by the state from within release(), when it is already refreshing. The task it returns is
// dropped there; a QCoro coroutine starts at once and runs on without it. With no refresh set, it
// finishes before release() returns.
QCoro::Task<void> OvixPullRefresh::runRefresh()
{
    QPointer<OvixPullRefresh> self(this);
    // The refresh is held by this frame while it runs, whatever happens to the area.
    const Refresh refresh = onRefresh_;
    if (motionPlays_ && motionPlays_())
        spin_->start();
    // Shows the indicator at rest before waiting; without motion the spinner isn't started, and
    // this is what puts the arc there.
    follow();
    if (refresh) {
        try {
            co_await refresh();
        } catch (...) {
            // The refresh reports its own failures; the spinner only has to stop.
        }
    }
    // The area may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    spin_->stop();
    state_.finish();
    follow();
}

PullIndicatorGeometry OvixPullRefresh::indicatorGeometry() const
{
    // A stopped animation keeps its last value, so the value counts only while it runs.
    const double turn = spin_->state() == QAbstractAnimation::Running ? spin_->currentValue().toDouble() : 0.0;
    return pullIndicatorGeometry(width(), state_, stroke_, turn);
}

// Takes the same pull and release steps as a drag, so the refresh starts and ends by the same
// path.
void OvixPullRefresh::refreshNow()
{
    if (state_.refreshing())
        return;
    state_.pull(PullRefreshState::kArmDistance);
    state_.release();
    follow();
}

void OvixPullRefresh::refreshOnKey(QWidget *page)
{
    // The page may outlive this area, so the key handler holds only a guarded pointer.
    addRefreshKey(page, [self = QPointer<OvixPullRefresh>(this)] {
        if (self)
            self->refreshNow();
    });
}

void OvixPullRefresh::follow()
{
    indicator_->place(indicatorGeometry());
    indicator_->raise();
}

void OvixPullRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The disc is centred by width, so a new width moves it.
    follow();
}

} // namespace orvane

#include "moc_ovix_pull_refresh.cpp"
