/*
 * Checks the window rules and the widgets that apply them. The first tests call pure functions for
 * width limits, row height and the gesture guard; the scaffold tests then set the same kind of
 * insets on a real page and read the resulting margins and positions. The last test covers the
 * Chinese labels and the translator for Qt's own edit menus.
 */
#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_window.h"
#include "ui/theme/zh_toolbar.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace orvane {
namespace {

// Infinity means that no limit applies, and it compares equal to itself, so the table can use it
// as an expected value.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

TEST(ThemeWindow, PortraitWidthIsBoundFrom600)
{
    // The limit of 390 starts at exactly 600. NaN is limited too: it fails every comparison, so a
    // rule written as "below 600 is unbounded" sends it to the bounded side.
    const struct
    {
        double width;
        double max;
    } cases[] = {{599.9, kUnbounded}, {600, 390}, {1200, 390}, {0, kUnbounded}, {std::nan(""), 390}, {kUnbounded, 390}};
    for (const auto &c : cases)
        EXPECT_EQ(OvixWindow::portraitMaxWidth(c.width), c.max) << c.width;
    EXPECT_TRUE(OvixWindow::isCompactWindow(599.9));
    EXPECT_FALSE(OvixWindow::isCompactWindow(600));
}

TEST(ThemeWindow, TextRowGrowsOnlyWithLargerText)
{
    // The row never drops below 56. At a scale of 1.25 it becomes 56 * 1.25 = 70.
    EXPECT_EQ(OvixWindow::textRowHeight(0.8), 56);
    EXPECT_EQ(OvixWindow::textRowHeight(1.0), 56);
    EXPECT_DOUBLE_EQ(OvixWindow::textRowHeight(1.25), 70);
}

TEST(ThemeWindow, GestureGuard)
{
    // The guard is the second inset less the third: 34 - 20 = 14. A negative difference (20 - 34)
    // and an infinite inset both give 0.
    const struct
    {
        MediaInsets media;
        double guard;
    } cases[] = {
        {{0, 34, 20}, 14},
        {{300, 34, 20}, 0}, // the keyboard is up
        {{0, 20, 34}, 0},
        {{0, kUnbounded, 0}, 0},
        {{0, 0, 0}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(composerGestureGuard(c.media), c.guard) << c.media.viewInsetBottom << " " << c.media.systemGestureInsetBottom;
}

TEST(ThemeScaffold, BodySitsInTheSafeAreaPaddedByTheGuard)
{
    OvixScaffold page(ovixSnowTheme());
    auto *body = new QLabel(QStringLiteral("内容"));
    page.setBody(body);
    ASSERT_EQ(page.safeArea()->objectName(), QStringLiteral("page-safe-area"));
    EXPECT_EQ(body->parentWidget(), page.safeArea());

    page.setMediaInsets({0, 34, 20});
    EXPECT_EQ(page.safeArea()->layout()->contentsMargins().bottom(), 14);
    // Same insets with the keyboard up: the margin must fall back from 14 to 0, so each call
    // replaces the earlier guard and doesn't add to it.
    page.setMediaInsets({280, 34, 20});
    EXPECT_EQ(page.safeArea()->layout()->contentsMargins().bottom(), 0);
}

TEST(ThemeScaffold, BackgroundAndFloatingButton)
{
    const OvixTheme theme = ovixDarkTheme();
    OvixScaffold page(theme);
    EXPECT_EQ(page.backgroundColor().rgba(), theme.pageBg.rgba());
    page.setBackgroundColor(QColor(Qt::red));
    EXPECT_EQ(page.backgroundColor(), QColor(Qt::red));

    auto *bottom = new QWidget;
    bottom->setFixedHeight(50);
    auto *fab = new QPushButton(QStringLiteral("+"));
    page.setBottomNavigationBar(bottom);
    page.setFloatingActionButton(fab);
    page.resize(400, 700);
    // Showing the page runs its layout; before that the button's geometry means nothing.
    page.show();
    // QRect::right() is x + width - 1, hence the extra 1 here and for bottom().
    EXPECT_EQ(fab->geometry().right(), 400 - OvixScaffold::kFloatingMargin - 1);
    // The button sits above the 50 pixel bar, not over it.
    EXPECT_EQ(fab->geometry().bottom(), 700 - 50 - OvixScaffold::kFloatingMargin - 1);
}

TEST(ThemeScaffold, AdaptiveFrameHasOneCompactLayout)
{
    auto *child = new QLabel;
    OvixAdaptiveFrame frame(child);
    EXPECT_EQ(frame.objectName(), QStringLiteral("layout-compact"));
    EXPECT_EQ(frame.child(), child);
    // Asserted, because the next lines go through the parent pointer.
    ASSERT_NE(child->parentWidget(), nullptr);
    EXPECT_EQ(child->parentWidget()->objectName(), QStringLiteral("pane-primary"));
    EXPECT_EQ(child->parentWidget()->parentWidget(), &frame);
    EXPECT_EQ(frame.findChild<QWidget *>(QStringLiteral("pane-primary")), frame.primaryPane());
    frame.resize(300, 200);
    frame.show();
    EXPECT_EQ(child->size(), frame.size()) << "the body fills the frame";
}

TEST(ThemeZhLabels, CountersAndMenus)
{
    // Minus one is the answer for a reached limit, while 0 still counts as a number of characters
    // left.
    EXPECT_EQ(zhRemainingCharacters(-1), QStringLiteral("已达字数上限"));
    EXPECT_EQ(zhRemainingCharacters(0), QStringLiteral("还可输入0字"));
    EXPECT_EQ(zhRemainingCharacters(12), QStringLiteral("还可输入12字"));
    EXPECT_EQ(zhTabLabel(2, 5), QStringLiteral("第 2 个标签，共 5 个"));
    // The answer depends on the context as well as the text: the same "&Copy" is translated for a
    // line edit and left alone for a file dialog.
    ZhToolbarTranslator translator;
    EXPECT_EQ(translator.translate("QLineEdit", "&Copy"), QStringLiteral("复制"));
    EXPECT_EQ(translator.translate("QWidgetTextControl", "Select All"), QStringLiteral("全选"));
    EXPECT_TRUE(translator.translate("QFileDialog", "&Copy").isEmpty());
}

} // namespace
} // namespace orvane
