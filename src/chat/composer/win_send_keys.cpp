/*
 * Builds the small row of keycaps that shows, and on a tap performs, the composer's send chord.
 * The factory picks the row from the sends-on-Enter flag and passes the callback to one clickable
 * cap. That cap is a button that paints nothing itself and is covered by a mouse-transparent icon,
 * which draws the key and its glyph. Whether sending is possible is fixed when the row is built,
 * so a change needs a new row.
 */
#include "chat/composer/win_send_keys.h"

#include "chat/composer/win_composer_keys.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace orvane {

QList<QLineF> winKeycapStrokes(WinKeycapGlyph glyph, const QRectF &box)
{
    const QPointF c = box.center();
    if (glyph == WinKeycapGlyph::enter) {
        // In a 28 by 22 box the centre is (14, 11): the line runs from (19, 7) down to (19, 14),
        // then left to (9, 14), and the head strokes end at (13, 11) and (13, 17).
        const QPointF top(c.x() + 5, c.y() - 4);
        const QPointF bend(top.x(), top.y() + 7);
        const QPointF end(bend.x() - 10, bend.y());
        return {QLineF(top, bend), QLineF(bend, end), QLineF(end, end + QPointF(4, -3)), QLineF(end, end + QPointF(4, 3))};
    }
    // In a 34 by 22 box the shaft runs from (17, 16) up to (17, 6), with head strokes to (13, 10)
    // and (21, 10).
    const QPointF tip(c.x(), c.y() - 5);
    const QPointF base(c.x(), c.y() + 5);
    return {QLineF(base, tip), QLineF(tip, tip + QPointF(-4, 4)), QLineF(tip, tip + QPointF(4, 4))};
}

WinKeycapIcon::WinKeycapIcon(WinKeycapGlyph glyph, QColor fill, QColor border, QColor stroke, QWidget *parent)
    : QWidget(parent), glyph_(glyph), fill_(fill), border_(border), stroke_(stroke)
{
    // Besides storing the glyph again, this sets the object name and the fixed size, which depend
    // on it.
    setGlyph(glyph);
    // Presses pass through to the widget behind, which lets the send button receive taps on its
    // icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WinKeycapIcon::setGlyph(WinKeycapGlyph glyph)
{
    glyph_ = glyph;
    setObjectName(glyph == WinKeycapGlyph::enter ? QStringLiteral("winComposerEnter") : QStringLiteral("winComposerShift"));
    setFixedSize(sizeFor(glyph));
    update();
}

void WinKeycapIcon::setColours(QColor fill, QColor border, QColor stroke)
{
    // Unchanged colours return early and cost no repaint.
    if (fill == fill_ && border == border_ && stroke == stroke_)
        return;
    fill_ = fill;
    border_ = border;
    stroke_ = stroke;
    update();
}

void WinKeycapIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1-pixel pen so that the border is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    painter.drawRoundedRect(box, 5, 5);
    QPen pen(stroke_, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLines(winKeycapStrokes(glyph_, QRectF(rect())));
}

WinComposerKeycapSend::WinComposerKeycapSend(WinKeycapGlyph glyph, bool enabled, std::function<void()> onSend,
                                             const SkinPalette &palette, QWidget *parent)
    : QAbstractButton(parent), enabled_(enabled), onSend_(std::move(onSend))
{
    setObjectName(glyph == WinKeycapGlyph::enter ? QStringLiteral("winComposerEnterSend")
                                                 : QStringLiteral("winComposerShiftSend"));
    setToolTip(QStringLiteral("发送"));
    // A tap must not take the keyboard focus from the text field.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(WinKeycapIcon::sizeFor(glyph));
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The cap stays a live widget while sending is off, so its tooltip still explains it.
    new WinKeycapIcon(glyph, palette.surface, palette.divider, enabled ? palette.textSecondary : palette.textHint, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Clicks still arrive while sending is off, because the button is not disabled in Qt's
        // sense; they are dropped here.
        if (enabled_ && onSend_)
            onSend_();
    });
}

namespace {

// "+": its tap shows what the two caps mean.
class WinComposerLegendPlus final : public QLabel
{
public:
    WinComposerLegendPlus(const SkinPalette &palette, QWidget *parent) : QLabel(QStringLiteral("+"), parent)
    {
        setObjectName(QStringLiteral("winComposerLegendPlus"));
        // The chord is fixed to the Shift+Enter form because the "+" is built only for the row
        // where Enter does not send.
        setToolTip(QStringLiteral("快捷键说明：") + composerSendChord(false) + QStringLiteral(" 发送"));
        QPalette colours = this->palette();
        colours.setColor(QPalette::WindowText, palette.textHint);
        setPalette(colours);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Shows the tooltip at the press instead of after the hover delay; accepting the event
        // keeps the press from going on to the parent.
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
        event->accept();
    }
};

} // namespace

QWidget *winComposerSendKeys(bool enabled, std::function<void()> onSend, const SkinPalette &palette,
                             bool sendsOnEnter, QWidget *parent)
{
    auto *keys = new QWidget(parent);
    keys->setObjectName(QStringLiteral("winComposerSendKeys"));
    auto *row = new QHBoxLayout(keys);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    if (sendsOnEnter) {
        // The callback is moved into the cap, so each branch may hand it over only once; this one
        // returns before the second move.
        row->addWidget(new WinComposerKeycapSend(WinKeycapGlyph::enter, enabled, std::move(onSend), palette, keys));
        return keys;
    }
    row->addWidget(new WinComposerKeycapSend(WinKeycapGlyph::shift, enabled, std::move(onSend), palette, keys));
    row->addWidget(new WinComposerLegendPlus(palette, keys));
    // This cap only illustrates the chord: it has no callback and lets presses through to the row.
    row->addWidget(new WinKeycapIcon(WinKeycapGlyph::enter, palette.surface, palette.divider,
                                     enabled ? palette.textSecondary : palette.textHint, keys));
    return keys;
}

QWidget *winComposerSendKeys(bool enabled, std::function<void()> onSend, const SkinPalette &palette, QWidget *parent)
{
    // The brand's choice is read once, when the row is built.
    return winComposerSendKeys(enabled, std::move(onSend), palette, composerSendsOnEnter(), parent);
}

} // namespace orvane

#include "moc_win_send_keys.cpp"
