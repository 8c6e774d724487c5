/*
 * Paints avatars from looks decided beforehand, using the painter and box the caller supplies.
 * person fills the background, clips to the shape, then draws a placeholder letter, a picture or
 * the marks. team reuses person for its whole picture or for each mosaic cell, then adds the
 * outline and, if asked, the badge on top. These drawing functions save and restore the painter,
 * so a caller's pen, font and clip survive the call.
 */
#include "ui/kit/avatar_painter.h"

#include "ui/theme/ovix_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

constexpr QRgb kAvatarBrandLight = 0xFF5FA878;
constexpr QRgb kAvatarBrandMiddle = 0xFF2F6B49;
constexpr QRgb kAvatarBrandDark = 0xFF1B4430;
constexpr QRgb kAvatarGlyph = 0xFF7CE0B8;
constexpr QRgb kAvatarPlaceholderBg = 0xFFCDCDCD;
constexpr QRgb kAvatarPlaceholderFg = 0xFFB2B2B2;
constexpr QRgb kTeamAvatarOutline = 0xFF5FA878;
constexpr double kTeamAvatarRadius = 8;

// The same path serves person as the background fill and as the clip, which keeps the contents
// within the filled shape.
QPainterPath avatarBoxPath(const QRectF &box, const AvatarLook &look)
{
    QPainterPath path;
    switch (look.clip) {
    case AvatarLook::Clip::Oval:
        path.addEllipse(box);
        break;
    case AvatarLook::Clip::Rounded:
        path.addRoundedRect(box, look.radius, look.radius);
        break;
    case AvatarLook::Clip::None:
        path.addRect(box);
        break;
    }
    return path;
}

QFont avatarLetterFont(const AvatarLook &look, const OvixTheme &theme)
{
    switch (look.letterStyle) {
    case AvatarLook::LetterStyle::TitleLarge:
        return theme.font(OvixTextRole::titleLarge);
    case AvatarLook::LetterStyle::TitleMedium:
        return theme.font(OvixTextRole::titleMedium);
    case AvatarLook::LetterStyle::BodySmall:
        return theme.font(OvixTextRole::bodySmall);
    case AvatarLook::LetterStyle::BodySmallAt10: {
        QFont font = theme.font(OvixTextRole::bodySmall);
        font.setPixelSize(10);
        return font;
    }
    }
    return theme.font(OvixTextRole::bodySmall);
}

// Cover: the picture scaled to fill the box, the overflow cut evenly on both sides.
QRectF avatarCoverSource(QSizeF picture, QSizeF box)
{
    // The larger ratio wins, so the box is filled in both directions. A 200 by 100 picture in a 40
    // by 40 box scales by 0.4, and the part seen is 100 by 100 starting at x 50. The picture must
    // not be empty, as its sides are divisors; person checks for null first.
    const double scale = qMax(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2), seen);
}

} // namespace

namespace AvatarPaint {

// Measures both axes by the width of s, so s should be square. The head spans 0.18 to 0.52 of it
// from the top and the shoulders begin at 0.57, which leaves a gap between them.
QPainterPath personGlyph(const QRectF &s)
{
    const double u = s.width();
    QPainterPath path;
    path.addEllipse(QPointF(s.left() + 0.5 * u, s.top() + 0.35 * u), 0.17 * u, 0.17 * u);
    QPainterPath body;
    const QRectF shoulders(s.left() + 0.17 * u, s.top() + 0.57 * u, 0.66 * u, 0.56 * u);
    body.moveTo(shoulders.left(), s.top() + 0.85 * u);
    // Sweeps clockwise from the left end over the top to the right end. The ellipse's centre is at
    // 0.57 + 0.28 = 0.85 of the height, so the arc starts exactly at the point moved to above.
    body.arcTo(shoulders, 180, -180);
    body.lineTo(shoulders.right(), s.top() + 0.85 * u);
    body.closeSubpath();
    return path.united(body);
}

QPainterPath teamGlyph(const QRectF &s)
{
    const double u = s.width();
    const QPainterPath back = personGlyph(QRectF(s.left() + 0.28 * u, s.top() + 0.02 * u, 0.7 * u, 0.7 * u));
    const QPainterPath front = personGlyph(QRectF(s.left() + 0.02 * u, s.top() + 0.24 * u, 0.76 * u, 0.76 * u));
    // Cutting the front figure, shifted right by 0.04 of the width, out of the back one leaves a
    // thin gap where they overlap, so the two stay distinct in a single colour.
    return back.subtracted(front.translated(0.04 * u, 0)).united(front);
}

void person(QPainter &painter, const QRectF &box, const AvatarLook &look, const QPixmap &picture, const OvixTheme &theme)
{
    painter.save();
    // Set either way because team calls in with antialiasing on. Unclipped tiles turn it off, so
    // edges at fractional positions are not blended into their neighbours.
    painter.setRenderHint(QPainter::Antialiasing, look.clip != AvatarLook::Clip::None);
    const QPainterPath shape = avatarBoxPath(box, look);
    switch (look.background) {
    case AvatarLook::Background::PlaceholderGrey:
        painter.fillPath(shape, QColor::fromRgba(kAvatarPlaceholderBg));
        break;
    case AvatarLook::Background::AccentSoft:
        painter.fillPath(shape, theme.colours().accentSoft);
        break;
    case AvatarLook::Background::BrandGradient: {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(kAvatarBrandLight));
        gradient.setColorAt(0.28, QColor::fromRgba(kAvatarBrandMiddle));
        gradient.setColorAt(1, QColor::fromRgba(kAvatarBrandDark));
        painter.fillPath(shape, gradient);
        break;
    }
    }
    // Intersecting keeps a clip the caller has set, where replacing it would let drawing escape.
    // Tiles add none of their own and rely on the rounded clip from team.
    if (look.clip != AvatarLook::Clip::None)
        painter.setClipPath(shape, Qt::IntersectClip);

