/*
 * Widgets that hold the data and pictures of an avatar and leave the geometry and the drawing to
 * shared functions. Each fixes its look's inputs and theme copy at construction; pictures arrive
 * later, are stored and trigger a repaint. The look is worked out again at each paint, which is
 * how letters give way to a picture. The team badge is a child widget above the mosaic, not part
 * of the team's own painting.
 */
#include "ui/kit/avatar.h"

#include "ui/kit/avatar_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvane {
namespace {

QSize avatarCeilSize(double w, double h)
{
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

} // namespace

OvixAvatar::OvixAvatar(const OvixTheme &theme, AvatarSpec spec, QWidget *parent)
    : QWidget(parent), theme_(theme), spec_(std::move(spec))
{
    // Width and height come from the spec alone, so a picture arriving later needs no resize.
    const AvatarLook shape = look();
    setFixedSize(avatarCeilSize(shape.width, shape.height));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(spec_.name);
}

void OvixAvatar::setPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

QSize OvixAvatar::sizeHint() const
{
    return size();
}

void OvixAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AvatarLook current = look();
    AvatarPaint::person(painter, QRectF(0, 0, current.width, current.height), current, picture_, theme_);
}

TeamBadge::TeamBadge(const OvixTheme &theme, QRectF circle, QWidget *parent)
    : QWidget(parent), theme_(theme), circle_(circle)
{
    setObjectName(QStringLiteral("teamAvatarBadge"));
    setAccessibleName(QStringLiteral("群"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TeamBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AvatarPaint::teamBadge(painter, circle_, theme_);
}

OvixTeamAvatar::OvixTeamAvatar(const OvixTheme &theme, double side, QList<TeamAvatarFace> faces,
                               std::optional<QString> imageUrl, bool badge, QWidget *parent)
    : QWidget(parent), theme_(theme), side_(side), faces_(faces.mid(0, 9)), imageUrl_(std::move(imageUrl))
{
    if (faces_.isEmpty())
        faces_.append(TeamAvatarFace{QStringLiteral("?"), std::nullopt});
    // Sized after the "?" fallback, so there is one picture slot for each face kept, null until
    // setFacePicture fills it.
    facePictures_.resize(faces_.size());
    setFixedSize(avatarCeilSize(side, side));
    setAttribute(Qt::WA_TranslucentBackground);
    if (badge) {
        // The widget covers whole pixels; the circle keeps its fractional place inside it.
        const QRectF circle = teamBadgeRect(side);
        // For side 40 the circle spans 28.8 to 40, so the widget covers 28 to 40 and the circle
        // starts 0.8 inside it.
        const QRect cover = circle.toAlignedRect();
        auto *mark = new TeamBadge(theme_, circle.translated(-cover.topLeft()), this);
        mark->setGeometry(cover);
    }
}

QList<QRectF> OvixTeamAvatar::cellRects() const
{
    return teamAvatarCellRects(int(faces_.size()), side_);
}

bool OvixTeamAvatar::showsPicture() const
{
    // Both are needed: a picture set on an avatar without an address is kept, but the mosaic is
    // still drawn.
    return !imageUrl_.value_or(QString()).trimmed().isEmpty() && !picture_.isNull();
}

void OvixTeamAvatar::setPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

void OvixTeamAvatar::setFacePicture(int index, const QPixmap &picture)
{
    // Faces past the ninth were dropped, so pictures for them are ignored here.
    if (index < 0 || index >= facePictures_.size())
        return;
    facePictures_[index] = picture;
    update();
}

QSize OvixTeamAvatar::sizeHint() const
{
    return size();
}

void OvixTeamAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The last field, the badge flag, stays false because the TeamBadge child draws the badge when
    // one was asked for.
    AvatarPaint::TeamAvatarLook look{faces_, facePictures_, showsPicture() ? picture_ : QPixmap(), false};
    AvatarPaint::team(painter, QRectF(0, 0, side_, side_), look, theme_);
}

} // namespace orvane
