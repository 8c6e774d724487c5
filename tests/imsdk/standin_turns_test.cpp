#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk_client/client_turns.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

QCoro::Task<void> turnsNeverAnswered(ClientTurns *turns) { co_await turns->never(); }

QCoro::Task<void> turnsAfter(ClientTurns *turns, std::chrono::milliseconds delay)
{
    co_await turns->after(delay);
}

// A call the stand-in never answers (or has not answered yet) must not keep its frame for
// good: it is cancelled when the turns go away, and never goes on into the dead stand-in.
TEST(ClientTurns, CallsStillWaitingAreCancelledWhenTheTurnsGoAway)
{
    test::ManualTime time;
    auto turns = std::make_unique<ClientTurns>(time);
    test::Started<void> hung(turnsNeverAnswered(turns.get()));
    test::Started<void> delayed(turnsAfter(turns.get(), std::chrono::seconds(5)));
    test::Started<void> nextTurn(turnsAfter(turns.get(), std::chrono::milliseconds(0)));
    EXPECT_FALSE(hung.done() || delayed.done() || nextTurn.done());

    turns.reset();
    for (test::Started<void> *call : {&hung, &delayed, &nextTurn}) {
        ASSERT_TRUE(call->done() && call->error());
        try {
            std::rethrow_exception(call->error());
        } catch (const NimSdkException &failure) {
            EXPECT_EQ(failure.code(), nimcode::kCancelled);
        }
    }
    EXPECT_EQ(time.activeTimers(), 0);
}

} // namespace
} // namespace orvane
