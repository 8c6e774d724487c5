#pragma once

#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace orvane {

// What a switch draws in one state; the track's top-left corner is at the origin.
struct DskSwitchLook
{
    QRectF track;
    double trackRadius = 0;
    QColor trackColour;
    QRectF thumb;
    QColor thumbColour;
    QColor labelColour;

    bool operator==(const DskSwitchLook &) const = default;
};

inline constexpr double kDskSwitchWidth = 52;
inline constexpr double kDskSwitchHeight = 32;
inline constexpr QRgb kDskSwitchOn = 0xFF00C375;

DskSwitchLook dskSwitchLook(bool on, bool enabled, const SkinPalette &palette, std::optional<QColor> activeColour = {});
// The look a fraction t (0..1) of the way from one state to the other.
DskSwitchLook dskSwitchBlend(const DskSwitchLook &from, const DskSwitchLook &to, double t);

// An on/off row in the desktop style: the label, then the switch at the right end. A tap
// anywhere on the row asks the change action for the opposite value; the switch does not
// change itself, it shows the value it is given next. Without a change action it is disabled.
class DskSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    DskSwitch(const QString &label, const SkinPalette &palette, QWidget *parent = nullptr);

    void setValue(bool on);
    bool value() const { return isChecked(); }
    void setOnChange(std::function<void(bool)> onChange);
    void setActiveColour(std::optional<QColor> colour);

    // The switch's track inside the row.
    QRectF trackRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    void changeEvent(QEvent *event) override;

private:
    DskSwitchLook lookNow() const;
    void animateFrom(const DskSwitchLook &from);

    const SkinPalette *palette_;
    std::function<void(bool)> onChange_;
    std::optional<QColor> activeColour_;
    QVariantAnimation *motion_;
    DskSwitchLook from_;
};

} // namespace orvane
