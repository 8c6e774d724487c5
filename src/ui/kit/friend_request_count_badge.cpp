/*
 * Turns a count into a short text, sizes a pill around it and paints both. setCount is where the
 * text, the accessible name and the fixed size change together, so painting needs only text_ and
 * the widget's rectangle. Measuring and painting use the same static font, which keeps the text
 * within the padding.
 */
#include "ui/kit/friend_request_count_badge.h"

#include "ui/theme/ovix_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane {
namespace {

constexpr double kPillHeight = 16;
constexpr double kPillPadding = 5;

} // namespace

QString friendRequestCountText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QSizeF friendRequestCountPillSize(const QString &text)
{
    const double textWidth = QFontMetricsF(FriendRequestCountBadge::font()).horizontalAdvance(text);
    // A text 17.3 wide is rounded up to 18 and gives a pill 28 wide; one 5.4 wide gives 6 + 10 =
    // 16, which is the minimum.
    return {std::max(kPillHeight, std::ceil(textWidth) + 2 * kPillPadding), kPillHeight};
}

FriendRequestCountBadge::FriendRequestCountBadge(int count, const QString &key, QWidget *parent) : QWidget(parent)
{
    if (!key.isEmpty())
        setObjectName(key);
    // A tap on the pill belongs to whatever it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setCount(count);
}

QFont FriendRequestCountBadge::font()
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}

void FriendRequestCountBadge::setCount(int count)
{
    count_ = count;
    text_ = friendRequestCountText(count);
    setAccessibleName(text_);
    setFixedSize(sizeHint());
    update();
}

QSize FriendRequestCountBadge::sizeHint() const
{
    return friendRequestCountPillSize(text_).toSize();
}

void FriendRequestCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kFill));
    const QRectF pill(rect());
    // Half the height as radius makes the ends round, and a pill 16 wide a full circle.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text_);
}

} // namespace orvane
