#pragma once

#include "ui/kit/ovix_loading_orbit.h"
#include "ui/theme/ovix_motion.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace orvane {

enum class OvixLoadingSize { small, medium, large };

int ovixLoadingSide(OvixLoadingSize size);
QString toString(OvixLoadingSize size);

// The client's busy indicator: a star orbit turning once every 1600 ms.
class OvixLoading : public QWidget
{
public:
    static constexpr int kPeriodMillis = 1600;
    // The frame shown when motion is off.
    static constexpr double kStillFrame = 0.18;

    OvixLoading(const SkinPalette &palette, OvixLoadingSize size, QWidget *parent = nullptr);

    // Buttons draw it smaller than its size (18 or 16).
    void setSideOverride(std::optional<int> side);
    // Mono draws in one colour: the surrounding icon colour, the accent when there is none.
    // Otherwise the brand greens of the palette.
    void setMono(bool mono, std::optional<QColor> iconColour = std::nullopt);
    void setPalette(const SkinPalette &palette);
    void setMotionGate(OvixMotionGate gate);

    int side() const;
    double progress() const;
    bool ticking() const;
    const OvixLoadingTones &tones() const { return tones_; }
    QSize sizeHint() const override;
    const QVariantAnimation &animation() const { return *animation_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    const SkinPalette *palette_;
    OvixLoadingSize size_;
    std::optional<int> sideOverride_;
    bool mono_ = false;
    std::optional<QColor> iconColour_;
    OvixLoadingTones tones_;
    OvixMotionGate motionPlays_ = defaultMotionGate();
    QVariantAnimation *animation_;
};

} // namespace orvane
