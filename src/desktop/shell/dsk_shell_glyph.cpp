/*
 * Paints the shell's icons, letter faces, pictures and team tiles straight onto a caller's
 * painter. Icon shapes are fractions of the given box, so they scale with it and expect it to be
 * square. The icon helpers leave their pen and brush set on the painter; the public functions wrap
 * their drawing in save() and restore(), so callers get their own state back. paintDskFace() hands
 * over to paintDskLetterFace() while it has no picture.
 */
#include "desktop/shell/dsk_shell_glyph.h"

#include "ui/kit/avatar_painter.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/win_avatar_look.h"
#include "desktop/shell/win_skin_spec.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

namespace orvane {
namespace {

// The stroke is a twelfth of the side, with a floor of 1.2 so small icons stay visible: a side of
// 24 gives 2.0, one of 12 gives 1.2 instead of 1.0. Round caps also make drawPoint() leave a round
// dot.
QPen dskGlyphPen(const QColor &colour, double side)
{
    QPen pen(colour, qMax(1.2, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void dskChatMark(QPainter &p, const QRectF &b, const QColor &c)
{
    QPainterPath bubble;
    const QRectF body(b.left() + b.width() * 0.08, b.top() + b.height() * 0.12, b.width() * 0.84, b.height() * 0.62);
    bubble.addRoundedRect(body, b.width() * 0.18, b.width() * 0.18);
    QPainterPath tail;
    // The tail starts one unit above the body's bottom edge so the two shapes overlap; united()
    // then merges them into one outline, filled once with no seam.
    tail.moveTo(body.left() + body.width() * 0.22, body.bottom() - 1);
    tail.lineTo(body.left() + body.width() * 0.18, b.bottom() - b.height() * 0.06);
    tail.lineTo(body.left() + body.width() * 0.46, body.bottom() - 1);
    tail.closeSubpath();
    p.fillPath(bubble.united(tail), c);
}

void dskGearMark(QPainter &p, const QRectF &b, const QColor &c)
{
    const QPointF centre = b.center();
    const double r = b.width() * 0.3;
    p.setPen(dskGlyphPen(c, b.width()));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    p.drawEllipse(centre, r * 0.38, r * 0.38);
    // Eight teeth, 45 degrees apart, run from the rim at 0.3 of the width out to 0.42, which
    // leaves room in the box for the stroke's round ends.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF from(centre.x() + r * qCos(a), centre.y() + r * qSin(a));
        const QPointF to(centre.x() + r * 1.4 * qCos(a), centre.y() + r * 1.4 * qSin(a));
        p.drawLine(from, to);
    }
}

// The inset of a tenth on each side is needed because the stroke straddles its path; without it
// the outer half would fall outside the box.
void dskRingWith(QPainter &p, const QRectF &b, const QColor &c)
{
    p.setPen(dskGlyphPen(c, b.width()));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(b.adjusted(b.width() * 0.1, b.height() * 0.1, -b.width() * 0.1, -b.height() * 0.1));
}

} // namespace

void paintDskGlyph(QPainter &p, char16_t glyph, const QRectF &b, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = b.center();
    const double w = b.width();
    switch (glyph) {
    case DskGlyph::kChat:
        dskChatMark(p, b, c);
        break;
    case DskGlyph::kPerson:
        p.fillPath(AvatarPaint::personGlyph(b), c);
        break;
    case DskGlyph::kSocial: {
        dskRingWith(p, b, c);
        QPainterPath star;
        // A thin needle through the centre: its long corners lie 0.2 of the width out on both
        // axes, its short ones 0.07 out on the other diagonal.
        star.moveTo(centre.x() + w * 0.2, centre.y() - w * 0.2);
        star.lineTo(centre.x() + w * 0.07, centre.y() + w * 0.07);
        star.lineTo(centre.x() - w * 0.2, centre.y() + w * 0.2);
        star.lineTo(centre.x() - w * 0.07, centre.y() - w * 0.07);
        star.closeSubpath();
        p.fillPath(star, c);
        break;
    }
    case DskGlyph::kSettings:
        dskGearMark(p, b, c);
        break;
    case DskGlyph::kAbout:
        dskRingWith(p, b, c);
        p.setPen(dskGlyphPen(c, w));
        p.drawPoint(QPointF(centre.x(), centre.y() - w * 0.18));
        p.drawLine(QPointF(centre.x(), centre.y() - w * 0.04), QPointF(centre.x(), centre.y() + w * 0.22));
        break;
    case DskGlyph::kUpdate:
        dskRingWith(p, b, c);
        p.setPen(dskGlyphPen(c, w));
        p.drawLine(QPointF(centre.x(), centre.y() + w * 0.22), QPointF(centre.x(), centre.y() - w * 0.2));
        p.drawLine(QPointF(centre.x() - w * 0.15, centre.y() - w * 0.05), QPointF(centre.x(), centre.y() - w * 0.2));
        p.drawLine(QPointF(centre.x() + w * 0.15, centre.y() - w * 0.05), QPointF(centre.x(), centre.y() - w * 0.2));
        break;
    case DskGlyph::kPin: {
        QPainterPath pin;
        pin.addEllipse(QPointF(centre.x(), b.top() + w * 0.32), w * 0.26, w * 0.26);
        pin.moveTo(centre.x() - w * 0.18, b.top() + w * 0.48);
        pin.lineTo(centre.x(), b.bottom() - w * 0.04);
        pin.lineTo(centre.x() + w * 0.18, b.top() + w * 0.48);
        pin.closeSubpath();
        // The head reaches down to 0.58 of the width and the point begins at 0.48. Under the
        // path's default odd-even fill that overlap would be a hole, so simplified() merges the
        // two first.
        p.fillPath(pin.simplified(), c);
        break;
    }
    case DskGlyph::kMore:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(centre.x() + i * w * 0.3, centre.y()), w * 0.09, w * 0.09);
        break;
    case DskGlyph::kSearch:
        p.setPen(dskGlyphPen(c, w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(b.left() + w * 0.12, b.top() + w * 0.12, w * 0.56, w * 0.56));
        // The lens is centred at 0.4 with a radius of 0.28, so its rim crosses the diagonal near
        // 0.6, where the handle begins.
        p.drawLine(b.topLeft() + QPointF(w * 0.6, w * 0.6), b.bottomRight() - QPointF(w * 0.12, w * 0.12));
        break;
    case DskGlyph::kClose:
        p.setPen(dskGlyphPen(c, w));
        p.drawLine(b.topLeft() + QPointF(w * 0.25, w * 0.25), b.bottomRight() - QPointF(w * 0.25, w * 0.25));
        p.drawLine(b.topRight() + QPointF(-w * 0.25, w * 0.25), b.bottomLeft() + QPointF(w * 0.25, -w * 0.25));
        break;
    default:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(centre, w * 0.15, w * 0.15);
        break;
    }
    p.restore();
}

void paintDskLetterFace(QPainter &p, const QRectF &box, const QString &name, qint64 seed, std::optional<double> radius)
{
    WinAvatarSpec spec;
    spec.name = name;
    spec.seed = seed;
    spec.size = box.width();
    const WinAvatarLook look = winAvatarLook(WinSkinSpec::parse(), spec);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(look.background));
    // The radius is capped at half the width: 50 asked for a box 40 wide gives 20, a full circle
    // when the box is square.
    const double r = qMin(radius.value_or(look.radius), box.width() / 2);
    p.drawRoundedRect(box, r, r);
    QFont font;
    font.setFamilies(ovixFontFamilies());
    // The size is cut to whole pixels, and Qt rejects a pixel size of zero or less, hence the
    // floor of 1.
    font.setPixelSize(qMax(1, int(look.letterSize)));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kWinAvatarLetterColour));
    p.drawText(box, Qt::AlignCenter, look.letter);
    p.restore();
}

