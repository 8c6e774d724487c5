/*
 * Supplies the small widgets that the team panel is put together from: labels, headings, text
 * buttons, icon buttons and clickable rows, coloured from one dark palette. The clickable ones
 * take their action at construction, and an empty action disables them, so a caller switches a
 * control off by passing none. The helper functions return widgets without a parent; the layout
 * that takes them in provides one.
 */
#include "desktop/panes/teams/dsk_team_panel_parts.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

const SkinPalette &dskTeamPanelPalette()
{
    return SkinPalette::dark();
}

QLabel *dskTeamPanelLabel(const QString &text, const QString &key, int pixelSize, const QColor &colour, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText); // names and announcements come from outside
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // Starting from the label's own palette changes the text role alone and leaves its other
    // colours as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

DskTeamPanelLink::DskTeamPanelLink(const QString &label, const QString &key, std::function<void()> action,
                                   const QColor &colour, QWidget *parent)
    : QAbstractButton(parent), action_(std::move(action)), colour_(colour)
{
    setText(label);
    setObjectName(key);
    setAccessibleName(label);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(13);
    setFont(font);
    // Decided once, since the action cannot be replaced later: a change between enabled and
    // disabled takes a new button.
    setEnabled(bool(action_));
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways, so a layout gives the button exactly its sizeHint() and neither stretches
    // nor squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

// The text plus 6 px on each side. Four glyphs of 13 px make 52, so the button is 64 by 30.
QSize DskTeamPanelLink::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(text()) + 12, 30};
}

void DskTeamPanelLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const SkinPalette &palette = dskTeamPanelPalette();
    // The fill stops 2 px short at the top and bottom, which makes it 26 px high in a button of
    // 30. A disabled button gets none.
    if (isEnabled() && (underMouse() || isDown())) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.softFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 4, 4);
    }
    painter.setFont(font());
    painter.setPen(isEnabled() ? colour_ : palette.textHint);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DskTeamPanelLink *dskTeamPanelButton(const QString &label, const QString &key, std::function<void()> action,
                                     std::optional<QColor> colour)
{
    return new DskTeamPanelLink(label, key, std::move(action), colour.value_or(dskTeamPanelPalette().link));
}

// The stretch pushes the trailing control to the right edge. A null one is left out, so callers
// can pass an optional control without a check.
QWidget *dskTeamPanelHeading(const QString &text, QWidget *trailing)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(dskTeamPanelLabel(text, QString(), 13, dskTeamPanelPalette().textSecondary, true));
    line->addStretch(1);
    if (trailing)
        line->addWidget(trailing);
    return row;
}

DskTeamPanelIcon::DskTeamPanelIcon(char16_t glyph, const QString &tip, const QString &key,
                                   std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), glyph_(glyph), onClick_(std::move(onClick))
{
    setObjectName(key);
    setToolTip(tip);
    setAccessibleName(tip);
    setFixedSize(32, 32);
    setEnabled(bool(onClick_));
    setCursor(Qt::PointingHandCursor);
}

void DskTeamPanelIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SkinPalette &palette = dskTeamPanelPalette();
    // The 16 px glyph sits in the middle of the fixed 32 px square, with 8 px around it.
    paintDskGlyph(painter, glyph_, QRectF(8, 8, 16, 16), isEnabled() ? palette.textSecondary : palette.neutralFill);
}

// Acts on release and only inside the icon, so dragging off before letting go cancels the click.
// The event is not handed to the base class, which would ignore it and let it travel on to a
// clickable row around the icon; opening a member's menu would then pick the member too.
void DskTeamPanelIcon::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

DskTeamPanelTap::DskTeamPanelTap(const QString &key, std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), onClick_(std::move(onClick))
{
    setObjectName(key);
    setEnabled(bool(onClick_));
    if (onClick_)
        setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the mouse enters or leaves; the fill in paintEvent() depends
    // on that.
    setAttribute(Qt::WA_Hover);
}

void DskTeamPanelTap::paintEvent(QPaintEvent *)
{
    if (!underMouse() || !isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dskTeamPanelPalette().softFill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// Plain labels ignore mouse events, so a click on one inside the row arrives here as well. As with
// the icon, a release outside the row does nothing.
void DskTeamPanelTap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

} // namespace orvane
