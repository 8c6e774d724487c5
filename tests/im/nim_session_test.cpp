#include "nim_session_fixture.h"

#include "core/transport/errors.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Returns a marker text when nothing was thrown, so an unexpected success shows up as a readable
// mismatch.
QString sessionFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &failure) {
        return failureText(failure);
    }
    return QStringLiteral("(no failure)");
}

// Also matches types derived from E. A null pointer, meaning the task did not fail, gives false,
// as does a failure of another type.
template<typename E>
bool sessionFailureIs(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Snapshot of the calls that reached the server and the SDK; the defaulted comparison lets one
// EXPECT_EQ cover every field.
struct SessionCallCounts
{
    int tokenRequests;
    int initialize;
    int login;
    int logout;
    int listClients;

    bool operator==(const SessionCallCounts &) const = default;
};

class NimSessionSignIn : public NimSessionTest
{
protected:
    // The totals run from the start of the test, so compare two snapshots to see what one step
    // did. The values must stay in the order of the struct's fields.
    SessionCallCounts counts()
    {
        return {tokenRequests(), sdk.script().calls(NimOp::Initialize), sdk.script().calls(NimOp::Login),
                sdk.script().calls(NimOp::Logout), sdk.script().calls(NimOp::GetLoginClients)};
    }
};

TEST_F(NimSessionSignIn, FirstSignInInitialisesWithAnEncryptedDatabaseAndCachesTheToken)
{
    signIn(QStringLiteral("ov1"));

    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov1"));
    EXPECT_FALSE(session->offlineMode());
    EXPECT_EQ(sdk.loginService().loginUser(), QStringLiteral("ov1"));
    EXPECT_EQ(storedToken(QStringLiteral("ov1")), tokenOf(QStringLiteral("ov1")));

    const NimInitOptions &options = sdk.initOptions();
    EXPECT_EQ(options.appKey, appKey());
    EXPECT_EQ(options.customClientType, 5);
    ASSERT_TRUE(options.database.has_value());
    // The key given to the SDK must be the one in secure storage, or a later run would read back a
    // key that does not fit the database.
    EXPECT_EQ(options.database->encryptionKey, storage->values().value(nimDatabaseKeyStorageKey()));
    EXPECT_EQ(options.database->encryptionKey.size(), kNimDatabaseKeyLength);
    EXPECT_FALSE(options.keepDatabaseInMemory);
    EXPECT_TRUE(options.sdkRootDir.endsWith(QStringLiteral("/nim/db-encrypted")));
    EXPECT_TRUE(QDir(options.sdkRootDir).exists());
    EXPECT_TRUE(log.has(QStringLiteral("云信 SDK 已初始化（native）")));
    EXPECT_TRUE(log.has(QStringLiteral("已登录云信 accid=ov1")));
}

TEST_F(NimSessionSignIn, ASecondSignInForTheSameAccountAndModeCallsNobody)
{
    signIn(QStringLiteral("ov1"));
    const SessionCallCounts before = counts();

    signIn(QStringLiteral("ov1"));

    // Even the query for other login clients must not be repeated.
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(log.has(QStringLiteral("云信已登录 accid=ov1")));
}

TEST_F(NimSessionSignIn, OverlappingSignInsForOneAccountShareOneAttempt)
{
    // Both are started before either is waited for, so the second call finds the first still under
    // way.
    Started<void> first(startSignIn(QStringLiteral("ov1")));
    Started<void> second(startSignIn(QStringLiteral("ov1")));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    EXPECT_FALSE(first.error());
    EXPECT_FALSE(second.error());
    settle();

    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(sdk.script().calls(NimOp::Initialize), 1);
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 1);
}

TEST_F(NimSessionSignIn, OverlappingSignInsShareTheFailureToo)
{
    serveTokens(QStringLiteral("stale"), QStringLiteral("stale"));
    Started<void> first(startSignIn(QStringLiteral("ov1")));
    Started<void> second(startSignIn(QStringLiteral("ov1")));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    EXPECT_TRUE(first.error());
    EXPECT_TRUE(second.error());
    // The two requests are the plain one and the refresh of a single shared attempt; an attempt of
    // its own for the second caller would add to them.
    EXPECT_EQ(tokenRequests(), 2);
}