void paintDskFace(QPainter &p, const QRectF &box, const QString &name, qint64 seed, const std::optional<QString> &url,
                  std::optional<double> radius)
{
    const std::optional<QPixmap> picture = url ? DskPictures::instance().picture(*url) : std::nullopt;
    if (!picture) {
        paintDskLetterFace(p, box, name, seed, radius);
        return;
    }
    WinAvatarSpec spec;
    spec.name = name;
    spec.size = box.width();
    const double r = qMin(radius.value_or(winAvatarLook(WinSkinSpec::parse(), spec).radius), box.width() / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.setClipPath(clip);
    // The picture is scaled to cover the box and centred, and the clip cuts the excess: 200 by 100
    // in a 40 by 40 box becomes 80 by 40 and loses 20 on each side. The source rectangle uses
    // size() because it is measured in the pixmap's own pixels.
    const QSizeF covered = picture->deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRectF(box.center().x() - covered.width() / 2, box.center().y() - covered.height() / 2,
                        covered.width(), covered.height()),
                 *picture, QRectF(QPointF(0, 0), picture->size()));
    p.restore();
}

void paintDskTeamFace(QPainter &painter, const QRectF &box, const QList<TeamAvatarFace> &faces)
{
    const OvixTheme theme = ovixSnowTheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    painter.fillPath(clip, QColor::fromRgba(0xFFDDE3DF));
    const QList<QRectF> cells = teamAvatarCellRects(int(faces.size()), box.width());
    // The cells are computed from a width alone, hence the shift by the box's corner below.
    // Testing both counts keeps the indexes valid if the lists differ in length; with no faces
    // only the background square is painted.
    for (int i = 0; i < cells.size() && i < faces.size(); ++i) {
        AvatarSpec spec;
        spec.size = cells[i].width();
        spec.name = faces[i].text;
        spec.tile = true;
        spec.radius = 2;
        spec.imageUrl = faces[i].imageUrl;
        const std::optional<QPixmap> picture =
            faces[i].imageUrl ? DskPictures::instance().picture(*faces[i].imageUrl) : std::nullopt;
        const AvatarLook look = avatarLook(spec, picture.has_value());
        AvatarPaint::person(painter, cells[i].translated(box.topLeft()), look, picture.value_or(QPixmap()), theme);
    }
    painter.restore();
}

} // namespace orvane
