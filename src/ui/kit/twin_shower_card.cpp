/*
 * Builds and paints the card of a sheet: an optional header, a body that scrolls when short of
 * room, and an optional bar of actions, stacked in one column. The size comes from outside:
 * naturalHeight measures the parts at a given width, the caller sets the geometry, and the column
 * then gives the body what the other parts leave. Each resize also fits the outline over the whole
 * card and hands the actions bar the card's rounded shape, which the bar needs to clip its own
 * fill.
 */
#include "ui/kit/twin_shower_card.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The card's one-pixel outline, painted above the header, body and actions.
class TwinShowerOutline : public QWidget
{
public:
    TwinShowerOutline(QColor colour, TwinShowerRadii radii, QWidget *parent)
        : QWidget(parent), colour_(colour), radii_(radii)
    {
        // The outline covers the whole card and lies on top, so without this it would take the
        // clicks meant for the buttons below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(colour_, 1));
        painter.setBrush(Qt::NoBrush);
        // The path runs half a pixel inside the edge, so its radii shrink by the same half: 12
        // becomes 11.5. A square corner stays at 0 instead of turning negative.
        const TwinShowerRadii inner{qMax(0.0, radii_.topLeft - 0.5), qMax(0.0, radii_.topRight - 0.5),
                                    qMax(0.0, radii_.bottomRight - 0.5), qMax(0.0, radii_.bottomLeft - 0.5)};
        // A one-pixel pen reaches half a pixel to both sides of its path. Inset by 0.5, the stroke
        // fills exactly the outermost row of pixels and nothing is cut off at the widget's edge.
        painter.drawPath(twinShowerShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), inner));
    }

private:
    QColor colour_;
    TwinShowerRadii radii_;
};

// The height a widget needs at a width. The plain hint serves unless the widget or its layout
// trades height for width, as wrapped text does; the widget's own minimum and maximum then bound
// the result.
int twinShowerHeightAt(const QWidget *widget, int width)
{
    int height = widget->sizeHint().height();
    if (widget->hasHeightForWidth())
        height = widget->heightForWidth(width);
    else if (const QLayout *layout = widget->layout(); layout && layout->hasHeightForWidth())
        height = layout->totalHeightForWidth(width);
    return qBound(widget->minimumHeight(), height, widget->maximumHeight());
}

// The size a layout would give the widget: its hint within its own limits.
QSize twinShowerActionSize(const QWidget *action)
{
    return action->sizeHint().expandedTo(action->minimumSize()).boundedTo(action->maximumSize());
}

} // namespace

TwinShowerCloseButton::TwinShowerCloseButton(const OvixTheme &theme, QWidget *parent)
    : QAbstractButton(parent), theme_(theme)
{
    setObjectName(QStringLiteral("twinShowerClose"));
    setAccessibleName(QStringLiteral("关闭"));
    setToolTip(QStringLiteral("关闭"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(TwinShowerMetrics::kCloseSide), int(TwinShowerMetrics::kCloseSide));
}

QSize TwinShowerCloseButton::sizeHint() const
{
    return QSize(int(TwinShowerMetrics::kCloseSide), int(TwinShowerMetrics::kCloseSide));
}

void TwinShowerCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = QRectF(rect());
    QColor fill = theme_.colours().neutralFill;
    // Dividing the colour's brightness by 1.08 gives the slightly darker look of a held button.
    if (isDown())
        fill = fill.darker(108);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    // The close glyph: a cross of two strokes, 14 across.
    const QPointF c = box.center();
    const double h = 7;
    painter.setPen(QPen(theme_.colours().textPrimary, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - h, c.y() - h), QPointF(c.x() + h, c.y() + h));
    painter.drawLine(QPointF(c.x() + h, c.y() - h), QPointF(c.x() - h, c.y() + h));
}

TwinShowerActionsBar::TwinShowerActionsBar(const OvixTheme &theme, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent), theme_(theme), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("twinShowerActions"));
    for (QWidget *action : actions_) {
        // setParent hides a widget, so each action has to be shown again. It also makes the bar
        // the owner of the actions.
        action->setParent(this);
        action->show();
    }
}

