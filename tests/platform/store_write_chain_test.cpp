/*
 * Checks that a write chain runs its writes one at a time in the order they were handed in, and
 * that a failed write does not block the ones after it. Two lists carry the evidence: order holds
 * the labels of the writes that succeeded, log the lines sent to the debug log.
 */
#include "platform/store_write_chain.h"

#include "core/base/debug_log.h"
#include "platform/secure_storage.h"
#include "run_task.h"
#include "test_gate.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class StoreWriteChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugLog::instance().setSink([this](const QString &line) { log.append(line); });
    }
    void TearDown() override { DebugLog::instance().setSink({}); }

    // A write that waits for its gate, then records its label (or fails).
    std::function<QCoro::Task<void>()> step(QString label, test::TestGate *gate = nullptr, bool fail = false)
    {
        // The captures live in the returned function object and not in the coroutine's frame, so
        // whoever runs the step must keep that object until the write has ended.
        return [this, label, gate, fail]() -> QCoro::Task<void> {
            if (gate)
                co_await gate->wait();
            // Thrown after the gate and before the label is recorded, so a failed write never
            // shows up in order.
            if (fail)
                throw SecureStorageFailure(QStringLiteral("disk full ") + label);
            order.append(label);
        };
    }

    QStringList order;
    QStringList log;
};

TEST_F(StoreWriteChainTest, WritesRunOneAfterAnotherInOrder)
{
    StoreWriteChain chain(QStringLiteral("sample"));
    test::TestGate slow;
    // The first write stops at the closed gate; the other two have no gate and could finish at
    // once if the chain did not hold them.
    test::Started<void> first(chain.run(step(QStringLiteral("first"), &slow)));
    test::Started<void> second(chain.run(step(QStringLiteral("second"))));
    test::Started<void> third(chain.run(step(QStringLiteral("third"))));
    EXPECT_TRUE(chain.busy());
    EXPECT_TRUE(order.isEmpty()); // the later writes wait for the slow one
    EXPECT_FALSE(second.done());

    slow.open();
    ASSERT_TRUE(first.waitDone() && second.waitDone() && third.waitDone());
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_FALSE(chain.busy());
}

TEST_F(StoreWriteChainTest, AFailedWriteIsLoggedAndTheChainGoesOn)
{
    StoreWriteChain chain(QStringLiteral("sample"));
    // The chain keeps this failure to itself: runTask returns normally, and the one trace is the
    // log line checked below.
    test::runTask(chain.run(step(QStringLiteral("a"), nullptr, true)));
    test::runTask(chain.run(step(QStringLiteral("b"))));
    EXPECT_EQ(order, QStringList{QStringLiteral("b")});
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("sample write failed: "))) << log.first().toStdString();
}

TEST_F(StoreWriteChainTest, ACheckedWriteHandsItsFailureBack)
{
    StoreWriteChain chain(QStringLiteral("sample"));
    // Unlike run, runChecked passes the exception to its caller and logs nothing; the next write
    // still goes through.
    EXPECT_THROW(test::runTask(chain.runChecked(step(QStringLiteral("c"), nullptr, true))), SecureStorageFailure);
    test::runTask(chain.runChecked(step(QStringLiteral("d"))));
    EXPECT_EQ(order, QStringList{QStringLiteral("d")});
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
} // namespace orvane
