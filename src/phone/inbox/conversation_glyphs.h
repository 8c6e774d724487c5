#pragma once

#include <QPainterPath>
#include <QRectF>

namespace orvane {

// The list's action marks, named by their code points in the icon font the design names
// ("AppIcons"), which the program does not ship: each is drawn as an outline to stroke.
namespace ConversationGlyph {
inline constexpr char16_t kPin = 0xE00D;
inline constexpr char16_t kUnpin = 0xE00E;
inline constexpr char16_t kTrash = 0xE013;
inline constexpr char16_t kHide = 0xE01F;
inline constexpr char16_t kBell = 0xE021;
inline constexpr char16_t kBellOff = 0xE022;
inline constexpr char16_t kChats = 0xE027; // the empty list's speech bubble
} // namespace ConversationGlyph

// The outline of a glyph inside the box; empty for a glyph it does not know.
QPainterPath conversationGlyphPath(char16_t glyph, const QRectF &box);

} // namespace orvane
