#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orvane {

// Where the plus menu sits on its screen, in the screen's logical pixels.
struct HomePlusFloatGeometry
{
    static constexpr double kPanelWidth = 280;
    static constexpr double kRightMargin = 10;
    static constexpr double kRowHeight = 52;
    // The arrow's height, counted once in the height the menu must fit.
    static constexpr double kFitExtra = 6;
    static constexpr double kAnchorGap = 2;
    // With no plus button to hang under: this far from the right edge, this far below the top inset.
    static constexpr double kFallbackRight = 28;
    static constexpr double kFallbackTop = 56;
    static constexpr double kArrowWidth = 12;
    static constexpr double kArrowHeight = 6;
    static constexpr double kArrowMinLeft = 10;
    static constexpr double kArrowMaxLeft = 258;
    static constexpr double kRadius = 8;
    static constexpr double kSeparatorLeft = 52;
    static constexpr double kSeparatorRight = 12;

    QPointF anchor;   // the point the arrow points at
    double top = 0;   // the column of arrow and panel starts here
    double arrowLeft = 0; // the arrow's left inside the column
    QRectF arrow;     // the upward triangle's box
    QRectF panel;     // the rows' dark panel, right under the arrow
};

// The height the menu needs for `items` rows: 52 each, plus 6.
double homePlusFitHeight(int items);

// Lays the menu out for a screen with its top and bottom safe insets. `anchor` is the bottom
// centre of the plus button; none when the button could not be measured.
HomePlusFloatGeometry homePlusFloatGeometry(QSizeF screen, double topInset, double bottomInset,
                                            std::optional<QPointF> anchor, int items);

} // namespace orvane
