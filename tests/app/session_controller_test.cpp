/*
 * Runs the session controller over real store code and an in-memory storage, with the server's
 * sign-out replaced by a lambda that records the tokens it gets. Tests drive the coroutines to
 * their end with test::runTask, then compare the controller's current session, the keys left in
 * the storage and the recorded tokens. The test and the controller share one store, so saved state
 * can be prepared or read without going through the controller.
 */
#include "app/session/auth_session_controller.h"
#include "app/session/session_edits.h"
#include "app/session/session_store.h"
#include "core/transport/errors.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

class AuthSessionControllerTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so storage must stand before store and store before
    // controller. The lambda captures this and reaches signedOut and serverFails when it is
    // called; both are declared ahead of the controller and outlive it.
    AuthSessionControllerTest()
        : store(createSessionStore(storage)),
          controller(store, [this](QString token) -> QCoro::Task<void> {
              // Recorded before the possible throw, so signedOut proves the server was asked even
              // in the failing case.
              signedOut.append(token);
              if (serverFails)
                  throw StateError(QStringLiteral("offline"));
              co_return;
          })
    {
    }

    SessionInfo sessionOf(const QString &accid) { return {accid, QStringLiteral("token-") + accid, std::nullopt}; }
    QStringList listed() const
    {
        // Decodes the list straight from the storage, so a check sees what was written and not
        // what the store or the controller remembers.
        QStringList ids;
        for (const AccountInfo &account : decodeSavedAccounts(storage->values().value(sessionAccountsKey())))
            ids.append(account.accid);
        return ids;
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<AccountSessionStore> store;
    QStringList signedOut;
    bool serverFails = false;
    AuthSessionController controller;
};

TEST_F(AuthSessionControllerTest, LoginIsCurrentOnlyOnceSaved)
{
    QSignalSpy changes(&controller, &AuthSessionController::sessionChanged);
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    EXPECT_EQ(controller.session(), sessionOf(QStringLiteral("A")));
    EXPECT_EQ(changes.count(), 1);

    // With writes failing, the login of B must throw and change nothing: A stays current and the
    // signal count stays at the 1 left by the first login.
    storage->setFailWrites(true);
    EXPECT_THROW(test::runTask(controller.applyLogin(sessionOf(QStringLiteral("B")))), SecureStorageFailure);
    EXPECT_EQ(controller.session(), sessionOf(QStringLiteral("A")));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AuthSessionControllerTest, LogoutTellsTheServerEvenWhenItFailsAndForgetsOnlyThatAccount)
{
    // The last login becomes the active one, so A is current here and B is merely saved.
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("B"))));
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    serverFails = true;
    test::runTask(controller.logout());
    EXPECT_EQ(signedOut, QStringList{QStringLiteral("token-A")});
    EXPECT_EQ(controller.session(), std::nullopt);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(storage->values().contains(sessionKeyOf(QStringLiteral("B"))));
    // B still has its session key, yet nothing loads: with the active mark gone, the store does
    // not fall back to another saved account.
    EXPECT_EQ(test::runTask(store->load()), std::nullopt);
}

TEST_F(AuthSessionControllerTest, LogoutWithoutSessionClearsTheActiveAccountWithoutTheServer)
{
    // Saved through the store alone, so the storage has an active account while the controller
    // holds no session and has no token to send.
    test::runTask(store->save(sessionOf(QStringLiteral("A"))));
    test::runTask(controller.logout());
    EXPECT_TRUE(signedOut.isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(test::runTask(store->load()), std::nullopt);
}

TEST_F(AuthSessionControllerTest, DroppedTokenKeepsTheAccountListed)
{
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    // Dropping the token removes the session key and the active mark but leaves the account in the
    // list; the forced logout further down takes it off the list too. The check on signedOut at
    // the end covers both, as neither tells the server.
    test::runTask(controller.dropToken(sessionOf(QStringLiteral("A"))));
    EXPECT_EQ(controller.session(), std::nullopt);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(storage->values().contains(sessionKeyOf(QStringLiteral("A"))));
    EXPECT_FALSE(storage->values().contains(sessionActiveKey()));

    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    test::runTask(controller.forceLocalLogout(sessionOf(QStringLiteral("A"))));
    EXPECT_EQ(controller.session(), std::nullopt);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(signedOut.isEmpty());
}

// A kick or 401 that lands after another account signed in forgets only its own account and
// leaves the newer session current.
TEST_F(AuthSessionControllerTest, ALateDropOfAnOldSessionKeepsTheNewerOne)
{
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("B"))));
    // Both calls name A while B is current, so each has to compare the session it is given with
    // the current one before ending anything.
    test::runTask(controller.forceLocalLogout(sessionOf(QStringLiteral("A"))));
    test::runTask(controller.dropToken(sessionOf(QStringLiteral("A"))));
    EXPECT_EQ(controller.session(), sessionOf(QStringLiteral("B")));
    EXPECT_EQ(test::runTask(store->load()), sessionOf(QStringLiteral("B")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("B")});
}

TEST_F(AuthSessionControllerTest, ASignOutTheStoreRefusesStillEndsTheSession)
{
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("A"))));
    storage->setFailWrites(true);
    // A store failure comes back as false instead of an exception, and the session in memory is
    // ended regardless.
    EXPECT_FALSE(test::runTask(controller.logout()));
    EXPECT_EQ(controller.session(), std::nullopt);
}

// The home that owns the controller can close while the server is still being told: the
// account is forgotten all the same and nothing of the gone controller is touched.
TEST_F(AuthSessionControllerTest, AControllerGoneWhileTheServerSignsOutStillForgetsTheAccount)
{
    test::runTask(controller.applyLogin(sessionOf(QStringLiteral("B"))));
    // The server answers only when the test says so: the timer runs long until then, and
    // waitForTimeout() needs it running when the sign-out starts waiting.
    QTimer answer;
    answer.setSingleShot(true);
    answer.start(std::chrono::minutes(10));
    auto *owned = new AuthSessionController(store, [&answer](QString) -> QCoro::Task<void> {
        // A lambda coroutine reaches its captures through the lambda object, so answer is used
        // before the wait and not after it.
        co_await qCoro(&answer).waitForTimeout();
    });
    test::runTask(owned->applyLogin(sessionOf(QStringLiteral("A"))));
    // Fires once the event loop runs inside runTask, when the logout is already waiting on the
    // long timer. Deleting the controller first and restarting the timer at 1 ms afterwards fixes
    // the order: the controller is gone before the server answers.
    QTimer::singleShot(0, [&owned, &answer] {
        delete std::exchange(owned, nullptr);
        answer.start(1);
    });
    EXPECT_TRUE(test::runTask(owned->logout()));
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("B")});
}

} // namespace
} // namespace orvane
