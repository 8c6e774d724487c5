/*
 * Paints and handles the small widgets around the contact list: the badge, the fixed entries above
 * it and the letter index. Each widget draws itself from palette colours and fixed measures, and
 * reports a left click through a stored callback that may be unset. The new-friends entry owns its
 * badge and places it by hand, so a new count and a new size both lead to placeBadge. The index
 * bar builds one cell per letter and passes the clicked letter on to its owner. Palettes are held
 * by address and must outlive the widgets.
 */
#include "desktop/panes/contacts/dsk_contact_list_parts.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/panes/contacts/dsk_contact_list_model.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {
constexpr int kBadgeSide = 16;

QFont dskContactPartFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The entry's icon: a person with a plus on an orange tile.
void paintDskNewFriendsIcon(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFFA9D3B));
    painter.drawRoundedRect(box, 6, 6);
    // One unit is a fortieth of the box's width, so the shapes scale with it: 1 pixel at 40, half
    // a pixel at 20. It serves both axes, which suits a square box; the corner radius stays at 6
    // pixels.
    const double u = box.width() / 40;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(box.left() + 17 * u, box.top() + 15 * u), 5.5 * u, 5.5 * u);
    QPainterPath body;
    body.moveTo(box.left() + 7 * u, box.top() + 31 * u);
    // The curve doesn't reach its control points: with ends at 31 and controls at 23, the
    // shoulders peak at 25 units.
    body.cubicTo(box.left() + 7 * u, box.top() + 23 * u, box.left() + 27 * u, box.top() + 23 * u,
                 box.left() + 27 * u, box.top() + 31 * u);
    body.closeSubpath();
    painter.drawPath(body);
    // Two bars of 8 by 2 units cross at 32, 13.5 to make the plus.
    painter.drawRect(QRectF(box.left() + 28 * u, box.top() + 12.5 * u, 8 * u, 2 * u));
    painter.drawRect(QRectF(box.left() + 31 * u, box.top() + 9.5 * u, 2 * u, 8 * u));
    painter.restore();
}

// The tags entry's icon: a white tag with its hole on a blue tile.
void paintDskContactTagsIcon(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF2782D7));
    painter.drawRoundedRect(box, 6, 6);
    const double u = box.width() / 40;
    QPainterPath tag;
    tag.moveTo(box.left() + 10 * u, box.top() + 11 * u);
    tag.lineTo(box.left() + 21 * u, box.top() + 11 * u);
    tag.lineTo(box.left() + 31 * u, box.top() + 21 * u);
    tag.lineTo(box.left() + 21 * u, box.top() + 31 * u);
    tag.lineTo(box.left() + 10 * u, box.top() + 20 * u);
    tag.closeSubpath();
    tag.addEllipse(QPointF(box.left() + 15 * u, box.top() + 16 * u), 2.2 * u, 2.2 * u);
    // The hole lies inside the tag's outline, so odd-even filling leaves it out and the blue tile
    // shows through.
    tag.setFillRule(Qt::OddEvenFill);
    painter.setBrush(Qt::white);
    painter.drawPath(tag);
    painter.restore();
}

// The add-friend entry's icon: a white magnifier over a person's head on a green tile.
void paintDskAddFriendIcon(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF2F9E5B));
    painter.drawRoundedRect(box, 6, 6);
    const double u = box.width() / 40;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(box.left() + 15 * u, box.top() + 14 * u), 5 * u, 5 * u);
    QPainterPath body;
    body.moveTo(box.left() + 6 * u, box.top() + 30 * u);
    body.cubicTo(box.left() + 6 * u, box.top() + 22 * u, box.left() + 24 * u, box.top() + 22 * u,
                 box.left() + 24 * u, box.top() + 30 * u);
    body.closeSubpath();
    painter.drawPath(body);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2.4 * u, Qt::SolidLine, Qt::RoundCap));
    const QPointF lens(box.left() + 27 * u, box.top() + 22 * u);
    painter.drawEllipse(lens, 4.5 * u, 4.5 * u);
    // The handle starts 3.3 units off the centre on both axes, about 4.67 away, so it meets the
    // ring of radius 4.5 without entering the glass.
    painter.drawLine(lens + QPointF(3.3 * u, 3.3 * u), lens + QPointF(7.5 * u, 7.5 * u));
    painter.restore();
}

// One letter of the index bar.
class DskContactIndexCell final : public QWidget
{
public:
    // Made without a parent; the bar's layout takes it over in setLetters.
    DskContactIndexCell(const QString &letter, const SkinPalette &palette, std::function<void()> onClick)
        : letter_(letter), palette_(&palette), onClick_(std::move(onClick))
    {
        setObjectName(QStringLiteral("dsk-index-") + letter);
        setAccessibleName(letter);
        setFixedSize(DskContactIndexBar::kWidth, DskContactIndexBar::kCellHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(dskContactPartFont(10, QFont::Medium));
        painter.setPen(palette_->textSecondary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, letter_);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off and let go outside the cell doesn't count as a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
            onClick_();
    }

private:
    QString letter_;
    const SkinPalette *palette_;
    std::function<void()> onClick_;
};

} // namespace

