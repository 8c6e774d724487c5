#include "ui/kit/twin_shower.h"

#include "ui/nav/page_stack.h"
#include "ui/prefs/dialog_motion_store.h"
#include "core/async/one_shot.h"
#include "core/async/signal_once.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <memory>

namespace orvane {
namespace {

// The elevation shadow under the card: a few widening, fading rings below it.
void paintTwinShowerShadow(QPainter &painter, const QRectF &card, const TwinShowerRadii &radii, bool dark, double opacity)
{
    const int elevation = dark ? 6 : 2;
    QColor colour(Qt::black);
    const double alpha = (dark ? 0.45 : 0.12) * opacity;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int rings = elevation * 2;
    for (int i = rings; i >= 1; --i) {
        colour.setAlphaF(float(alpha / rings));
        const double grow = i * 0.75;
        const TwinShowerRadii r{radii.topLeft + grow, radii.topRight + grow, radii.bottomRight + grow, radii.bottomLeft + grow};
        painter.setBrush(colour);
        painter.drawPath(twinShowerShape(card.adjusted(-grow, -grow + elevation / 2.0, grow, grow + elevation / 2.0), r));
    }
    painter.restore();
}

} // namespace

TwinShowerRoute::TwinShowerRoute(QWidget *window, OvixTheme theme, TwinShowerOptions options, bool motion)
    : QWidget(window), theme_(std::move(theme)), options_(options), motion_(motion),
      docked_(twinShowerDocks(window->width()))
{
    setObjectName(QStringLiteral("twinShowerBarrier"));
    // The barrier's label as modal barriers name it.
    setAccessibleName(QStringLiteral("关闭"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
}

TwinShowerRoute::~TwinShowerRoute() = default;

void TwinShowerRoute::setCard(TwinShowerCard *card)
{
    card_ = card;
    card_->setParent(this);
    placeCard();
    show();
    raise();
    card_->show();
    setFocus(Qt::OtherFocusReason);
    if (motion_)
        startEnter();
}

bool TwinShowerRoute::animating() const
{
    return enter_ && enter_->state() == QAbstractAnimation::Running;
}

void TwinShowerRoute::startEnter()
{
    // The card does not change while it rises, so one picture of it is drawn moving and the
    // card itself appears when the motion ends.
    // Scroll regions decide on their bars when they are resized, which for a card laid out
    // before it was shown has not happened yet: let them do it now, before the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QAbstractScrollArea *area : card_->findChildren<QAbstractScrollArea *>()) {
        QResizeEvent resize(area->size(), area->size());
        QCoreApplication::sendEvent(area, &resize);
    }
    enterPicture_ = card_->grab();
    card_->hide();
    enter_ = new QVariantAnimation(this);
    enter_->setObjectName(QStringLiteral("twinShowerEnter"));
    enter_->setStartValue(0.0);
    enter_->setEndValue(1.0);
    enter_->setDuration(TwinShowerMetrics::kOpenMillis);
    // Linear here: each frame eases the value itself.
    connect(enter_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setEnterValue(value.toDouble()); });
    connect(enter_, &QVariantAnimation::finished, this, [this] {
        enterPicture_ = QPixmap();
        setEnterValue(1);
        card_->show();
        setFocus(Qt::OtherFocusReason);
    });
    setEnterValue(0);
    enter_->start(QAbstractAnimation::DeleteWhenStopped);
}

void TwinShowerRoute::setEnterValue(double value)
{
    enterValue_ = value;
    update();
}

void TwinShowerRoute::placeCard()
{
    if (!card_)
        return;
    const double width = twinShowerCardWidth(this->width(), docked_);
    const QRectF rest = twinShowerCardRect(QSizeF(size()), docked_, card_->naturalHeight(int(width)));
    card_->setGeometry(rest.toAlignedRect());
    // Children placed now rather than on the next pass, so the card is whole when first drawn.
    if (QLayout *layout = card_->layout())
        layout->activate();
}

void TwinShowerRoute::pop(QVariant result)
{
    if (closed_)
        return;
    closed_ = true;
    // No closing motion: the sheet and its barrier go at once.
    if (enter_)
        enter_->stop();
    enterPicture_ = QPixmap();
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    Q_EMIT closed(result);
    deleteLater();
}

bool TwinShowerRoute::maybePop()
{
    if (!options_.backCloses)
        return false;
    pop();
    return true;
}

void TwinShowerRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double t = twinShowerEnterFrame(enterValue_, docked_, QSizeF()).t;
    QColor barrier = twinShowerBarrierColor(theme_.brightness());
    barrier.setAlphaF(float(barrier.alphaF() * t));
    painter.fillRect(rect(), barrier);
    if (!card_)
        return;
    if (!enterPicture_.isNull()) {
        const QRectF rest(card_->geometry());
        const TwinShowerEnterFrame frame = twinShowerEnterFrame(enterValue_, docked_, rest.size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.translate(rest.topLeft());
        painter.setTransform(frame.transform(), true);
        painter.setOpacity(frame.opacity);
        paintTwinShowerShadow(painter, QRectF(QPointF(0, 0), rest.size()), card_->radii(), theme_.isDark(), 1);
        painter.drawPixmap(QPointF(0, 0), enterPicture_);
        return;
    }
    paintTwinShowerShadow(painter, QRectF(card_->geometry()), card_->radii(), theme_.isDark(), 1);
}

void TwinShowerRoute::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (options_.barrierDismissible && card_ && !card_->geometry().contains(event->position().toPoint()))
        pop();
}

void TwinShowerRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        maybePop();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TwinShowerRoute::eventFilter(QObject *watched, QEvent *event)
{
    // The placement stays as opened; only the size follows the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeCard();
    }
    return QWidget::eventFilter(watched, event);
}

TwinShowerRoute *TwinShower::open(QWidget *anchor, const OvixTheme &theme, const Builder &builder,
                                  const TwinShowerOptions &options)
{
    QWidget *window = anchor->window();
    const bool motion = options.motion.value_or(dialogMotionPlays(anchor));
    auto *route = new TwinShowerRoute(window, theme, options, motion);
    TwinShowerSpec spec = builder(*route);
    auto *card = new TwinShowerCard(theme, std::move(spec), route->docked(), route);
    if (card->closeButton())
        QObject::connect(card->closeButton(), &QAbstractButton::clicked, route, [route] { route->maybePop(); });
    route->setCard(card);
    // A popup route of the window's stack, so that the stack's observers see it come and go.
    if (PageStack *stack = PageStack::of(anchor)) {
        PageRoute *entry = stack->open(route, {QStringLiteral("sheet"), RouteKind::Popup});
        QPointer<PageStack> owner(stack);
        QObject::connect(route, &TwinShowerRoute::closed, entry, [owner, entry](const QVariant &result) {
            if (owner)
                owner->remove(entry, result);
        });
    }
    return route;
}

QCoro::Task<QVariant> TwinShower::show(QWidget *anchor, OvixTheme theme, Builder builder, TwinShowerOptions options)
{
    TwinShowerRoute *route = open(anchor, theme, builder, options);
    auto result = std::make_shared<QVariant>();
    QObject::connect(route, &TwinShowerRoute::closed, route, [result](const QVariant &value) { *result = value; });
    try {
        co_await signalOnce(route, &TwinShowerRoute::closed, QCoreApplication::instance());
    } catch (const AbandonedError &) {
        // The window went away with the sheet open.
        co_return QVariant();
    }
    co_return *result;
}

bool TwinShower::popNearest(QWidget *inside, QVariant result)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<TwinShowerRoute *>(w)) {
            route->pop(std::move(result));
            return true;
        }
    }
    return false;
}

} // namespace orvane

#include "moc_twin_shower.cpp"
