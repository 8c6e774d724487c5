/*
 * Turns a team's level and lock state into small widgets shown with its name. Two free functions
 * decide what is shown without touching any widget; the badge constructors store that decision and
 * hide the widget when there is nothing to show. The level badge measures and paints from one list
 * of pieces, so its size and its drawing agree, and only the icon's success or failure, reported
 * by the caller, can change that list later. The lock badge and the notice are settled at
 * construction.
 */
#include "ui/kit/badge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane {
namespace {

constexpr double kLockChipTextSize = 10;
constexpr double kLockChipLineHeight = 1.2;
constexpr double kLockChipPadding = 4;

} // namespace

// A mode that is neither of the two icon modes shows the name, unknown texts included. "name_icon"
// with a blank URL fails the icon test below, so it shows the name alone.
TeamLevelBadgeParts teamLevelBadgeParts(const QString &levelName, const QString &mode, const std::optional<QString> &iconUrl)
{
    TeamLevelBadgeParts parts;
    parts.name = levelName.trimmed();
    parts.iconUrl = iconUrl.value_or(QString()).trimmed();
    QString effective = mode;
    // This has to run before the flags are worked out: an "icon_only" badge without a URL would
    // otherwise set neither flag and vanish. A URL of spaces has been trimmed to empty by now and
    // counts as none.
    if (effective == u"icon_only" && parts.iconUrl.isEmpty())
        effective = QStringLiteral("name");
    parts.showIcon = !parts.iconUrl.isEmpty() && (effective == u"icon_only" || effective == u"name_icon");
    // An empty name draws nothing, so it does not count as shown.
    parts.showName = effective != u"icon_only" && !parts.name.isEmpty();
    return parts;
}

std::optional<TeamLockChip> teamLockChip(TeamLockState state)
{
    switch (state) {
    case TeamLockState::Banned:
        return TeamLockChip{QStringLiteral("已封禁"), QColor::fromRgba(0xFFFA5151)};
    case TeamLockState::Frozen:
        return TeamLockChip{QStringLiteral("已冻结"), QColor::fromRgba(0xFFFF9200)};
    case TeamLockState::None:
    case TeamLockState::Deleted:
        break;
    }
    return std::nullopt;
}

TeamLevelBadge::TeamLevelBadge(const OvixTheme &theme, const QString &levelName, const QString &mode,
                               const std::optional<QString> &iconUrl, QWidget *parent)
    : QWidget(parent), theme_(theme), parts_(teamLevelBadgeParts(levelName, mode, iconUrl))
{
    setObjectName(QStringLiteral("teamLevelName"));
    setAccessibleName(parts_.name);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(!parts_.empty());
}

// Clears an earlier failure, so a retried load can still succeed. The icon's place then goes from
// the name's width back to 18, which is why the layout is told as well as the painter.
void TeamLevelBadge::setIcon(const QPixmap &icon)
{
    icon_ = icon;
    iconFailed_ = false;
    updateGeometry();
    update();
}

void TeamLevelBadge::setIconFailed()
{
    iconFailed_ = true;
    updateGeometry();
    update();
}

// With "name_icon" and a name 30.4 wide, the icon spans 0 to 18 and the name 22 to 52.4. The gap
// is added only when a name follows.
QList<TeamLevelBadge::Piece> TeamLevelBadge::pieces() const
{
    const QFontMetricsF metrics(theme_.font(OvixTextRole::bodySmall));
    const double nameWidth = metrics.horizontalAdvance(parts_.name);
    QList<Piece> out;
    double x = 0;
    if (parts_.showIcon) {
        // A failed icon shows the level name in its place, as the icon's error picture.
        const bool asName = iconFailed_;
        const double width = asName ? nameWidth : kIconSide;
        out.append(Piece{asName, QRectF(x, 0, width, 0)});
        x += width + (parts_.showName ? kGap : 0);
    }
    if (parts_.showName)
        out.append(Piece{true, QRectF(x, 0, nameWidth, 0)});
    return out;
}