// Takes the width as an argument so that heightForWidth can ask about a width the bar does not
// have yet. Actions 100 and 80 wide need 16 + 100 + 8 + 80 + 16 = 220: at 220 they stay in a row,
// at 219 they wrap.
bool TwinShowerActionsBar::wraps(int width) const
{
    int row = kPadding.left() + kPadding.right();
    for (int i = 0; i < actions_.size(); ++i)
        row += twinShowerActionSize(actions_[i]).width() + (i > 0 ? kSpacing : 0);
    return row > width;
}

int TwinShowerActionsBar::heightForWidth(int width) const
{
    int inner = 0;
    const bool column = wraps(width);
    for (int i = 0; i < actions_.size(); ++i) {
        const int h = twinShowerActionSize(actions_[i]).height();
        // A column adds the heights up, a row takes the tallest. Two actions 40 high give 8 + 40 +
        // 16 = 64 in a row and 8 + 40 + 8 + 40 + 16 = 112 in a column.
        inner = column ? inner + h + (i > 0 ? kSpacing : 0) : qMax(inner, h);
    }
    return kPadding.top() + inner + kPadding.bottom();
}

QSize TwinShowerActionsBar::sizeHint() const
{
    int width = kPadding.left() + kPadding.right();
    for (int i = 0; i < actions_.size(); ++i)
        width += twinShowerActionSize(actions_[i]).width() + (i > 0 ? kSpacing : 0);
    // This width is just what wraps allows for a single row, so the height is that of the row.
    return QSize(width, heightForWidth(width));
}

void TwinShowerActionsBar::setCardShape(const QPainterPath &shape)
{
    shape_ = shape;
    update();
}

void TwinShowerActionsBar::resizeEvent(QResizeEvent *)
{
    place();
}

// Sets the actions by hand, as the bar has no layout. It must decide between row and column with
// the same wraps test as heightForWidth, or the actions would not fit the height reserved for
// them.
void TwinShowerActionsBar::place()
{
    const int right = width() - kPadding.right();
    if (!wraps(width())) {
        int x = right;
        // Goes from the last action to the first, so the list still reads left to right. In a bar
        // 300 wide, actions 100 and 80 wide land at x = 96 and x = 204, ending at 284.
        for (qsizetype i = actions_.size() - 1; i >= 0; --i) {
            const QSize hint = twinShowerActionSize(actions_[i]);
            x -= hint.width();
            actions_[i]->setGeometry(x, kPadding.top(), hint.width(), hint.height());
            x -= kSpacing;
        }
        return;
    }
    int y = kPadding.top();
    const int room = width() - kPadding.left() - kPadding.right();
    for (QWidget *action : actions_) {
        const QSize hint = twinShowerActionSize(action);
        // An action wider than the bar's inner room is narrowed to it; the right edges stay in
        // line.
        const int w = qMin(hint.width(), room);
        action->setGeometry(right - w, y, w, hint.height());
        y += hint.height() + kSpacing;
    }
}

void TwinShowerActionsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath area;
    area.addRect(QRectF(rect()));
    // The shape is in the card's coordinates, so it is moved by the bar's position: for a bar at y
    // = 200, a card bottom at 264 becomes 64. Until the first shape arrives the whole rectangle is
    // filled.
    if (!shape_.isEmpty())
        area = area.intersected(shape_.translated(-QPointF(pos())));
    painter.fillPath(area, theme_.colours().neutralFill);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, width(), 1), theme_.colours().outline);
}

