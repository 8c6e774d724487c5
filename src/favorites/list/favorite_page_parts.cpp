/*
 * Provides the hand-painted pieces around the favourites list: filter chips, the round create
 * button, the loading skeleton and the block for an empty list. Each widget copies the colours it
 * needs from the theme when built, and so keeps them afterwards. The skeleton borrows the row
 * height and geometry of the real list, so a change there moves its bars too. The empty block is
 * put together from a painted mark and two labels.
 */
#include "favorites/list/favorite_page_parts.h"

#include "favorites/list/favorite_list_model.h"
#include "friends/friend_page_kit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The mark of the empty list: a bookmark ribbon drawn in lines.
class FavoriteEmptyMark final : public QWidget
{
public:
    // The size is fixed because the ribbon's points are plain pixels within 64 by 64.
    explicit FavoriteEmptyMark(QColor colour) : colour_(colour) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath ribbon;
        ribbon.moveTo(16, 8);
        ribbon.lineTo(48, 8);
        ribbon.lineTo(48, 56);
        // The notch rises to 44, 12 pixels above the two tails at 56.
        ribbon.lineTo(32, 44);
        ribbon.lineTo(16, 56);
        ribbon.closeSubpath();
        painter.drawPath(ribbon);
    }

private:
    QColor colour_;
};

} // namespace

FavoriteFilterChipButton::FavoriteFilterChipButton(const OvixTheme &theme, const QString &label, QWidget *parent)
    : QAbstractButton(parent), colours_(theme.colours()), font_(theme.font(OvixTextRole::bodyMedium))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The chip measures and paints with this member font instead of the widget's own, so both must
    // start from it to agree.
    font_.setPixelSize(13);
}

void FavoriteFilterChipButton::setChosen(bool chosen)
{
    // Setting the same state again costs no repaint. A change emits no signal, so the caller keeps
    // the chips of a group in step.
    if (chosen == chosen_)
        return;
    chosen_ = chosen;
    update();
}

QSize FavoriteFilterChipButton::sizeHint() const
{
    // The width is measured at the heavier weight even when the chip isn't chosen, so choosing it
    // neither clips the text nor shifts its neighbours. The 28 leaves 14 pixels on each side.
    QFont bold = font_;
    bold.setWeight(QFont::Medium);
    return {QFontMetrics(bold).horizontalAdvance(text()) + 28, 30};
}

void FavoriteFilterChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
    // inside the widget and on pixel centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(chosen_ ? colours_.accent : colours_.divider, 1));
    painter.setBrush(chosen_ ? colours_.accentSoft : colours_.surface);
    // Half the height as radius gives round ends: a chip 30 high has a box of 29 and a radius of
    // 14.5.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QFont font = font_;
    font.setWeight(chosen_ ? QFont::Medium : QFont::Normal);
    painter.setFont(font);
    painter.setPen(chosen_ ? colours_.accent : colours_.textPrimary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

FavoriteCreateButton::FavoriteCreateButton(const OvixTheme &theme, QWidget *parent)
    : QAbstractButton(parent), colours_(theme.colours())
{
    setObjectName(QStringLiteral("favoritesCreate"));
    setAccessibleName(QStringLiteral("新增收藏"));
    setToolTip(QStringLiteral("新增收藏"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(56, 56);
}

void FavoriteCreateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underMouse() ? colours_.accent.darker(110) : colours_.accent);
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    painter.setPen(QPen(colours_.onAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The floating-point rectangle has its true centre at (28, 28), where QRect's integer centre
    // would be (27, 27). Each bar of the plus runs from 18 to 38.
    const QPointF c = QRectF(rect()).center();
    painter.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() + 10, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() + 10));
}

FavoriteSkeleton::FavoriteSkeleton(const OvixTheme &theme, QWidget *parent)
    : QWidget(parent), colours_(theme.colours())
{
    setObjectName(QStringLiteral("favoritesSkeleton"));
    setAccessibleName(QStringLiteral("加载中"));
}

void FavoriteSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours_.neutralFill);
    // Rows are drawn until they cover the height, the last one possibly cut off: a height of 200
    // starts rows at 0, 64, 128 and 192.
    for (int row = 0; row * kFavoriteRowHeight < height(); ++row) {
        const QRectF line(0, row * kFavoriteRowHeight, width(), kFavoriteRowHeight);
        // The layout without check boxes is used, so the bars stand where the parts of a normal
        // row go.
        const FavoriteRowGeometry at = favoriteRowGeometry(line, false);
        painter.drawRoundedRect(at.icon, 8, 8);
        // Titles of differing lengths, so the placeholder reads as a list rather than a grid.
        const double titleShare = 0.45 + 0.1 * (row % 3);
        painter.drawRoundedRect(QRectF(at.title.left(), at.title.top() + 4, at.title.width() * titleShare, 12), 4, 4);
        painter.drawRoundedRect(QRectF(at.kind.left(), at.kind.top() + 4, 32, 10), 4, 4);
        // The bar is 36 wide in a slot of 44 and is placed against the slot's right edge.
        painter.drawRoundedRect(QRectF(at.time.right() - 36, at.time.top() + 5, 36, 10), 4, 4);
    }
}

QWidget *favoriteEmptyBlock(const OvixTheme &theme)
{
    const SkinPalette &colours = theme.colours();
    // The block is created without a parent, so the caller must place it in a parent or delete it.
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("favoritesEmpty"));
    auto *column = new QVBoxLayout(block);
    column->setSpacing(10);
    // Together with the stretch of 2 at the end, this puts a third of the spare height above the
    // content and two thirds below: of 300 spare pixels, 100 go on top.
    column->addStretch(1);
    column->addWidget(new FavoriteEmptyMark(colours.textHint), 0, Qt::AlignHCenter);
    QLabel *title = friendLabel(theme, QStringLiteral("还没有收藏"), 16, colours.textPrimary,
                                QStringLiteral("favoritesEmpty-title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *hint = friendLabel(theme, QStringLiteral("点右下角新增文本、链接、图片或文件"), 13, colours.textHint,
                               QStringLiteral("favoritesEmpty-hint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(2);
    return block;
}

} // namespace orvane
