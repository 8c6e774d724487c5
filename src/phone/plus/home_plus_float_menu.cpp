/*
 * Shows the floating menu as a layer on a page stack and turns the layer's result back into a row
 * index. A row click, a press beside the panel and Esc all end in answer(), which removes the
 * layer's route with the index or an empty QVariant; floatAnswer() decodes that for the awaiting
 * caller. Painting, hit testing and row positions share one geometry_, which place() recomputes on
 * construction, resize, show and inset changes.
 */
#include "phone/plus/home_plus_float_menu.h"

#include "ui/nav/page_stack.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

constexpr int kIconLeft = 16;
constexpr int kIconSide = 24;
constexpr int kShadowSteps = 8; // the panel's elevation, one faint ring per pixel

// Row 0 is a real answer, so the test is on the variant and the conversion flag, not on the
// number: QVariant(0) gives 0, QVariant() gives none.
QCoro::Task<std::optional<int>> floatAnswer(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    bool ok = false;
    const int index = result.toInt(&ok);
    if (!result.isValid() || !ok)
        co_return std::nullopt;
    co_return index;
}

} // namespace

HomePlusFloatRowButton::HomePlusFloatRowButton(const OvixTheme &theme, const HomePlusFloatRow &row, QWidget *parent)
    : QAbstractButton(parent), label_(row.label), font_(theme.font(OvixTextRole::bodyLarge))
{
    setObjectName(row.key);
    setAccessibleName(row.label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(HomePlusFloatGeometry::kPanelWidth), int(HomePlusFloatGeometry::kRowHeight));
    if (row.icon) {
        if (QWidget *icon = row.icon()) {
            icon->setParent(this);
            // Presses pass through the icon to the button, whatever the icon's widget would do
            // with them.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The top is (52 - 24) / 2 = 14, and the icon spans x 16 to 40, clear of the text that
            // starts at 52.
            icon->setGeometry(kIconLeft, (height() - kIconSide) / 2, kIconSide, kIconSide);
        }
    }
}

void HomePlusFloatRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown()) {
        painter.fillRect(rect(), QColor(255, 255, 255, 24));
    }
    painter.setFont(font_);
    painter.setPen(Qt::white);
    // Of the 280 by 52 row this leaves a text box 216 wide and 48 high.
    const QRect text = rect().adjusted(int(HomePlusFloatGeometry::kSeparatorLeft), 2,
                                       -int(HomePlusFloatGeometry::kSeparatorRight), -2);
    // Two lines at most: the row's height clips a third.
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, label_);
}

HomePlusFloatLayer::HomePlusFloatLayer(const OvixTheme &theme, const QList<HomePlusFloatRow> &rows, QWidget *anchor,
                                       QWidget *parent)
    : QWidget(parent), anchor_(anchor)
{
    setObjectName(QStringLiteral("homePlusFloatMenu"));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < rows.size(); ++i) {
        auto *row = new HomePlusFloatRowButton(theme, rows.at(i), this);
        // The index is captured by value: a row's place in the list is the answer it gives.
        connect(row, &QAbstractButton::clicked, this, [this, i] { answer(i); });
        rows_.append(row);
    }
    // A provisional layout: without a parent the layer is its own window, so anchorPoint() finds
    // no anchor yet. showEvent() lays it out again.
    place();
}

void HomePlusFloatLayer::setInsets(double top, double bottom)
{
    topInset_ = top;
    bottomInset_ = bottom;
    place();
}

std::optional<QPointF> HomePlusFloatLayer::anchorPoint() const
{
    QWidget *anchor = anchor_.data();
    // A button that is not on screen, has no size or sits in another window cannot be measured.
    if (!anchor || !anchor->isVisible() || anchor->width() <= 0 || anchor->height() <= 0
        || anchor->window() != window())
        return std::nullopt;
    // mapTo() and mapFrom() need an ancestor, so the point travels through the window both widgets
    // share. A 40 by 40 button starts from (20, 40) in its own coordinates.
    const QPointF bottomCentre(anchor->width() / 2.0, anchor->height());
    return QPointF(mapFrom(window(), anchor->mapTo(window(), bottomCentre)));
}