TEST_F(NimSessionSignIn, ASignInForAnotherAccountWaitsForTheOneInFlight)
{
    // Holds the first login inside the SDK until the clock is advanced, which leaves a window to
    // start the second account.
    sdk.script().add(NimOp::Login, NimScriptedAnswer::delayed(std::chrono::milliseconds(100)));
    Started<void> first(startSignIn(QStringLiteral("ov1")));
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::Login) == 1; }));
    Started<void> second(startSignIn(QStringLiteral("ov2")));
    settle();
    EXPECT_EQ(tokenRequests(), 1) << "the second account must not start before the first is done";
    EXPECT_FALSE(first.done());

    time.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    EXPECT_FALSE(first.error());
    EXPECT_FALSE(second.error());
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(sdk.script().calls(NimOp::Logout), 1) << "another account signs the first one out";
    EXPECT_EQ(sdk.script().calls(NimOp::Initialize), 1);
    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov2"));
    EXPECT_EQ(sdk.loginService().loginUser(), QStringLiteral("ov2"));
}

TEST_F(NimSessionSignIn, AnInvalidTokenIsRefreshedOnceSavedAndUsed)
{
    // Only the plain request returns "stale". The service refuses it, the refresh returns tok-1,
    // and the second login succeeds: two requests and two logins. The cache must end with tok-1,
    // not the refused token.
    serveTokens(QStringLiteral("stale"));
    signIn(QStringLiteral("ov1"));

    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(server.requests().last().query.queryItemValue(QStringLiteral("refresh")), QStringLiteral("1"));
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 2);
    EXPECT_EQ(storedToken(QStringLiteral("ov1")), tokenOf(QStringLiteral("ov1")));
    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov1"));
    EXPECT_TRUE(log.has(QStringLiteral("云信登录凭证已失效，正在刷新后重试")));
}

TEST_F(NimSessionSignIn, ASecondRefusalFailsWithTheLoginText)
{
    serveTokens(QStringLiteral("stale"), QStringLiteral("still-stale"));
    const QString failure = sessionFailureOf([&] { runTask(startSignIn(QStringLiteral("ov1"))); });

    // The session wraps the SDK's code and description in its own text, and the refusal of the
    // refreshed token is the one reported, without a third login.
    EXPECT_EQ(failure, QStringLiteral("NIM login 失败 code=102302 invalid token"));
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 2);
    EXPECT_FALSE(session->signedInAccount());
    EXPECT_TRUE(log.has(QStringLiteral("云信登录失败 NIM login 失败 code=102302")));
}

TEST_F(NimSessionSignIn, OtherRefusalsAreNotRetried)
{
    // The scripted refusal covers one login. A wrong retry would reach the normal service and
    // succeed, so the expected failure text also proves there was none.
    sdk.script().add(NimOp::Login, NimScriptedAnswer::failure(nimcode::kServerError, QStringLiteral("busy")));
    const QString failure = sessionFailureOf([&] { runTask(startSignIn(QStringLiteral("ov1"))); });
    EXPECT_EQ(failure, QStringLiteral("NIM login 失败 code=500 busy"));
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 1);
}

TEST_F(NimSessionSignIn, OfflineWithoutACachedTokenFails)
{
    const QString failure = sessionFailureOf([&] { runTask(startSignIn(QStringLiteral("ov1"), true)); });
    EXPECT_EQ(failure, QStringLiteral("无本地云信凭据，无法离线登录"));
    // The missing token is noticed before the server or the SDK's login is tried.
    EXPECT_EQ(tokenRequests(), 0);
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 0);
}

TEST_F(NimSessionSignIn, OfflineUsesTheCachedTokenAndNeverRefreshes)
{
    signIn(QStringLiteral("ov1"));
    // A plain logout leaves the token in the cache, which the offline sign-in below depends on.
    runTask(session->logout());
    service->setAvailable(false);

    signIn(QStringLiteral("ov1"), true);
    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov1"));
    EXPECT_TRUE(session->offlineMode());
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_TRUE(log.has(QStringLiteral("已离线登录云信 accid=ov1")));

    // Online, this refusal would lead to a refresh and a second login; offline it must be final,
    // so the request count stays at 1 from the first sign-in.
    sdk.script().add(NimOp::Login, NimScriptedAnswer::failure(nimcode::kInvalidToken, QStringLiteral("invalid token")));
    service->setAvailable(true);
    runTask(session->logout());
    EXPECT_THROW(runTask(startSignIn(QStringLiteral("ov1"), true)), StateError);
    EXPECT_EQ(tokenRequests(), 1) << "an offline sign-in never asks the server";
}

