/*
 * Checks what a stack of routes reports, and what stays visible, as pages open, close and get
 * replaced. A journal turns route signals and observer calls into one ordered list of short lines,
 * which a test takes and compares whole, so a changed order fails as surely as a lost event. The
 * fixture starts with a root called home and an empty journal, and pages opened through its helper
 * are watched from then on. The last two tests use stacks of their own, to delete one under a
 * waiting push and to count page changes.
 */
#include "ui/nav/page_stack.h"
#include "app/root/update_page_observer.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Writes every route event and observer call as one short line.
class Journal final : public NavigatorObserver
{
public:
    // The name is copied into the handlers, so they need not read the route while it is going
    // away. Signals sent before this call are not recorded. The handlers hold a bare this, so the
    // journal must outlive the routes it watches.
    void watch(PageRoute *route)
    {
        const QString name = route->name();
        QObject::connect(route, &PageRoute::shown, [this, name] { lines << name + QStringLiteral(" shown"); });
        QObject::connect(route, &PageRoute::covered, [this, name] { lines << name + QStringLiteral(" covered"); });
        QObject::connect(route, &PageRoute::uncovered, [this, name] { lines << name + QStringLiteral(" uncovered"); });
        QObject::connect(route, &PageRoute::popped, [this, name](const QVariant &result) {
            lines << name + QStringLiteral(" popped ") + result.toString();
        });
    }
    void didPush(PageRoute *route, PageRoute *previous) override { note(QStringLiteral("push"), route, previous); }
    void didPop(PageRoute *route, PageRoute *previous) override { note(QStringLiteral("pop"), route, previous); }
    void didRemove(PageRoute *route, PageRoute *previous) override { note(QStringLiteral("remove"), route, previous); }
    void didChangeTop(PageRoute *top, PageRoute *previous) override { note(QStringLiteral("top"), top, previous); }

    // Hands over the lines and leaves the list empty, so each comparison covers just what happened
    // since the last take.
    QStringList take() { return std::exchange(lines, {}); }
    QStringList lines;

private:
    void note(const QString &what, PageRoute *route, PageRoute *previous)
    {
        // A push of detail over home reads "push detail home"; a missing previous route is written
        // as "-".
        lines << QStringLiteral("%1 %2 %3").arg(what, route->name(), previous ? previous->name() : QStringLiteral("-"));
    }
};

class PageStackTest : public ::testing::Test
{
protected:
    PageStackTest()
    {
        stack->resize(400, 300);
        stack->addObserver(&journal);
        // The root can be watched only once setRoot() has returned it. The take() then drops the
        // lines of the setup, so tests start from an empty journal.
        journal.watch(stack->setRoot(new QWidget, {QStringLiteral("home")}));
        journal.take();
    }
    // The stack is deleted in the body, while the journal member still exists, because closing
    // routes may still write to it.
    ~PageStackTest() override { delete stack; }

    PageRoute *openPage(const QString &name, RouteKind kind = RouteKind::Page)
    {
        PageRoute *route = stack->open(new QWidget, {name, kind});
        journal.watch(route);
        return route;
    }

    PageStack *stack = new PageStack;
    Journal journal;
};

TEST_F(PageStackTest, APushedPageEndsWithItsResultAndTheEventsComeInOrder)
{
    auto *page = new QWidget;
    // push() ends only when its route does, so it is started and left waiting while the test goes
    // on.
    test::Started<QVariant> pushed(stack->push(page, {QStringLiteral("detail")}));
    journal.watch(stack->top());
    EXPECT_EQ(journal.take(), (QStringList{"home covered", "push detail home", "top detail home"}));
    EXPECT_EQ(PageRoute::of(page), stack->top());
    EXPECT_EQ(page->geometry(), stack->rect());

    EXPECT_TRUE(stack->pop(QStringLiteral("saved")));
    ASSERT_TRUE(pushed.waitDone());
    EXPECT_EQ(pushed.value()->toString(), QStringLiteral("saved"));
    // The route's own result comes first, then the page below is uncovered, and the observers hear
    // of it last.
    EXPECT_EQ(journal.take(), (QStringList{"detail popped saved", "home uncovered", "pop detail home", "top home detail"}));
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(stack->pop()); // the first route stays
}

