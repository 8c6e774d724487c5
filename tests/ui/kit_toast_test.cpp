/*
 * Checks where a toast is placed, how long it stays, which widget hosts it and how it slides. A
 * hand-driven clock is passed to each toast, so tests step to the exact millisecond before and at
 * a deadline without waiting. Leaving ends in a deferred delete, so a test first advances the
 * clock, then flushes the deletes, and then looks at its QPointer, which turns null once the toast
 * is gone.
 */
#include "ui/kit/ovix_toast.h"
#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_theme.h"
#include "manual_time.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantAnimation>
#include <chrono>
#include <gtest/gtest.h>

namespace orvane {
namespace {

class KitToastTest : public ::testing::Test
{
protected:
    KitToastTest()
    {
        page.resize(400, 700);
        page.show();
    }

    // Motion is off by default, so a toast is at its resting place at once and its geometry can be
    // read straight away.
    QPointer<OvixToast> show(const QString &text, bool motion = false)
    {
        return showOvixToast(&page, text, theme, time, [motion] { return motion; });
    }

    QList<OvixToast *> shown() const
    {
        QList<OvixToast *> toasts;
        // Every descendant widget is tested with dynamic_cast, which relies on C++ type
        // information and not on Qt's meta-object. Hidden toasts are left out.
        for (QWidget *child : page.findChildren<QWidget *>()) {
            if (auto *toast = dynamic_cast<OvixToast *>(child); toast && toast->isVisible())
                toasts.append(toast);
        }
        return toasts;
    }

    // Deferred deletes wait for the event loop, which these tests don't run; this delivers them
    // now, for all receivers.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    OvixTheme theme = ovixSnowTheme();
    test::ManualTime time;
    // Declared last so that it is destroyed first, taking its child toasts along while theme and
    // time still exist.
    QWidget page;
};

TEST_F(KitToastTest, FloatsAtTheBottomAndLeavesAfterTwoSeconds)
{
    QPointer<OvixToast> toast = show(QStringLiteral("已复制"));
    ASSERT_TRUE(toast);
    const QRect rest = toast->geometry();
    EXPECT_EQ(rest.left(), OvixToast::kSideMargin);
    EXPECT_EQ(rest.width(), 400 - 2 * OvixToast::kSideMargin);
    // QRect::bottom() is top plus height minus one, hence the extra 1.
    EXPECT_EQ(rest.bottom(), 700 - OvixToast::kBottomMargin - 1);

    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(toast && toast->isVisible());
    time.advance(std::chrono::milliseconds(1));
    flushDeletes();
    EXPECT_FALSE(toast);
}

TEST_F(KitToastTest, AHeldToastStaysForItsOwnTime)
{
    QPointer<OvixToast> toast = show(QStringLiteral("没有改成"));
    ASSERT_TRUE(toast);
    time.advance(std::chrono::milliseconds(1000));
    // The hold counts from this call, not from the showing: 1000 + 4000 puts the end at 5000, well
    // past the usual 2000.
    toast->holdFor(std::chrono::milliseconds(4000));
    time.advance(std::chrono::milliseconds(3999));
    flushDeletes();
    EXPECT_TRUE(toast && toast->isVisible());
    time.advance(std::chrono::milliseconds(1));
    flushDeletes();
    EXPECT_FALSE(toast);
}

TEST_F(KitToastTest, SecondToastReplacesTheFirst)
{
    QPointer<OvixToast> first = show(QStringLiteral("一"));
    // The first toast would have ended at 2000. The second starts at 1500, so at 3499 it must
    // still be visible.
    time.advance(std::chrono::milliseconds(1500));
    QPointer<OvixToast> second = show(QStringLiteral("二"));
    flushDeletes();
    EXPECT_FALSE(first);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front()->text(), QStringLiteral("二"));
    // The second one gets its own full two seconds.
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(second && second->isVisible());
}

TEST_F(KitToastTest, HostIsTheNearestScaffold)
{
    auto *scaffold = new OvixScaffold(theme, &page);
    auto *inner = new QWidget;
    scaffold->setBody(inner);
    auto *bottom = new QWidget;
    bottom->setFixedHeight(60);
    scaffold->setBottomNavigationBar(bottom);
    scaffold->setGeometry(0, 0, 300, 500);
    scaffold->show();
    QPointer<OvixToast> toast = showOvixToast(inner, QStringLiteral("好"), theme, time, [] { return false; });
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->parentWidget(), scaffold);
    // It floats above the page's bottom bar.
    EXPECT_EQ(toast->geometry().bottom(), 500 - 60 - OvixToast::kBottomMargin - 1);
}

TEST_F(KitToastTest, SlidesInAndOutWithTheirCurves)
{
    QPointer<OvixToast> toast = show(QStringLiteral("滑动"), true);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->slide().duration(), OvixToast::kInMillis);
    EXPECT_EQ(toast->slide().easingCurve(), OvixCurves::emphasizedDecelerate());
    // 700 is the page's height, so the toast starts just below the visible area and later leaves
    // to the same place.
    EXPECT_EQ(toast->slide().startValue().toInt(), 700);
    EXPECT_EQ(toast->slide().endValue().toInt(), toast->restingGeometry().y());

    time.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(toast->leaving());
    EXPECT_EQ(toast->slide().duration(), OvixToast::kOutMillis);
    EXPECT_EQ(toast->slide().easingCurve(), OvixCurves::emphasizedAccelerate());
    EXPECT_EQ(toast->slide().endValue().toInt(), 700);
}

} // namespace
} // namespace orvane