TEST_F(NimSessionSignIn, ChangingModeSignsInAgainWithAFreshToken)
{
    signIn(QStringLiteral("ov1"));
    runTask(session->logout());
    signIn(QStringLiteral("ov1"), true);
    // Taken after the explicit logout, so that one is not mistaken for a sign-out caused by the
    // change of mode.
    const int logouts = sdk.script().calls(NimOp::Logout);

    signIn(QStringLiteral("ov1"));
    EXPECT_EQ(sdk.script().calls(NimOp::Logout), logouts) << "same account: no sign-out first";
    // The two requests belong to the first and last sign-ins. The offline one in between made
    // none, and the last asks again although a token is cached.
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_FALSE(session->offlineMode());
}

TEST_F(NimSessionSignIn, ARefusalThatEndedTheSdkSessionIsNotTakenForASignIn)
{
    signIn(QStringLiteral("ov1"));
    // Spoils the cached token while ov1 is still signed in online. The change to offline forces a
    // new login, which the service refuses and which ends the SDK's existing session.
    runTask(storage->write(nimTokenStorageKey(QStringLiteral("ov1")), QStringLiteral("wrong")));
    EXPECT_THROW(runTask(startSignIn(QStringLiteral("ov1"), true)), StateError);
    EXPECT_FALSE(session->signedInAccount());
    const int logins = sdk.script().calls(NimOp::Login);

    // If the session still believed ov1 was signed in, it would take the shortcut for a repeated
    // sign-in here and leave the SDK signed out; one more login shows that it did not.
    signIn(QStringLiteral("ov1"));
    EXPECT_EQ(sdk.script().calls(NimOp::Login), logins + 1);
    EXPECT_EQ(sdk.loginService().loginUser(), QStringLiteral("ov1"));
}

TEST_F(NimSessionSignIn, TheServersAccountIdIsTheOneSignedInAndCached)
{
    serveAccount(QStringLiteral("p1"), QStringLiteral("ov2"));
    signIn(QStringLiteral("p1"));
    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov2"));
    // The cache is keyed by the IM account, so p1 leaves a token under ov2 and nothing under its
    // own name.
    EXPECT_EQ(storedToken(QStringLiteral("ov2")), tokenOf(QStringLiteral("ov2")));
    EXPECT_FALSE(storedToken(QStringLiteral("p1")));
}

TEST_F(NimSessionSignIn, AnEmptyTokenIsNotCachedButStillTried)
{
    // These count as given values, not as absent ones, so the handler does not fall back to the
    // account's real token.
    serveTokens(QString(), QString());
    EXPECT_THROW(runTask(startSignIn(QStringLiteral("ov1"))), StateError);
    EXPECT_FALSE(storedToken(QStringLiteral("ov1")));
    // One login with the first token and one with the refreshed: the empty token goes through the
    // usual retry.
    EXPECT_EQ(sdk.script().calls(NimOp::Login), 2);
}

TEST_F(NimSessionSignIn, AFailedTokenCacheWriteIsLoggedAndTheSignInGoesOn)
{
    storage->setFailWrites(true);
    signIn(QStringLiteral("ov1"));
    EXPECT_EQ(session->signedInAccount(), QStringLiteral("ov1"));
    EXPECT_TRUE(log.has(QStringLiteral("云信凭据缓存写入失败，本次登录照常继续")));
}

TEST_F(NimSessionSignIn, AnUnreadableDatabaseKeyKeepsTheDatabaseInMemory)
{
    // Fails the read of the database key, not its use. The session then runs without a key, in
    // memory and under a separate root, so it does not open the encrypted database.
    storage->setFailReads(true);
    signIn(QStringLiteral("ov1"));

    const NimInitOptions &options = sdk.initOptions();
    EXPECT_FALSE(options.database.has_value());
    EXPECT_TRUE(options.keepDatabaseInMemory);
    EXPECT_TRUE(options.sdkRootDir.endsWith(QStringLiteral("/nim/db-plaintext")));
    EXPECT_TRUE(log.has(QStringLiteral("云信数据库密钥不可用，本次本地库只放内存")));
    // A failed read must not pass for a missing key: storing a new one could replace the key that
    // an existing database needs.
    EXPECT_FALSE(storage->values().contains(nimDatabaseKeyStorageKey()));
}

