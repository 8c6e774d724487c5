/*
 * Computes the popover's frame and its outline from rectangles and sizes alone, keeping no state.
 * The frame's height includes the arrow, which the outline takes from the bottom of the box.
 */
#include "chat/composer/emoji_popover_geometry.h"

#include <algorithm>

namespace orvane {

EmojiPopoverFrame placeEmojiPopover(const QRect &anchor, const QSize &overlay)
{
    const int width = std::max(0, std::min(kEmojiPopoverMaxWidth, overlay.width() - 2 * kEmojiPopoverMargin));
    const int height = std::max(0, std::min(kEmojiPopoverMaxHeight, overlay.height() - 2 * kEmojiPopoverMargin));
    // Never below the margin, because std::clamp needs its lower bound not to exceed the upper
    // one, even in a tiny overlay.
    const int maxLeft = std::max(kEmojiPopoverMargin, overlay.width() - width - kEmojiPopoverMargin);
    const int maxTop = std::max(kEmojiPopoverMargin, overlay.height() - height - kEmojiPopoverMargin);
    // The centre in doubles: an odd-width tool must not shift the popover by rounding twice.
    const double centre = anchor.x() + anchor.width() / 2.0;
    // A tool at x 100, 31 wide, has its centre at 115.5; a 360 wide popover would start at -64 and
    // is clamped to 8.
    const int left = static_cast<int>(centre - width / 2.0);
    const int top = anchor.y() - kEmojiPopoverGap - height;
    return {std::clamp(left, kEmojiPopoverMargin, maxLeft), std::clamp(top, kEmojiPopoverMargin, maxTop), width, height};
}

QPainterPath emojiPopoverOutline(const QRectF &box)
{
    using namespace EmojiPopoverBorder;
    const QRectF body(box.left(), box.top(), box.width(), std::max(0.0, box.height() - kArrowHeight));
    QPainterPath outline;
    outline.addRoundedRect(body, kRadius, kRadius);
    const double centre = box.center().x();
    QPainterPath arrow;
    // The base lies 1 inside the body so that the two shapes overlap and unite into one outline.
    arrow.moveTo(centre - kArrowWidth / 2.0, body.bottom() - 1);
    arrow.lineTo(centre + kArrowWidth / 2.0, body.bottom() - 1);
    arrow.lineTo(centre, box.bottom());
    arrow.closeSubpath();
    return outline.united(arrow);
}

} // namespace orvane