TwinShowerCard::TwinShowerCard(const OvixTheme &theme, TwinShowerSpec spec, bool docked, QWidget *parent)
    : QWidget(parent), theme_(theme), docked_(docked), radii_(twinShowerRadii(docked, spec.shape)),
      contentPadding_(spec.contentPadding)
{
    setObjectName(QStringLiteral("twinShowerCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Text inside takes the body style and the primary text colour unless it says otherwise.
    QPalette palette = theme_.qtPalette();
    palette.setColor(QPalette::WindowText, theme_.colours().textPrimary);
    palette.setColor(QPalette::Window, theme_.colours().surface);
    setPalette(palette);
    setFont(theme_.font(OvixTextRole::bodyMedium));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (spec.title || spec.showClose) {
        header_ = new QWidget(this);
        header_->setObjectName(QStringLiteral("twinShowerHeader"));
        auto *row = new QHBoxLayout(header_);
        row->setContentsMargins(24, 12, 8, 4);
        row->setSpacing(0);
        if (spec.title) {
            auto *title = new QLabel(header_);
            title->setObjectName(QStringLiteral("twinShowerTitle"));
            // Markup characters in a title are shown as they are, not interpreted.
            title->setTextFormat(Qt::PlainText);
            title->setWordWrap(true);
            title->setText(*spec.title);
            title->setFont(theme_.font(OvixTextRole::titleLarge));
            title->setContentsMargins(0, 8, 0, 0);
            QPalette titlePalette = title->palette();
            titlePalette.setColor(QPalette::WindowText, theme_.colours().textPrimary);
            title->setPalette(titlePalette);
            title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The stretch of 1 gives the title all spare width, which keeps the close button at
            // the right end.
            row->addWidget(title, 1, Qt::AlignTop);
        } else {
            // Keeps the close button's place.
            auto *spacer = new QWidget(header_);
            spacer->setFixedHeight(int(TwinShowerMetrics::kCloseSide));
            row->addWidget(spacer, 1);
        }
        if (spec.showClose) {
            close_ = new TwinShowerCloseButton(theme_, header_);
            row->addWidget(close_, 0, Qt::AlignTop);
        }
        column->addWidget(header_);
    }

    if (spec.content) {
        content_ = spec.content;
        if (qobject_cast<QAbstractScrollArea *>(content_)) {
            // Already scrolls: a second scroll region would only fight it.
            body_ = new QWidget(this);
            auto *pad = new QVBoxLayout(body_);
            pad->setContentsMargins(contentPadding_);
            pad->addWidget(content_);
        } else {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            // The inner widget follows the viewport's width, so text wraps there and the body
            // scrolls only up and down.
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->viewport()->setAutoFillBackground(false);
            auto *inner = new QWidget(scroll);
            auto *pad = new QVBoxLayout(inner);
            pad->setContentsMargins(contentPadding_);
            pad->addWidget(content_);
            scroll->setWidget(inner);
            // setWidget turns the fill on; a filled square would show past the card's rounded corners.
            inner->setAutoFillBackground(false);
            body_ = scroll;
        }
        body_->setObjectName(QStringLiteral("twinShowerBody"));
        // The card's height is decided outside (natural, or the room there is): the body takes
        // what the header and the actions leave and scrolls when that is too little.
        body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        body_->setMinimumHeight(0);
        // With the only stretch in the column, the body absorbs any difference between the card's
        // height and its natural one.
        column->addWidget(body_, 1);
    }

    if (!spec.actions.isEmpty()) {
        actions_ = new TwinShowerActionsBar(theme_, spec.actions, this);
        column->addWidget(actions_);
    }
    // The outline is not in the column, so resizeEvent has to size it.
    outline_ = new TwinShowerOutline(theme_.colours().outline, radii_, this);
}

TwinShowerCard::~TwinShowerCard() = default;

// Measures content_ and not body_, whose height hint the layout ignores. At width 400 with the
// default padding, the content is measured at 352; a content height of 200 then counts as 8 + 200
// + 8 = 216, plus header and actions. The result is not limited to the window: twinShowerCardRect
// does that.
int TwinShowerCard::naturalHeight(int width) const
{
    int height = 0;
    if (header_)
        height += twinShowerHeightAt(header_, width);
    if (content_) {
        const int inner = width - contentPadding_.left() - contentPadding_.right();
        height += contentPadding_.top() + twinShowerHeightAt(content_, inner) + contentPadding_.bottom();
    }
    if (actions_)
        height += actions_->heightForWidth(width);
    return height;
}

void TwinShowerCard::resizeEvent(QResizeEvent *)
{
    outline_->setGeometry(rect());
    outline_->raise();
    if (actions_)
        actions_->setCardShape(twinShowerShape(QRectF(rect()), radii_));
}

// Fills the rounded shape alone; the corners outside it stay transparent and show the shadow and
// barrier behind.
void TwinShowerCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(twinShowerShape(QRectF(rect()), radii_), theme_.colours().surface);
}

// The whole rectangle counts as the card here, including the bits outside the rounded corners.
void TwinShowerCard::mousePressEvent(QMouseEvent *event)
{
    // A press on the card is the card's, never the barrier's.
    event->accept();
}

} // namespace orvane
