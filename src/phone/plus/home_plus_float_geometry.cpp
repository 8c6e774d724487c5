#include "phone/plus/home_plus_float_geometry.h"

#include <algorithm>

namespace orvane {

double homePlusFitHeight(int items)
{
    return std::max(items, 0) * HomePlusFloatGeometry::kRowHeight + HomePlusFloatGeometry::kFitExtra;
}

HomePlusFloatGeometry homePlusFloatGeometry(QSizeF screen, double topInset, double bottomInset,
                                            std::optional<QPointF> anchor, int items)
{
    using G = HomePlusFloatGeometry;
    G g;
    g.anchor = anchor.value_or(QPointF(screen.width() - G::kFallbackRight, G::kFallbackTop + topInset));
    const double fit = homePlusFitHeight(items);
    g.top = g.anchor.y() + G::kAnchorGap;
    const double lowest = screen.height() - bottomInset - fit;
    // A button so low that the menu would cross the bottom inset lifts the menu, never above
    // the top inset (nor below the screen on a screen too short for it).
    if (g.top > lowest)
        g.top = std::max(topInset, std::min(lowest, screen.height()));
    const double left = screen.width() - G::kRightMargin - G::kPanelWidth;
    g.arrowLeft = std::clamp(g.anchor.x() - left - G::kArrowWidth / 2, G::kArrowMinLeft, G::kArrowMaxLeft);
    g.arrow = QRectF(left + g.arrowLeft, g.top, G::kArrowWidth, G::kArrowHeight);
    g.panel = QRectF(left, g.top + G::kArrowHeight, G::kPanelWidth, std::max(items, 0) * G::kRowHeight);
    return g;
}

} // namespace orvane