void HomePlusFloatLayer::place()
{
    geometry_ = homePlusFloatGeometry(size(), topInset_, bottomInset_, anchorPoint(), int(rows_.size()));
    // Row i starts i * 52 below the panel's top, so the third row is 104 down. The buttons sit on
    // whole pixels, the sum being truncated.
    for (int i = 0; i < rows_.size(); ++i)
        rows_.at(i)->move(int(geometry_.panel.left()), int(geometry_.panel.top() + i * HomePlusFloatGeometry::kRowHeight));
    update();
}

void HomePlusFloatLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HomePlusFloatLayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the layer is in its final window and the anchor can be measured. Taking the focus is
    // what brings Esc to keyPressEvent().
    place();
    setFocus(Qt::PopupFocusReason);
}

void HomePlusFloatLayer::paintEvent(QPaintEvent *)
{
    using G = HomePlusFloatGeometry;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The barrier: nearly clear, yet it takes every tap beside the panel.
    painter.fillRect(rect(), QColor(0, 0, 0, 1));

    painter.setPen(Qt::NoPen);
    // The rings overlap, so the faint alpha adds up towards the panel. The outermost, i = 8,
    // reaches 4 pixels out at each side and 6 below, while its top lies 2 inside the panel, which
    // makes the shadow fall downwards.
    for (int i = kShadowSteps; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 6));
        painter.drawRoundedRect(geometry_.panel.adjusted(-i / 2.0, i / 4.0, i / 2.0, i * 0.75), G::kRadius + i / 2.0,
                                G::kRadius + i / 2.0);
    }
    painter.setBrush(kPanelColour);
    painter.drawRoundedRect(geometry_.panel, G::kRadius, G::kRadius);
    QPainterPath arrow;
    // The base reaches half a pixel into the panel so that antialiasing leaves no seam between the
    // two.
    arrow.moveTo(geometry_.arrow.left(), geometry_.arrow.bottom() + 0.5);
    arrow.lineTo(geometry_.arrow.center().x(), geometry_.arrow.top());
    arrow.lineTo(geometry_.arrow.right(), geometry_.arrow.bottom() + 0.5);
    arrow.closeSubpath();
    painter.drawPath(arrow);

    QColor line(Qt::white);
    line.setAlphaF(0.2);
    painter.setPen(QPen(line, 0.5));
    // Starting at 1 puts lines only between rows: three rows get two, at 52 and 104 below the
    // panel's top.
    for (int i = 1; i < rows_.size(); ++i) {
        const double y = geometry_.panel.top() + i * G::kRowHeight;
        painter.drawLine(QPointF(geometry_.panel.left() + G::kSeparatorLeft, y),
                         QPointF(geometry_.panel.right() - G::kSeparatorRight, y));
    }
}

void HomePlusFloatLayer::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // The arrow is tested by its box, so the corners beside the triangle also keep the menu open.
    if (geometry_.panel.contains(at) || geometry_.arrow.contains(at))
        return;
    answer(std::nullopt);
}

void HomePlusFloatLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        answer(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomePlusFloatLayer::answer(std::optional<int> index)
{
    // Only the first answer counts; a click arriving after Esc, for instance, changes nothing.
    if (answered_)
        return;
    answered_ = true;
    PageRoute *route = PageRoute::of(this);
    // The layer removes its own route by name rather than popping whatever is on top.
    if (route && route->page() == this && route->stack())
        route->stack()->remove(route, index ? QVariant(*index) : QVariant());
}

QCoro::Task<std::optional<int>> showHomePlusFloatRows(QWidget *anchor, QWidget *host, OvixTheme theme,
                                                      QList<HomePlusFloatRow> rows)
{
    PageStack *stack = host ? PageStack::of(host) : nullptr;
    // With no stack, a finished task with an empty result takes the same path as a dismissal, and
    // no layer is created.
    if (!stack)
        return floatAnswer([]() -> QCoro::Task<QVariant> { co_return QVariant(); }());
    auto *layer = new HomePlusFloatLayer(theme, rows, anchor);
    return floatAnswer(stack->push(layer, {QStringLiteral("homePlusMenu"), RouteKind::Popup}));
}

} // namespace orvane
