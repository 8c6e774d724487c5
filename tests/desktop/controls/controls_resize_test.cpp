/*
 * Checks the layer that lays resize handles along a window's rim. The first test covers the plain
 * function that maps a point to an edge; the others press and look up the handle widgets in a
 * shown window and record the edges passed to the resize action. childAt() tells whether a handle
 * or the content gets the mouse at a point, which is how the disabled and maximised states are
 * checked.
 */
#include "desktop/controls/dsk_resize_layer.h"

#include "run_task.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskResizeLayer, HandleUnderAPoint)
{
    const QSizeF size(1024, 620);
    struct Case
    {
        QPointF point;
        std::optional<DskResizeEdge> edge;
    };
    // The top band covers y 7 but not 8. Along it a corner reaches at least 10 from the side and
    // ends before 16: x 10 is topLeft, x 16 is top, and x 1014 is 10 from the right, so topRight.
    const Case cases[] = {
        {{10, 4}, DskResizeEdge::topLeft}, // on the top band, 10 from the corner
        {{16, 4}, DskResizeEdge::top},
        {{500, 7}, DskResizeEdge::top},
        {{500, 8}, std::nullopt},
        {{1014, 4}, DskResizeEdge::topRight},
        {{3, 300}, DskResizeEdge::left},
        {{1020, 300}, DskResizeEdge::right},
        {{500, 615}, DskResizeEdge::bottom},
        {{5, 610}, DskResizeEdge::bottomLeft},
        {{1023, 619}, DskResizeEdge::bottomRight},
        {{500, 300}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskResizeEdgeAt(size, c.point), c.edge) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(dskResizeEdgeText(DskResizeEdge::bottomLeft), QStringLiteral("DskResizeEdge.bottomLeft"));
}

class ResizeLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layer becomes the parent of this widget, as childAt() below shows, so Qt deletes it
        // together with the layer.
        layer.setChild(new QWidget);
        layer.setResizeAction([this](DskResizeEdge edge) { edges.append(edge); });
        layer.resize(1024, 620);
        layer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer));
    }

    DskResizeLayer layer;
    QList<DskResizeEdge> edges;
};

TEST_F(ResizeLayerTest, PrimaryPressOnAHandleResizesFromItsEdgeOtherButtonsDoNot)
{
    // Looked up by position and not by name, to prove that the corner handle lies on top of its
    // neighbours there.
    QWidget *corner = layer.childAt(10, 4);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->objectName(), QStringLiteral("dsk-resize-topLeft"));
    QTest::mousePress(corner, Qt::RightButton);
    QTest::mouseRelease(corner, Qt::RightButton);
    EXPECT_TRUE(edges.isEmpty());
    QTest::mousePress(corner, Qt::LeftButton);
    QTest::mouseRelease(corner, Qt::LeftButton);
    QWidget *right = layer.findChild<QWidget *>(QStringLiteral("dsk-resize-right"));
    QTest::mousePress(right, Qt::LeftButton);
    EXPECT_EQ(edges, (QList<DskResizeEdge>{DskResizeEdge::topLeft, DskResizeEdge::right}));
}

TEST_F(ResizeLayerTest, ChildFillsTheLayerAndOwnsTheRimWhenDisabled)
{
    EXPECT_EQ(layer.child()->geometry(), QRect(0, 0, 1024, 620));
    layer.setResizeEnabled(false);
    // The same point gave the topLeft handle before; with resizing off, the content gets the mouse
    // there.
    EXPECT_EQ(layer.childAt(10, 4), layer.child());
}

// A maximised window's rim holds the caption's buttons (the close button in its corner).
TEST_F(ResizeLayerTest, HandlesAreOffWhileTheWindowIsMaximised)
{
    layer.showMaximized();
    // The window system may apply the new state later, so the test waits before it reads the
    // width, which differs once maximised.
    ASSERT_TRUE(test::spinUntil([this] { return layer.isMaximized(); }));
    EXPECT_EQ(layer.childAt(layer.width() - 4, 4), layer.child());
    EXPECT_FALSE(layer.findChild<QWidget *>(QStringLiteral("dsk-resize-topRight"))->isVisible());
    layer.showNormal();
    ASSERT_TRUE(test::spinUntil([this] { return !layer.isMaximized(); }));
    // Checked before the name is read, as childAt() returns nullptr where no child lies. The
    // handle must come back by itself once the window is normal again.
    ASSERT_NE(layer.childAt(layer.width() - 4, 4), nullptr);
    EXPECT_EQ(layer.childAt(layer.width() - 4, 4)->objectName(), QStringLiteral("dsk-resize-topRight"));
}

} // namespace
} // namespace orvane