TEST_F(PageStackTest, APopupLeavesThePageBelowVisibleAFullPageHidesIt)
{
    stack->show();
    QWidget *home = stack->top()->page();
    PageRoute *dialog = openPage(QStringLiteral("dialog"), RouteKind::Popup);
    EXPECT_TRUE(home->isVisible());
    // The full page hides the popup as well as the page under it, and one pop has to bring both
    // back.
    PageRoute *full = openPage(QStringLiteral("full"));
    EXPECT_FALSE(home->isVisible());
    EXPECT_FALSE(dialog->page()->isVisible());
    stack->pop();
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(dialog->page()->isVisible());
    EXPECT_FALSE(full->isActive());
}

TEST_F(PageStackTest, BackAsksTheGuardsOfTheTopRoute)
{
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::NothingToPop);
    PageRoute *page = openPage(QStringLiteral("page"));
    bool locked = true;
    // A guard returns true to allow the pop. It reads locked by reference, so the same guard
    // refuses first and agrees later.
    const int guard = page->addPopGuard([&] { return !locked; });
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);
    EXPECT_EQ(stack->top(), page);
    locked = false;
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
    EXPECT_EQ(stack->depth(), 1);

    PageRoute *again = openPage(QStringLiteral("again"));
    again->addPopGuard([] { return false; });
    // This page was popped already; taking its guard away must leave the refusing guard of the new
    // route alone.
    page->removePopGuard(guard);
    stack->pop(); // an explicit pop is not asked
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackTest, ARouteTakenFromBelowTheTopIsRemovedNotPopped)
{
    PageRoute *lower = openPage(QStringLiteral("lower"));
    openPage(QStringLiteral("upper"));
    journal.take();
    stack->remove(lower, QStringLiteral("gone"));
    // The second name in the remove line is the route above. The top stays as it was, so no top or
    // uncovered line may appear.
    EXPECT_EQ(journal.take(), (QStringList{"lower popped gone", "remove lower upper"}));
    EXPECT_EQ(stack->top()->name(), QStringLiteral("upper"));
}

TEST_F(PageStackTest, ANewRootDropsEveryRouteAndCountsAsTheFirstPage)
{
    openPage(QStringLiteral("a"));
    openPage(QStringLiteral("b"));
    journal.take();
    stack->setRoot(new QWidget, {QStringLiteral("signin")});
    // Results go out from the top down, removals from the bottom up, and then the new root is
    // pushed with nothing before it. The text after "popped" is empty because these routes end
    // without a result.
    EXPECT_EQ(journal.take(), (QStringList{"b popped ", "a popped ", "home popped ", "remove home signin",
                                           "remove a signin", "remove b signin", "push signin -", "top signin b"}));
    EXPECT_EQ(stack->depth(), 1);
}

TEST(PageStackLifetime, AWaitingPushEndsWithTheStack)
{
    auto *stack = new PageStack;
    stack->setRoot(new QWidget, {QStringLiteral("home")});
    test::Started<QVariant> pushed(stack->push(new QWidget, {QStringLiteral("page")}));
    // Deleting the stack must finish the waiting push with an invalid QVariant; otherwise its
    // caller would wait for good.
    delete stack;
    ASSERT_TRUE(pushed.waitDone());
    EXPECT_FALSE(pushed.value()->isValid());
}

TEST(UpdatePageObserverTest, ADialogIsNoPageChangeAFullPageIs)
{
    PageStack stack;
    int changes = 0;
    UpdatePageObserver observer([&] { ++changes; });
    stack.addObserver(&observer);
    // The steps build on one stack, and changesAfter is a running total: opening the full page
    // makes it 1, the sheet over it adds nothing, and closing the page makes it 2.
    struct Step
    {
        const char *what;
        std::function<void()> run;
        int changesAfter;
    };
    const std::vector<Step> steps = {
        {"the window's first page", [&] { stack.setRoot(new QWidget, {QStringLiteral("home")}); }, 0},
        {"a dialog opens", [&] { stack.open(new QWidget, {QStringLiteral("d"), RouteKind::Popup}); }, 0},
        {"the dialog closes", [&] { stack.pop(); }, 0},
        {"a full page opens", [&] { stack.open(new QWidget, {QStringLiteral("p")}); }, 1},
        {"a sheet over it", [&] { stack.open(new QWidget, {QStringLiteral("s"), RouteKind::Popup}); }, 1},
        {"the sheet is left by back", [&] { stack.maybePop(); }, 1},
        {"the full page closes", [&] { stack.pop(); }, 2},
    };
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(changes, step.changesAfter) << step.what;
    }
}

} // namespace
} // namespace orvane
