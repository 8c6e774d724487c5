#pragma once

#include "ui/kit/avatar_geometry.h"

#include <QList>
#include <QPixmap>
#include <QRectF>

class QPainter;
class QPainterPath;

namespace orvane {

class OvixTheme;

// The painting behind the avatar widgets, shared with list delegates that draw avatars
// without a widget per row.
namespace AvatarPaint {

// The person glyph (head and shoulders) and the team glyph (two of them) filling a square.
QPainterPath personGlyph(const QRectF &square);
QPainterPath teamGlyph(const QRectF &square);

// The look in `box` (whose size is the look's); `picture` is drawn when the look asks for it.
void person(QPainter &painter, const QRectF &box, const AvatarLook &look, const QPixmap &picture,
            const OvixTheme &theme);

// A team badge: a dark green circle with a thin surface-coloured ring and the team glyph.
void teamBadge(QPainter &painter, const QRectF &circle, const OvixTheme &theme);

} // namespace AvatarPaint
} // namespace orvane