TEST_F(NimSessionSignIn, AFailedInitialiseIsTriedAgainAtTheNextSignIn)
{
    sdk.script().add(NimOp::Initialize, NimScriptedAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("bad root")));
    const QString failure = sessionFailureOf([&] { runTask(startSignIn(QStringLiteral("ov1"))); });
    EXPECT_EQ(failure, QStringLiteral("NIM initialize 失败 code=414 bad root"));
    // The flag is set only on success; otherwise the next sign-in would skip initialising and log
    // in to an SDK that is not ready.
    EXPECT_FALSE(session->initialised());

    signIn(QStringLiteral("ov1"));
    EXPECT_TRUE(session->initialised());
    EXPECT_EQ(sdk.script().calls(NimOp::Initialize), 2);
}

TEST_F(NimSessionSignIn, AMissingAppKeyFailsAfterTheTokenRequest)
{
    sessionAppKey.clear();
    const QString failure = sessionFailureOf([&] { runTask(startSignIn(QStringLiteral("ov1"))); });
    EXPECT_EQ(failure, QStringLiteral("品牌配置缺 nimAppKey（BRAND_CONFIG）"));
    // Pins the order: the token is fetched first, and the key is missed when the SDK is about to
    // be initialised.
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(sdk.script().calls(NimOp::Initialize), 0);
}

class NimSessionSignOut : public NimSessionTest
{
};

TEST_F(NimSessionSignOut, LogoutBeforeAnySignInDoesNothing)
{
    runTask(session->logout());
    // With no account signed in, the sign-out ends without reaching the SDK.
    EXPECT_EQ(sdk.script().calls(NimOp::Logout), 0);
}

TEST_F(NimSessionSignOut, LogoutKeepsTheCachedTokenForAnOfflineSignIn)
{
    signIn(QStringLiteral("ov1"));
    runTask(session->logout());
    EXPECT_FALSE(session->signedInAccount());
    // Signing out does not undo the initialisation, so a following sign-in has only to log in.
    EXPECT_TRUE(session->initialised());
    EXPECT_EQ(sdk.loginService().loginUser(), QString());
    EXPECT_EQ(storedToken(QStringLiteral("ov1")), tokenOf(QStringLiteral("ov1")));
}

TEST_F(NimSessionSignOut, ADeliberateSignOutForgetsTheAccountsTokens)
{
    serveAccount(QStringLiteral("p1"), QStringLiteral("ov2"));
    // The order matters: ov1 is current at the end, so the session must remember from the earlier
    // sign-in that p1 stands for ov2. Forgetting then covers both ov2 and ov1, while ov3, neither
    // named nor current, keeps its token.
    signIn(QStringLiteral("ov3"));
    signIn(QStringLiteral("p1"));
    signIn(QStringLiteral("ov1"));
    ASSERT_TRUE(storedToken(QStringLiteral("ov2")));

    runTask(session->logoutAndForgetToken(QStringLiteral("p1")));
    EXPECT_FALSE(storedToken(QStringLiteral("ov2"))) << "the IM account p1 signed in as";
    EXPECT_FALSE(storedToken(QStringLiteral("ov1"))) << "the IM account signed out";
    EXPECT_EQ(storedToken(QStringLiteral("ov3")), tokenOf(QStringLiteral("ov3")));
    EXPECT_FALSE(session->signedInAccount());
    EXPECT_THROW(runTask(startSignIn(QStringLiteral("ov2"), true)), StateError);
}

TEST_F(NimSessionSignOut, ADeliberateSignOutAfterAnOfflineSignInForgetsTheAccountItSignsOut)
{
    signIn(QStringLiteral("ov2")); // an earlier run signed in online and cached the token
    // Drops what the first session learned about accounts but keeps the stored token. With no
    // server answer to link p2 to ov2, the token can be found only through the account being
    // signed out.
    restartSession();
    signIn(QStringLiteral("ov2"), true);

    // Product account p2 (IM account ov2) signs out; this run never asked the server.
    runTask(session->logoutAndForgetToken(QStringLiteral("p2")));
    EXPECT_FALSE(storedToken(QStringLiteral("ov2")));
    EXPECT_THROW(runTask(startSignIn(QStringLiteral("ov2"), true)), StateError);
}

