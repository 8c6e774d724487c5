// A sign-in under way when the IM SDK closes (the program ends while the product server is
// still issuing the IM token): it must end without calling into the SDK.
#include "core/base/json.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "nim_session_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

TEST_F(NimSessionTest, ASignInWaitingForItsTokenEndsCancelledWhenTheSdkCloses)
{
    auto closing = std::make_unique<StandInNimSdk>(service, time);
    NimSessionDeps deps;
    deps.sdk = closing.get();
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = &databaseKey;
    deps.appKey = [] { return appKey(); };
    deps.dbRoot = [this](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
    deps.timers = &time;
    const std::shared_ptr<NimSession> over = createNimSession(std::move(deps));

    // The product server holds the token a moment.
    server.on(QStringLiteral("GET /api/v1/auth/nim-token"), [](const RecordedRequest &) {
        FakeReply reply = FakeReply::ok(QByteArray::fromStdString(Json{{"accid", "ov1"}, {"token", "tok-1"}}.dump()));
        reply.delay = std::chrono::milliseconds(150);
        return reply;
    });
    Started<void> signing(over->ensureLoggedIn(QStringLiteral("ov1"), sessionTokenOf(QStringLiteral("ov1")), core, 5));
    ASSERT_TRUE(spinUntil([&] { return tokenRequests() >= 1; }));
    ASSERT_FALSE(signing.done());

    closing.reset();
    ASSERT_TRUE(signing.waitDone());
    ASSERT_TRUE(signing.error());
    try {
        std::rethrow_exception(signing.error());
    } catch (const NimSdkException &failure) {
        EXPECT_EQ(failure.code(), nimcode::kCancelled);
    } catch (const std::exception &failure) {
        ADD_FAILURE() << "unexpected failure: " << failure.what();
    }
    EXPECT_FALSE(over->signedInAccount().has_value());
    // A sign-out after the SDK is gone still ends, without reaching it.
    EXPECT_NO_THROW(runTask(over->logout()));
}

} // namespace
} // namespace orvane::test
