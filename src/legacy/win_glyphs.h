#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvane {

// The legacy shell's icons by their code points in the icon font "AppIcons", drawn as marks of
// our own.
namespace WinGlyph {
inline constexpr char16_t kSearch = 57351;
inline constexpr char16_t kSend = 57354;
inline constexpr char16_t kPin = 57364;
inline constexpr char16_t kMute = 57378;
inline constexpr char16_t kChats = 57383;
inline constexpr char16_t kChatsSelected = 57384;
inline constexpr char16_t kMe = 57385;
inline constexpr char16_t kMeSelected = 57386;
inline constexpr char16_t kContacts = 57389;
inline constexpr char16_t kContactsSelected = 57390;
inline constexpr char16_t kCompose = 57400;
inline constexpr char16_t kFile = 57422;
} // namespace WinGlyph

void paintWinGlyph(QPainter &painter, char16_t glyph, const QRectF &box, const QColor &colour);

} // namespace orvane