QSize TeamLevelBadge::sizeHint() const
{
    const QList<Piece> all = pieces();
    if (all.isEmpty())
        return QSize(0, 0);
    double height = 0;
    for (const Piece &piece : all)
        height = qMax(height, piece.text ? theme_.text(OvixTextRole::bodySmall).lineHeight() : double(kIconSide));
    // The last piece's right edge is the full width, rounded up so that a fraction is not cut:
    // 52.4 gives 53.
    return QSize(int(std::ceil(all.back().rect.right())), int(std::ceil(height)));
}

void TeamLevelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int height = sizeHint().height();
    painter.setFont(theme_.font(OvixTextRole::bodySmall));
    painter.setPen(theme_.text(OvixTextRole::bodySmall).colour);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Piece &piece : pieces()) {
        // The extra pixel of width keeps rounding from clipping the last letter. While the icon is
        // still loading neither branch draws, but its 18 pixels stay reserved, so the name does
        // not jump when it arrives.
        if (piece.text)
            painter.drawText(QRectF(piece.rect.left(), 0, piece.rect.width() + 1, height), Qt::AlignVCenter | Qt::AlignLeft,
                             parts_.name);
        else if (!icon_.isNull())
            painter.drawPixmap(QRectF(piece.rect.left(), (height - kIconSide) / 2.0, kIconSide, kIconSide), icon_,
                               icon_.rect());
    }
}

TeamLockBadge::TeamLockBadge(const OvixTheme &theme, TeamLockState state, const QString &key, QWidget *parent)
    : QWidget(parent), theme_(theme), chip_(teamLockChip(state))
{
    setObjectName(key);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (chip_)
        setAccessibleName(chip_->text);
    setVisible(chip_.has_value());
}

// Measuring and painting both use this font; a different one in either place would make the text
// miss its box.
QFont TeamLockBadge::chipFont() const
{
    QFont font;
    font.setFamilies(theme_.fontFamilies);
    font.setPixelSize(int(kLockChipTextSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize TeamLockBadge::sizeHint() const
{
    if (!chip_)
        return QSize(0, 0);
    // Text, the padding on both sides and the one-pixel border around it.
    const double text = QFontMetricsF(chipFont()).horizontalAdvance(chip_->text);
    // A text 30.2 wide gives 30.2 + 8 + 2 = 40.2, so 41 wide; the height is 12 + 2 = 14.
    return QSize(int(std::ceil(text + 2 * kLockChipPadding + 2)), int(std::ceil(kLockChipTextSize * kLockChipLineHeight + 2)));
}

void TeamLockBadge::paintEvent(QPaintEvent *)
{
    if (!chip_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moved in by half a pixel because the pen is centred on the path: the one-pixel border then
    // covers whole pixels and stays inside the widget.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(sizeHint())).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = chip_->colour;
    fill.setAlphaF(0.12f);
    painter.setPen(QPen(chip_->colour, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(chipFont());
    painter.drawText(box, Qt::AlignCenter, chip_->text);
}

TeamLockNotice::TeamLockNotice(const OvixTheme &theme, TeamLockState state, std::optional<Instant> frozenUntil, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("teamLockNotice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    const std::optional<QString> text = teamLockNoticeText(state, frozenUntil);
    setText(text.value_or(QString()));
    setAccessibleName(text.value_or(QString()));
    // The banned and frozen colours repeat those in teamLockChip, so a change to one belongs in
    // both.
    QColor colour = theme.colours().textSecondary;
    if (state == TeamLockState::Banned)
        colour = QColor::fromRgba(0xFFFA5151);
    else if (state == TeamLockState::Frozen)
        colour = QColor::fromRgba(0xFFFF9200);
    setFont(theme.font(OvixTextRole::bodyMedium));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    // Kept 8 below whatever precedes it.
    setContentsMargins(0, 8, 0, 0);
    setVisible(text.has_value());
}

} // namespace orvane
