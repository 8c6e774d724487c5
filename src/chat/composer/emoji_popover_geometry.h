#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace orvane {

// Where the desktop emoji popover stands, in the overlay's coordinates.
struct EmojiPopoverFrame
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect rect() const { return {left, top, width, height}; }
    bool operator==(const EmojiPopoverFrame &) const = default;
};

// The popover outline: a rounded box with an arrow below its centre pointing at the tool.
namespace EmojiPopoverBorder {
inline constexpr int kRadius = 12;
inline constexpr int kArrowWidth = 18;
inline constexpr int kArrowHeight = 10;
} // namespace EmojiPopoverBorder

inline constexpr int kEmojiPopoverMaxWidth = 360;
inline constexpr int kEmojiPopoverMaxHeight = 270;
inline constexpr int kEmojiPopoverMargin = 8;
inline constexpr int kEmojiPopoverGap = 4;

// Centred above the emoji tool with a small gap, kept inside the overlay's edges; near the
// top it overlaps the tool rather than leave the overlay.
EmojiPopoverFrame placeEmojiPopover(const QRect &anchor, const QSize &overlay);

// The outline of a popover of the given box (its own coordinates).
QPainterPath emojiPopoverOutline(const QRectF &box);

} // namespace orvane
