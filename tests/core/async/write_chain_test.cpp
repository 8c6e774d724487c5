/*
 * Checks that WriteChain runs its writes one at a time in the order asked. The fixture's step()
 * builds writes that may wait at a gate, fail, or add their label to order, so a slow first write
 * shows whether a later one overtakes it.
 */
#include "core/async/one_shot.h"
#include "core/async/write_chain.h"
#include "run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

class WriteChainTest : public ::testing::Test
{
protected:
    // A write that waits for its gate (when given), then records its label or fails.
    std::function<QCoro::Task<void>()> step(QString label, std::optional<OneShot> gate = {}, bool fail = false)
    {
        // label and fail are read from the closure after the wait, so the chain must keep the step
        // alive until its task has ended.
        return [this, label, gate, fail]() -> QCoro::Task<void> {
            if (gate) {
                OneShot held = *gate;
                co_await held;
            }
            // The throw comes before the append, so a failed write leaves no label in order.
            if (fail)
                throw StateError(QStringLiteral("disk full ") + label);
            order.append(label);
        };
    }

    QStringList order;
};

TEST_F(WriteChainTest, WritesRunOneAfterAnotherInTheOrderAsked)
{
    WriteChain chain;
    OneShot slow;
    test::Started<void> first(chain.run(step(QStringLiteral("first"), slow)));
    test::Started<void> second(chain.run(step(QStringLiteral("second"))));
    test::Started<void> third(chain.run(step(QStringLiteral("third"))));
    EXPECT_TRUE(chain.busy());
    // second and third have no gate; a loop turn would let them log now if they were not held
    // behind first.
    QCoreApplication::processEvents();
    EXPECT_TRUE(order.isEmpty()) << "a later write overtook the slow one";

    slow.settle();
    ASSERT_TRUE(first.waitDone() && second.waitDone() && third.waitDone());
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));
    EXPECT_FALSE(chain.busy());
}

TEST_F(WriteChainTest, AFailureReachesItsOwnCallerOnlyAndTheChainGoesOn)
{
    WriteChain chain;
    OneShot slow;
    test::Started<void> failing(chain.run(step(QStringLiteral("a"), slow, true)));
    test::Started<void> next(chain.run(step(QStringLiteral("b"))));
    slow.settle();
    ASSERT_TRUE(failing.waitDone() && next.waitDone());
    EXPECT_THROW(std::rethrow_exception(failing.error()), StateError);
    EXPECT_FALSE(next.error());
    EXPECT_EQ(order, QStringList{"b"});
}

TEST_F(WriteChainTest, QueuedWritesRunAfterTheOwnerIsGone)
{
    auto chain = std::make_unique<WriteChain>();
    OneShot slow;
    test::Started<void> first(chain->run(step(QStringLiteral("first"), slow)));
    test::Started<void> second(chain->run(step(QStringLiteral("second"))));
    // first is waiting at its gate and second has not begun, so the queue must not depend on the
    // WriteChain object to move on.
    chain.reset();
    slow.settle();
    ASSERT_TRUE(first.waitDone() && second.waitDone());
    EXPECT_EQ(order, (QStringList{"first", "second"}));
}

} // namespace
} // namespace orvane
