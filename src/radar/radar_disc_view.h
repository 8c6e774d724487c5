#pragma once

#include "core/records/profile_records.h"
#include "radar/radar_placement.h"
#include "radar/radar_state.h"
#include "ui/theme/ovix_theme.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QVariantAnimation;

namespace orvane {

class CoreClient;
class FriendFaces;
class RadarBlip;
class RadarHalo;

// The 280 × 280 disc (key "radar-disc"): the turning sweep (4 s a turn), the user in the
// middle and a blip per dot, floating gently (3.2 s a cycle) unless motion is reduced. Places
// are computed when the dots change, not per frame.
class RadarDiscView final : public QWidget
{
public:
    RadarDiscView(const OvixTheme &theme, FriendFaces *faces, QWidget *parent = nullptr);

    // The user's own face: their avatar (an absolute address, none for the letter) and letter.
    void setMe(const QString &letter, const std::optional<QString> &face);
    // The dots as the state has them; `select` is what a tap on a blip runs.
    void setDots(const RadarState &state, std::function<void(const QString &accid)> select);
    void setReducedMotion(bool reduced);

    bool reducedMotion() const { return reduced_; }
    double sweep() const { return sweep_; }
    double floatValue() const { return float_; }
    RadarBlip *blip(const QString &accid) const { return blips_.value(accid); }
    const RadarOffsets &offsets() const { return offsets_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeBlips();

    OvixTheme theme_;
    QPointer<FriendFaces> faces_;
    RadarHalo *meHalo_;
    QString meMadeFor_;
    QVariantAnimation *sweepMotion_;
    QVariantAnimation *floatMotion_;
    double sweep_ = 0;
    double float_ = 0;
    bool reduced_ = false;
    QHash<QString, RadarBlip *> blips_;
    RadarOffsets offsets_;
};

} // namespace orvane
