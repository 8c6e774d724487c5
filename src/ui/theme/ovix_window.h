#pragma once

class QWidget;

namespace orvane {

// Window-size rules of the portrait layout.
namespace OvixWindow {
inline constexpr double kCompactBelow = 600;
inline constexpr double kPortraitWidth = 390;
inline constexpr double kRowHeight = 56;

// 390 from 600 wide on (and for a width that is not a number), else unbounded (infinity).
double portraitMaxWidth(double width);
// The same for the window the widget is in.
double portraitMaxWidthOf(const QWidget &widget);

bool isCompactWindow(double width);
bool isCompactWindow(const QWidget &widget);

// A list row: 56, grown with the text scale above 1, never shrunk below it.
double textRowHeight(double textScale);
} // namespace OvixWindow

// What the system keeps from the bottom of a page: the on-screen keyboard, the gesture area and
// the padding already given. All zero on the desktop.
struct MediaInsets
{
    double viewInsetBottom = 0;
    double systemGestureInsetBottom = 0;
    double paddingBottom = 0;
};

// The extra bottom space that keeps content above the system's gesture area.
double composerGestureGuard(const MediaInsets &media);

} // namespace orvane