TEST_F(NimSessionSignOut, ASignOutBehindALoginThatNeverAnswersEndsAfterTheLoginsLimit)
{
    sdk.script().add(NimOp::Login, NimScriptedAnswer::noAnswer());
    Started<void> signingIn(startSignIn(QStringLiteral("ov1")));
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::Login) == 1; }));
    // The token is cached before the login is answered, so the sign-out has something to remove
    // even though the login never completes.
    ASSERT_TRUE(storedToken(QStringLiteral("ov1")));
    Started<void> signingOut(session->logoutAndForgetToken(QStringLiteral("ov1")));
    settle();
    EXPECT_FALSE(signingOut.done());

    // One millisecond short of the limit both tasks must still wait; the next step completes it.
    time.advance(kNimSignInCallLimit - std::chrono::milliseconds(1));
    settle();
    EXPECT_FALSE(signingIn.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(signingIn.waitDone());
    // The sign-in fails with the time-out, but the sign-out queued behind it still runs and ends
    // without an error.
    EXPECT_TRUE(sessionFailureIs<TimeoutException>(signingIn.error()));
    ASSERT_TRUE(signingOut.waitDone());
    EXPECT_FALSE(signingOut.error());
    EXPECT_FALSE(storedToken(QStringLiteral("ov1")));
    EXPECT_FALSE(session->signedInAccount());
}

TEST_F(NimSessionSignOut, AnSdkSignOutThatNeverAnswersEndsAfterItsLimit)
{
    signIn(QStringLiteral("ov1"));
    sdk.script().add(NimOp::Logout, NimScriptedAnswer::noAnswer());
    Started<void> signingOut(session->logout());
    settle();
    EXPECT_FALSE(signingOut.done());

    time.advance(kNimSignOutCallLimit);
    ASSERT_TRUE(signingOut.waitDone());
    // The time-out is only logged. The caller sees a normal end, and the session forgets the
    // account without the SDK's answer.
    EXPECT_FALSE(signingOut.error());
    EXPECT_FALSE(session->signedInAccount());
    EXPECT_TRUE(log.has(QStringLiteral("NIM logout: TimeoutException")));
}

TEST_F(NimSessionSignOut, ALoginThatAnswersAfterItsLimitDoesNotUndoTheSignOut)
{
    // The login outlives its limit by ten seconds: the sign-in times out and the queued sign-out
    // finishes before the SDK gets its answer.
    sdk.script().add(NimOp::Login, NimScriptedAnswer::delayed(kNimSignInCallLimit + std::chrono::seconds(10)));
    Started<void> signingIn(startSignIn(QStringLiteral("ov1")));
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::Login) == 1; }));
    Started<void> signingOut(session->logout());
    time.advance(kNimSignInCallLimit);
    ASSERT_TRUE(signingIn.waitDone());
    ASSERT_TRUE(signingOut.waitDone());
    ASSERT_EQ(sdk.script().calls(NimOp::Logout), 1);

    time.advance(std::chrono::seconds(10)); // the abandoned login signs the SDK in now
    // The first logout came too early to affect the late login, so the session must send a second
    // one when that login succeeds, or the SDK would stay signed in behind a signed-out session.
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::Logout) == 2; }));
    settle();
    EXPECT_EQ(sdk.loginService().loginUser(), QString());
    EXPECT_FALSE(session->signedInAccount());
}

TEST_F(NimSessionSignOut, AFailedSignOutStillForgetsTheAccount)
{
    signIn(QStringLiteral("ov1"));
    sdk.script().add(NimOp::Logout, NimScriptedAnswer::throwing(nimcode::kServerError, QStringLiteral("gone")));
    // The SDK's failure does not reach the caller: runTask would rethrow it and fail the test.
    runTask(session->logout());
    EXPECT_FALSE(session->signedInAccount());
    EXPECT_TRUE(log.has(QStringLiteral("NIM logout: code=500 gone")));
}

TEST_F(NimSessionSignOut, ALogoutWaitsForTheSignInInFlight)
{
    sdk.script().add(NimOp::Login, NimScriptedAnswer::delayed(std::chrono::milliseconds(100)));
    Started<void> signingIn(startSignIn(QStringLiteral("ov1")));
    // The logout must be requested while the login is already inside the SDK, or the test would
    // not cover the overlap.
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::Login) == 1; }));
    Started<void> signingOut(session->logout());
    settle();
    EXPECT_FALSE(signingOut.done());

    time.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(signingIn.waitDone());
    ASSERT_TRUE(signingOut.waitDone());
    EXPECT_FALSE(session->signedInAccount()) << "the sign-out came last";
    // Had the logout overtaken the login, the SDK would end signed in as ov1.
    EXPECT_EQ(sdk.loginService().loginUser(), QString());
}

} // namespace
} // namespace orvane::test
