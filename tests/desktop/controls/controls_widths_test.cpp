/*
 * Runs the pane width rules through one table of inputs and expected widths, covering the minimum,
 * the cap, tight windows and numbers that are not finite. Rules that take one width are wrapped so
 * that they fit the same two-argument function pointer.
 */
#include "desktop/controls/dsk_widths.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane {
namespace {

struct DskWidthCase
{
    const char *rule;
    double (*apply)(double, double);
    double a;
    double b;
    double expected;
};

// The second argument is ignored; its table rows carry 0 there.
double brandWidthOf(double width, double) { return dskLoginBrandWidth(width); }
double sessionListWidthOf(double width, double) { return winSessionListWidth(width); }

TEST(DskWidths, RulesGiveTheLayoutWidths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The room left for the stage outranks the minimum: 100 of 1024 is raised to 220, yet 300 of
    // 500 gives 215, below that minimum. NaN must give a real number, 0 for the brand and 300 for
    // the session list.
    const DskWidthCase cases[] = {
        {"list 300/1024: under the 420 cap", dskClampListWidth, 300, 1024, 300},
        {"list 100/1024: raised to 220", dskClampListWidth, 100, 1024, 220},
        {"list 300/500: the stage keeps half", dskClampListWidth, 300, 500, 215},
        {"list 300/60: no room", dskClampListWidth, 300, 60, 0},
        {"list 900/2000: capped at 420", dskClampListWidth, 900, 2000, 420},
        {"brand 1000", brandWidthOf, 1000, 0, 390},
        {"brand 600: raised to 280", brandWidthOf, 600, 0, 280},
        {"brand 500: half the width", brandWidthOf, 500, 0, 250},
        {"brand 2000: capped at 560", brandWidthOf, 2000, 0, 560},
        {"brand 0", brandWidthOf, 0, 0, 0},
        {"brand NaN", brandWidthOf, nan, 0, 0},
        {"session list 800", sessionListWidthOf, 800, 0, 280},
        {"session list 1312", sessionListWidthOf, 1312, 0, 300},
        {"session list 2560", sessionListWidthOf, 2560, 0, 320},
        {"session list infinite", sessionListWidthOf, inf, 0, 300},
        {"session list NaN", sessionListWidthOf, nan, 0, 300},
    };
    for (const DskWidthCase &c : cases)
        EXPECT_DOUBLE_EQ(c.apply(c.a, c.b), c.expected) << c.rule;
}

} // namespace
} // namespace orvane
