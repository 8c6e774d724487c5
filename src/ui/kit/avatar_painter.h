#pragma once

#include "ui/kit/avatar_geometry.h"
#include "core/records/team_directory_faces.h"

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

// A team avatar filling the square `box`: the team's picture when one is given, else the
// mosaic of the faces (at most nine; `facePictures` by face index, a null one shows the
// letter), on the rounded neutral box with its green outline; the badge at its corner.
struct TeamAvatarLook
{
    QList<TeamAvatarFace> faces;
    QList<QPixmap> facePictures;
    QPixmap picture;
    bool badge = false;
};
void team(QPainter &painter, const QRectF &box, const TeamAvatarLook &look, const OvixTheme &theme);

} // namespace AvatarPaint
} // namespace orvane
