/*
 * Derives panel and column widths by plain arithmetic, with bounds that give way when the window
 * is too narrow for them.
 */
#include "desktop/controls/dsk_widths.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constexpr double kRailAndSplitter = 64 + 6;
constexpr double kStageReserveMax = 480;
constexpr double kListWidthMax = 420;
constexpr double kListWidthMin = 220;
} // namespace

double dskLoginBrandWidth(double width)
{
    if (!(width > 0)) // NaN too
        return 0;
    // A width of 1000 gives 390; at 400 the floor of 280 yields to half the width, 200.
    return std::min(std::clamp(0.39 * width, 280.0, 560.0), width / 2);
}

double dskClampListWidth(double requested, double total)
{
    const double available = std::max(total - kRailAndSplitter, 0.0);
    if (!(available > 0))
        return 0;
    const double reserve = std::min(available / 2, kStageReserveMax);
    const double upper = std::min(std::max(available - reserve, 0.0), kListWidthMax);
    const double lower = std::min(upper, kListWidthMin);
    // A total of 470 leaves 400 and reserves 200, so the list gets 200 whatever was requested.
    if (upper <= lower)
        return upper;
    if (std::isnan(requested))
        return lower;
    return std::clamp(requested, lower, upper);
}

double winSessionListWidth(double width)
{
    if (!std::isfinite(width))
        return 300;
    return 280 + 40 * std::clamp((width - 1024) / 576, 0.0, 1.0);
}

} // namespace orvane