DskContactBadge::DskContactBadge(const QString &key, QWidget *parent) : QWidget(parent)
{
    setObjectName(key);
    // Clicks on the badge go through to the widget below, so it leaves no dead spot in the entry.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void DskContactBadge::setCount(int count)
{
    text_ = dskContactBadgeText(count);
    const double textWidth = QFontMetricsF(dskContactPartFont(10, QFont::DemiBold)).horizontalAdvance(text_);
    // Rounds the text width up and adds 10 for the sides: a text 18.2 wide gives 19 + 10 = 29,
    // while one of 6 or less keeps the smallest width of 16.
    setFixedSize(qMax(kBadgeSide, int(std::ceil(textWidth)) + 10), kBadgeSide);
    setAccessibleName(text_);
    setVisible(!text_.isEmpty());
    update();
}

void DskContactBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OvixColors::danger());
    // A radius of half the height makes a circle at the smallest width and a pill when wider.
    painter.drawRoundedRect(QRectF(rect()), kBadgeSide / 2.0, kBadgeSide / 2.0);
    painter.setFont(dskContactPartFont(10, QFont::DemiBold));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

DskNewFriendsEntry::DskNewFriendsEntry(const SkinPalette &palette, QWidget *parent)
    : QWidget(parent), palette_(&palette)
{
    setObjectName(QStringLiteral("dsk-new-friends"));
    setAccessibleName(QStringLiteral("新的朋友"));
    setFixedHeight(kDskContactRowHeight);
    setCursor(Qt::PointingHandCursor);
    badge_ = new DskContactBadge(QStringLiteral("dsk-new-friends-badge"), this);
}

void DskNewFriendsEntry::setPending(int pending)
{
    // The count comes first, because it sets the badge's width and placeBadge works from that
    // width to hold the right edge.
    badge_->setCount(pending);
    placeBadge();
}

void DskNewFriendsEntry::placeBadge()
{
    // In an entry 240 wide and 58 high, a badge 29 wide lands at 240 - 16 - 29 = 195, 21.
    badge_->move(width() - 16 - badge_->width(), (height() - badge_->height()) / 2);
}

void DskNewFriendsEntry::resizeEvent(QResizeEvent *)
{
    // No layout manages the badge, so without this it would stay at its old place when the entry
    // grows or shrinks.
    placeBadge();
}

void DskNewFriendsEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette_->pageBg);
    // The same 12, 40 and 10 as in dskContactRowLayout, so icon and text line up with the avatars
    // and names of the list.
    const QRectF icon(12, (height() - 40) / 2.0, 40, 40);
    paintDskNewFriendsIcon(painter, icon);
    painter.setFont(dskContactPartFont(14));
    painter.setPen(palette_->textPrimary);
    // The text ends 8 before a shown badge, else 16 before the edge. With the badge at 195 it runs
    // from 62 to 187, a width of 125; without one, in an entry 240 wide, to 224.
    const double right = badge_->isVisible() ? badge_->x() - 8 : width() - 16;
    painter.drawText(QRectF(icon.right() + 10, 0, qMax(0.0, right - icon.right() - 10), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("新的朋友"));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_->divider);
}

void DskNewFriendsEntry::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

DskContactShortcut::DskContactShortcut(DskContactShortcutKind kind, const SkinPalette &palette, QWidget *parent)
    : QWidget(parent), kind_(kind), palette_(&palette)
{
    setObjectName(kind == DskContactShortcutKind::addFriend ? QStringLiteral("dsk-add-friend")
                                                            : QStringLiteral("dsk-contact-tags"));
    // text() reads kind_, which the initializer list has already set.
    setAccessibleName(text());
    setFixedHeight(kDskContactRowHeight);
    setCursor(Qt::PointingHandCursor);
}

QString DskContactShortcut::text() const
{
    return kind_ == DskContactShortcutKind::addFriend ? QStringLiteral("添加朋友") : QStringLiteral("分组标签");
}

void DskContactShortcut::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette_->pageBg);
    const QRectF icon(12, (height() - 40) / 2.0, 40, 40);
    if (kind_ == DskContactShortcutKind::addFriend)
        paintDskAddFriendIcon(painter, icon);
    else
        paintDskContactTagsIcon(painter, icon);
    painter.setFont(dskContactPartFont(14));
    painter.setPen(palette_->textPrimary);
    // There is no badge here, so the text may run up to 16 before the edge; a narrow widget gives
    // it width 0.
    painter.drawText(QRectF(icon.right() + 10, 0, qMax(0.0, width() - 16 - icon.right() - 10), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_->divider);
}

void DskContactShortcut::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_)
        onClick_();
}

DskContactIndexBar::DskContactIndexBar(const SkinPalette &palette, std::function<void(const QString &)> onPick,
                                       QWidget *parent)
    : QWidget(parent), palette_(&palette), onPick_(std::move(onPick))
{
    setObjectName(QStringLiteral("dsk-index"));
    auto *column = new QVBoxLayout(this);
    // Without margins and spacing the cells stack at exactly kCellHeight, which the fixed size set
    // in setLetters counts on.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void DskContactIndexBar::setLetters(const QStringList &letters)
{
    // Rebuilding costs a widget per letter, so an unchanged list keeps its cells.
    if (letters == letters_)
        return;
    letters_ = letters;
    // The direct child widgets are the old cells; the layout is no widget and stays. Deleting a
    // cell also takes it out of the layout.
    for (QWidget *cell : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete cell;
    for (const QString &letter : letters) {
        // addWidget makes the bar the cell's parent, so the bar owns it and the next call finds
        // it. The letter is captured by copy, since the loop's reference ends with the call.
        layout()->addWidget(new DskContactIndexCell(letter, *palette_, [this, letter] {
            if (onPick_)
                onPick_(letter);
        }));
    }
    // Three letters give 18 by 48, and no letters a height of 0.
    setFixedSize(kWidth, kCellHeight * int(letters.size()));
}

} // namespace orvane