    if (look.fill == AvatarLook::Fill::Placeholder) {
        QFont font;
        font.setFamilies(theme.fontFamilies);
        // A font's pixel size must be above zero, hence the floor of 1 for tiny boxes. A 40 box
        // gives 16.8, rounded to 17.
        font.setPixelSize(qMax(1, qRound(look.placeholderFont)));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(kAvatarPlaceholderFg));
        painter.drawText(box, Qt::AlignCenter, look.letter);
    } else if (look.fill == AvatarLook::Fill::Picture && !picture.isNull()) {
        // Pictures are drawn without smoothing, as small avatars stay sharper that way.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawPixmap(box, picture, avatarCoverSource(picture.deviceIndependentSize(), box.size()));
    } else {
        // A picture look with a null picture also lands here; avatarLook gives it neither glyph
        // nor letter, so just its background shows.
        if (look.glyph) {
            const double g = look.glyphSize;
            const QRectF square(box.center().x() - g / 2, box.center().y() - g / 2, g, g);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.fillPath(personGlyph(square), QColor::fromRgba(kAvatarGlyph));
        }
        painter.setFont(avatarLetterFont(look, theme));
        painter.setPen(look.glyph ? QColor(Qt::white) : QColor::fromRgba(kAvatarBrandMiddle));
        painter.drawText(box, Qt::AlignCenter, look.letter);
    }
    painter.restore();
}

void teamBadge(QPainter &painter, const QRectF &circle, const OvixTheme &theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, QColor::fromRgba(kAvatarBrandDark));
    painter.setClipPath(disc);
    // The square's diagonal is about 0.88 of the circle's diameter, so the whole glyph square fits
    // inside the disc.
    const double g = 0.62 * circle.width();
    const QRectF square(circle.center().x() - g / 2, circle.center().y() - g / 2, g, g);
    painter.fillPath(teamGlyph(square), QColor::fromRgba(kAvatarGlyph));
    painter.setClipping(false);
    painter.setPen(QPen(theme.colours().surface, 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half the pen's width keeps the ring wholly inside the circle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

void team(QPainter &painter, const QRectF &box, const TeamAvatarLook &look, const OvixTheme &theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(box, kTeamAvatarRadius, kTeamAvatarRadius);
    painter.fillPath(shape, theme.colours().neutralFill);
    // This second save covers the clip alone, so it can be dropped before the outline and badge.
    // At side 40 the badge reaches about 1 past the rounded corner and would be cut there.
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    if (!look.picture.isNull()) {
        // The look only asks whether an address is there; the picture itself is at hand.
        AvatarSpec whole{box.width(), QString(), QStringLiteral("picture"), std::nullopt, box.height(), true, false};
        // The whole picture is treated as a tile: it gets no shape of its own and is rounded by
        // the clip set above.
        person(painter, box, avatarLook(whole, true), look.picture, theme);
    } else {
        QList<TeamAvatarFace> faces = look.faces.mid(0, 9);
        if (faces.isEmpty())
            faces.append(TeamAvatarFace{QStringLiteral("?"), std::nullopt});
        const QList<QRectF> cells = teamAvatarCellRects(int(faces.size()), box.width());
        for (int i = 0; i < cells.size() && i < faces.size(); ++i) {
            const QRectF cell = cells[i].translated(box.topLeft());
            // The picture list may be shorter than the faces; a face without one falls back to its
            // letter.
            const QPixmap facePicture = i < look.facePictures.size() ? look.facePictures[i] : QPixmap();
            // Height is passed separately because cells need not be square: two faces at side 40
            // get cells 18.5 by 38, and the letter style follows the shorter side.
            AvatarSpec tile{cell.width(), faces[i].text, faces[i].imageUrl, std::nullopt, cell.height(), true, false};
            person(painter, cell, avatarLook(tile, !facePicture.isNull()), facePicture, theme);
        }
    }
    painter.restore();
    painter.setPen(QPen(QColor::fromRgba(kTeamAvatarOutline), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel as the box, so the outline's corners stay
    // concentric with the filled shape.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kTeamAvatarRadius - 0.5, kTeamAvatarRadius - 0.5);
    if (look.badge)
        teamBadge(painter, teamBadgeRect(box.width()).translated(box.topLeft()), theme);
    painter.restore();
}

} // namespace AvatarPaint
} // namespace orvane
