#pragma once

#include "ui/kit/avatar_geometry.h"
#include "ui/theme/ovix_theme.h"
#include "core/records/team_directory_faces.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace orvane {

// A person: the picture when one is given for its address, else a letter on the brand
// gradient (or the grey placeholder look). Network loading belongs to the caller, which
// hands over the picture with setPicture once it has it.
class OvixAvatar : public QWidget
{
public:
    OvixAvatar(const OvixTheme &theme, AvatarSpec spec, QWidget *parent = nullptr);

    const AvatarSpec &spec() const { return spec_; }
    AvatarLook look() const { return avatarLook(spec_, !picture_.isNull()); }
    void setPicture(const QPixmap &picture);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    AvatarSpec spec_;
    QPixmap picture_;
};

// The small circle with the team glyph at a team avatar's corner.
class TeamBadge : public QWidget
{
public:
    // `circle` is where the badge sits in the widget's own coordinates (a fraction of a pixel
    // in from its edges when placed on a fractional corner).
    TeamBadge(const OvixTheme &theme, QRectF circle, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    QRectF circle_;
};

// A team: its picture, else a mosaic of up to nine member faces, optionally with the badge.
class OvixTeamAvatar : public QWidget
{
public:
    OvixTeamAvatar(const OvixTheme &theme, double side, QList<TeamAvatarFace> faces,
                   std::optional<QString> imageUrl = std::nullopt, bool badge = false, QWidget *parent = nullptr);

    // The faces drawn: the first nine, or one "?" face when none were given.
    const QList<TeamAvatarFace> &faces() const { return faces_; }
    QList<QRectF> cellRects() const;
    bool showsPicture() const;
    // Pictures arrive from the caller: the team's own, and the members' by face index.
    void setPicture(const QPixmap &picture);
    void setFacePicture(int index, const QPixmap &picture);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OvixTheme theme_;
    double side_;
    QList<TeamAvatarFace> faces_;
    QList<QPixmap> facePictures_;
    std::optional<QString> imageUrl_;
    QPixmap picture_;
};

} // namespace orvane
