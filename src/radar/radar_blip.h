#pragma once

#include "core/records/radar_records.h"
#include "ui/kit/avatar.h"
#include "ui/theme/ovix_theme.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace orvane {

class FriendFaces;

// A round translucent ring behind an avatar, the avatar centred in it.
class RadarHalo final : public QWidget
{
public:
    RadarHalo(int side, const QString &key, QWidget *parent = nullptr);
    // Takes the avatar in place of the one before.
    void setAvatar(OvixAvatar *avatar);
    OvixAvatar *avatar() const { return avatar_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<OvixAvatar> avatar_;
};

// Fades and scales what it is set on about its middle; at full value it draws as is.
class RadarBlipEffect final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setValue(double value);
    double value() const { return value_; }

protected:
    void draw(QPainter *painter) override;

private:
    double value_ = 1;
};

// How a blip marks its person.
enum class RadarBlipMark { none, friendMark, asked };

// One person on the disc: a 36 px avatar in a 44 px halo with "已是好友" or "已申请" under it.
// It appears and leaves with a 200 ms animation (at once when motion is reduced); a click
// selects the person.
class RadarBlip final : public QWidget
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHaloLeft = (kWidth - 44) / 2;

    RadarBlip(const OvixTheme &theme, FriendFaces *faces, QWidget *parent = nullptr);

    void setPerson(const RadarPerson &person, RadarBlipMark mark);
    // Runs the appear/leave value to 1 (present) or 0 (leaving).
    void setPresent(bool present, bool reducedMotion);
    // Places the halo's box at `boxTopLeft` of the disc.
    void placeBox(QPointF boxTopLeft);
    void setOnTap(std::function<void()> tap) { tap_ = std::move(tap); }

    double value() const { return effect_->value(); }
    RadarHalo *halo() const { return halo_; }
    QLabel *markLabel() const { return mark_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    RadarHalo *halo_;
    QLabel *mark_;
    RadarBlipEffect *effect_;
    QVariantAnimation *motion_;
    QString madeFor_; // the letter and address the avatar was made for
    std::function<void()> tap_;
};

} // namespace orvane
