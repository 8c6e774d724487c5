// How the home ends or suspends a session: unauthorised replies, sign-out, kicks, offline
// mode with its retry, the network link's edges and the return to the foreground.
#include "home_fixture.h"

#include "app/session/auth_session_controller.h"
#include "app/session/session_edits.h"
#include "contacts/person_name_book.h"
#include "core/transport/kick_hub.h"
#include "im/session/nim_session.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

// Keeps the order of the list, so a comparison with the result checks the order of the accounts as
// well as which ones are there.
QStringList homeAccountIds(const QList<AccountInfo> &accounts)
{
    QStringList ids;
    for (const AccountInfo &account : accounts)
        ids.append(account.accid);
    return ids;
}

class HomeExitTest : public HomeTest
{
protected:
    // ov2 signed in on this computer before; ov1 is the active account.
    void saveTwoAccounts()
    {
        // The order of the two saves matters: the session saved last becomes the active one.
        saveSession(sessionOf(QStringLiteral("ov2")));
        saveSession(sessionOf(QStringLiteral("ov1")));
    }

    // Comes back once the home is signed in to the IM service. The events are emptied, so a test
    // sees what its own steps cause; the trace is not, so the boot's "nim ok" still counts as the
    // first when a test looks for a second.
    HomeController &bootOnline()
    {
        HomeController &home = startHome();
        EXPECT_TRUE(waitTrace(QStringLiteral("nim ok"))) << trace.join(u'|').toStdString();
        settle();
        events.clear();
        return home;
    }

    // Looks at the stored keys themselves, which tells an account that is merely no longer listed
    // from one whose session is really gone. The two can differ: a kicked account stays listed
    // without its key.
    bool hasSessionKeyOf(const QString &accid) const
    {
        return storage->inner().values().contains(sessionKeyOf(accid));
    }
    bool hasActiveMark() const { return storage->inner().values().contains(sessionActiveKey()); }

    // A running total that includes the boot's own refresh, so tests compare it with a count taken
    // just before their step.
    int refreshes() const { return server.count(QStringLiteral("POST /api/v1/auth/refresh")); }
};

TEST_F(HomeExitTest, AnUnauthorisedRefreshForgetsOnlyTheActiveAccount)
{
    saveTwoAccounts();
    // The code in the body decides what a 401 means: this one ends the session and drops the
    // account, while "SESSION_REPLACED" with the same status shows the kick hold and keeps the
    // account listed.
    server.on(QStringLiteral("POST /api/v1/auth/refresh"), FakeReply::json(401, R"({"code":401,"message":"expired"})"));
    HomeController &home = startHome();
    ASSERT_TRUE(spinUntil([&] { return traced(QStringLiteral("page ok login")); }));
    settle();

    EXPECT_EQ(home.pageKind(), HomePageKind::SignIn);
    EXPECT_FALSE(home.session().has_value());
    EXPECT_EQ(homeAccountIds(savedAccounts()), QStringList{QStringLiteral("ov2")});
    EXPECT_FALSE(hasSessionKeyOf(QStringLiteral("ov1")));
    EXPECT_TRUE(hasSessionKeyOf(QStringLiteral("ov2")));
    // No account is active afterwards: ov2 stays in the list but does not move up into the place
    // of ov1.
    EXPECT_FALSE(hasActiveMark());
    EXPECT_TRUE(events.contains(QStringLiteral("close-windows")));
    EXPECT_FALSE(traced(QStringLiteral("nim ok")));
    EXPECT_FALSE(nim->signedInAccount().has_value());
}

TEST_F(HomeExitTest, ASocketFailureRunsOfflineUntilARefreshSucceeds)
{
    signInImOnce(sessionOf(QStringLiteral("ov1")));
    saveSession(sessionOf(QStringLiteral("ov1")));
    // Every attempt (Qt's own resend of a dropped request included) meets the reply in force.
    FakeReply reply = FakeReply::close();
    // The handler reads `reply` by reference at each request, so the assignments further down
    // change the server's answer without registering it again.
    server.on(QStringLiteral("POST /api/v1/auth/refresh"), [&reply](const RecordedRequest &) { return reply; });
    HomeController &home = startHome();
    ASSERT_TRUE(waitTrace(QStringLiteral("refresh ok offline"))) << trace.join(u'|').toStdString();
    EXPECT_TRUE(home.offline());
    EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn);
    EXPECT_TRUE(home.offlineRetryArmed());
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok")));
    EXPECT_TRUE(nim->offlineMode());
    EXPECT_EQ(nim->signedInAccount(), QStringLiteral("ov1"));

    // Every 15 s a refresh. One that fails the same way keeps the offline IM session as it is.
    settle();
    // Taken after settling, so that a resend of the first dropped request is already in the count
    // and is not mistaken for a retry.
    int before = refreshes();
    time.advance(std::chrono::milliseconds(14'999));
    settle();
    EXPECT_EQ(refreshes(), before);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return debug.join(u'|').contains(QStringLiteral("offline foreground retry still failing")); }));
    // Checked as "more than" because Qt may send a dropped request again, which makes one retry
    // count twice. The 500 below is a complete answer, so there the count goes up by exactly one.
    EXPECT_GT(refreshes(), before);
    settle();
    EXPECT_TRUE(home.offline());
    // Still the two lines of the first entry: a failed retry neither signs out of the IM service
    // nor tries to enter it again.
    EXPECT_EQ(traceOf(QStringLiteral("nim")), QStringList({QStringLiteral("nim take"), QStringLiteral("nim ok")}));
    EXPECT_TRUE(nim->offlineMode());

    // A server error keeps offline mode and its retry.
    reply = FakeReply::json(500, R"({"code":500,"message":"busy"})");
    // Without this the wait below would be met by the "still failing" line of the retry before.
    debug.clear();
    before = refreshes();
    time.advance(std::chrono::milliseconds(15'000));
    ASSERT_TRUE(spinUntil([&] { return refreshes() == before + 1; }));
    ASSERT_TRUE(spinUntil([&] { return debug.join(u'|').contains(QStringLiteral("offline foreground retry still failing")); }));
    EXPECT_TRUE(home.offline());
    EXPECT_TRUE(home.offlineRetryArmed());

    reply = FakeReply::ok(R"({"expires_in":3600})");
    time.advance(std::chrono::milliseconds(15'000));
    ASSERT_TRUE(spinUntil([&] { return !home.offline(); }));
    EXPECT_FALSE(home.offlineRetryArmed());
    // The first "nim ok" was the offline entry at the boot, the second is the online one that the
    // successful refresh brings about.
    ASSERT_TRUE(spinUntil([&] { return traceOf(QStringLiteral("nim")).count(QStringLiteral("nim ok")) == 2; }));
    EXPECT_FALSE(nim->offlineMode()); // the online sign-in followed
    EXPECT_EQ(nim->signedInAccount(), QStringLiteral("ov1"));
}

TEST_F(HomeExitTest, AReplacedSessionShowsTheKickHoldAndKeepsTheAccountListed)
{
    saveTwoAccounts();
    server.on(QStringLiteral("POST /api/v1/auth/refresh"),
              FakeReply::json(401, R"({"code":"SESSION_REPLACED","message":"replaced"})"));
    HomeController &home = startHome();
    // The key can be held from here on and no sooner: the restore reads it too, and a hold set
    // before the start would stop the boot ahead of the refresh.
    ASSERT_TRUE(waitTrace(QStringLiteral("refresh take")));
    // The kick's store edit is slow: the boot goes on from the refresh's failure first.
    storage->hold(QStringLiteral(".active_accid"));
    ASSERT_TRUE(spinUntil([&] { return !traceOf(QStringLiteral("refresh")).endsWith(QStringLiteral("refresh take")); }));
    // Either ending is accepted as the end of the wait, so that a wrong "nim ok" shows up in the
    // checks below instead of as a mere timeout here.
    ASSERT_TRUE(spinUntil([&] { return traced(QStringLiteral("nim ok")) || traced(QStringLiteral("nim err stale-session")); }));
    settle();
    // Released after the boot has made its decision. The boot therefore had to recognise the ended
    // session while the kick's edit of the store was still pending.
    storage->release(QStringLiteral(".active_accid"));
    ASSERT_TRUE(spinUntil([&] { return home.pageKind() == HomePageKind::Held; })) << trace.join(u'|').toStdString();
    settle();

    ASSERT_TRUE(home.hold().has_value());
    EXPECT_EQ(home.hold()->kind, AccessHoldKind::Kicked);
    EXPECT_EQ(home.hold()->message, kKickedElsewhereText);
    EXPECT_FALSE(home.session().has_value());
    // Unlike after an expired session, ov1 is still offered in the list, but its key and the
    // active mark are gone, so it takes a new sign-in to use it.
    EXPECT_EQ(homeAccountIds(savedAccounts()), QStringList({QStringLiteral("ov1"), QStringLiteral("ov2")}));
    EXPECT_FALSE(hasSessionKeyOf(QStringLiteral("ov1")));
    EXPECT_FALSE(hasActiveMark());
    // The boot met the kick inside the refresh's reply: no IM sign-in for the ended session.
    EXPECT_TRUE(traced(QStringLiteral("nim err stale-session")));
    EXPECT_FALSE(traced(QStringLiteral("nim ok")));
    EXPECT_FALSE(nim->signedInAccount().has_value());

    // Leaving the hold returns to the sign-in window.
    home.clearHold();
    EXPECT_EQ(home.pageKind(), HomePageKind::SignIn);
}

TEST_F(HomeExitTest, TheLinkGoingDownAndUpHoldsSendsAndSignsInAgain)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = bootOnline();
    // A call that is never answered stands for work in flight when the link drops; its failure at
    // the end shows that the connections were really given up.
    server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::never());
    Started<ProfileInfo> inFlight(core->getProfile(QStringLiteral("sess-ov1")));
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/me/profile")) == 1; }));

    // With nothing but the loopback interface left the link counts as down. The change is noticed
    // when the manual clock has moved on by a second, as is the way back below.
    linkNames = {QStringLiteral("lo")};
    time.advance(std::chrono::milliseconds(1'000));
    ASSERT_TRUE(waitEvent(QStringLiteral("held")));
    EXPECT_TRUE(networkLink().sendHeld());
    // Holding sends back is a state of the link and not offline mode: the home stays online and
    // arms no retry.
    EXPECT_FALSE(home.offline());

    linkNames = {QStringLiteral("lo"), QStringLiteral("wlan0")};
    time.advance(std::chrono::milliseconds(1'000));
    // One "nim ok" is from the boot, so the new entry after the link's return is the second.
    ASSERT_TRUE(spinUntil([&] { return traceOf(QStringLiteral("nim")).count(QStringLiteral("nim ok")) == 2; }));
    settle();
    EXPECT_FALSE(networkLink().sendHeld());
    // bootOnline() emptied the list, so this is the full sequence: sends are let go before the IM
    // service is left and entered anew.
    EXPECT_EQ(events, QStringList({QStringLiteral("held"), QStringLiteral("released"), QStringLiteral("im-logout"),
                                   QStringLiteral("im-login")}));
    // The transport was reset: the call that was waiting on the old connection failed.
    ASSERT_TRUE(inFlight.waitDone());
    EXPECT_TRUE(inFlight.error());
    EXPECT_FALSE(home.offline());
    EXPECT_FALSE(home.offlineRetryArmed());
    EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn);
}

TEST_F(HomeExitTest, ReturningToTheForegroundOnlineRefreshesWithoutAnImSignIn)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = bootOnline();
    // One reply succeeds and one is a server error. Online, neither may switch to offline mode;
    // the same 500 met while offline keeps that mode instead.
    const QList<FakeReply> replies = {FakeReply::ok(R"({"expires_in":3600})"),
                                      FakeReply::json(500, R"({"code":500,"message":"busy"})")};
    int expected = refreshes();
    for (const FakeReply &reply : replies) {
        server.on(QStringLiteral("POST /api/v1/auth/refresh"), reply);
        // Just the third call is a return, as it follows a time away. The first finds the app not
        // having left, so each round adds one refresh and not two.
        home.noteAppState(Qt::ApplicationActive);
        home.noteAppState(Qt::ApplicationInactive);
        home.noteAppState(Qt::ApplicationActive);
        ++expected;
        ASSERT_TRUE(spinUntil([&] { return refreshes() == expected; })) << reply.status;
        settle();
        EXPECT_FALSE(home.offline()) << reply.status;
        EXPECT_FALSE(home.offlineRetryArmed()) << reply.status;
        EXPECT_EQ(home.session()->accid, QStringLiteral("ov1"));
        // The single "nim take" is the boot's: coming back renews the session and leaves the IM
        // connection alone.
        EXPECT_EQ(traceOf(QStringLiteral("nim")).count(QStringLiteral("nim take")), 1) << reply.status;
    }
    // Becoming active again without having left is no return.
    home.noteAppState(Qt::ApplicationActive);
    // Gives a refresh that should not happen the time to reach the server before the count is
    // compared.
    settle();
    EXPECT_EQ(refreshes(), expected);
}

TEST_F(HomeExitTest, ASignOutWithTheServerUnreachableStillForgetsTheAccount)
{
    saveTwoAccounts();
    HomeController &home = bootOnline();
    server.on(QStringLiteral("POST /api/v1/auth/logout"), FakeReply::close());
    runTask(home.logout());
    settle();

    // At least one and not exactly one, since Qt may send the dropped request again.
    EXPECT_GE(server.count(QStringLiteral("POST /api/v1/auth/logout")), 1);
    EXPECT_EQ(home.pageKind(), HomePageKind::SignIn);
    EXPECT_EQ(homeAccountIds(savedAccounts()), QStringList{QStringLiteral("ov2")});
    EXPECT_FALSE(hasSessionKeyOf(QStringLiteral("ov1")));
    EXPECT_FALSE(nim->signedInAccount().has_value());
    ASSERT_FALSE(events.isEmpty());
    // The other windows are closed first, before the account they show is signed out of the IM
    // service.
    EXPECT_EQ(events.first(), QStringLiteral("close-windows"));
    EXPECT_TRUE(events.contains(QStringLiteral("im-logout")));
}

TEST_F(HomeExitTest, AKickDuringASignOutKeepsTheStoreConsistent)
{
    saveTwoAccounts();
    HomeController &home = bootOnline();
    FakeReply slow = FakeReply::ok();
    // The delay keeps the sign-out waiting for its reply long enough for the kick to arrive in the
    // middle of it.
    slow.delay = std::chrono::milliseconds(200);
    server.on(QStringLiteral("POST /api/v1/auth/logout"), slow);
    Started<void> signOut(home.logout());
    // The kick is raised once the request is at the server, when the sign-out has begun and cannot
    // yet have finished.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/auth/logout")) == 1; }));
    KickHub::instance().emit(KickNotice::parse(1, std::nullopt));
    ASSERT_TRUE(signOut.waitDone());
    ASSERT_TRUE(spinUntil([&] { return home.hold().has_value(); }));
    settle();
    EXPECT_FALSE(signOut.error());

    // The kick decides the page: the sign-out, which ends later, must not replace the hold with
    // the sign-in window.
    EXPECT_EQ(home.pageKind(), HomePageKind::Held);
    EXPECT_EQ(home.hold()->message, kKickedElsewhereText);
    EXPECT_FALSE(home.session().has_value());
    // Here ov1 does leave the list, although a kick alone would keep it there: the sign-out's own
    // removal still takes effect.
    EXPECT_EQ(homeAccountIds(savedAccounts()), QStringList{QStringLiteral("ov2")});
    EXPECT_FALSE(hasSessionKeyOf(QStringLiteral("ov1")));
    EXPECT_TRUE(hasSessionKeyOf(QStringLiteral("ov2")));
    EXPECT_FALSE(hasActiveMark());
    EXPECT_FALSE(loadSession().has_value());
    EXPECT_FALSE(nim->signedInAccount().has_value());
}

// An answer that lands after another account signed in belongs to the session it was asked
// for: neither a 401 nor a "SESSION_REPLACED" of the old session ends the new one.
TEST_F(HomeExitTest, ALateAnswerOfAnOldSessionLeavesTheNewOneSignedIn)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = bootOnline();
    // Wraps a reply in an action for later, so the table can be built now and each answer lands
    // when its round calls land().
    const auto answer = [this](FakeReply reply) { return [this, reply] { server.answerHeld(reply); }; };
    const struct
    {
        const char *name;
        QString next;
        std::function<void()> land;
    } cases[] = {
        {"unauthorised", QStringLiteral("ov2"), answer(FakeReply::json(401, R"({"code":401,"message":"expired"})"))},
        {"replaced", QStringLiteral("ov3"),
         answer(FakeReply::json(401, R"({"code":"SESSION_REPLACED","message":"replaced"})"))},
        {"socket failure", QStringLiteral("ov1"),
         [this] {
             // Qt's own resend of the dropped request meets the same end.
             server.on(QStringLiteral("POST /api/v1/auth/refresh"), FakeReply::close());
             server.closeConnections();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round so that the refresh stays open at the server; land() then gives it its
        // answer or drops the connection.
        server.on(QStringLiteral("POST /api/v1/auth/refresh"), FakeReply::never());
        const int before = refreshes();
        Started<bool> refreshing(home.refreshQuietly());
        ASSERT_TRUE(spinUntil([&] { return refreshes() == before + 1; }));
        // The account changes while the refresh is open. The rounds go from ov1 to ov2, to ov3 and
        // back to ov1, so each answer belongs to the account of the round before.
        runTask(home.loggedIn(sessionOf(c.next)));
        c.land();
        ASSERT_TRUE(refreshing.waitDone());
        settle();

        ASSERT_TRUE(home.session().has_value());
        EXPECT_EQ(home.session()->accid, c.next);
        EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn);
        EXPECT_FALSE(home.hold().has_value());
        // Matters most for the socket failure: the old request's broken connection says nothing
        // about the new session and must not take it offline.
        EXPECT_FALSE(home.offline());
        // The store is checked as well as the home, since a late answer could leave the page right
        // and still remove the saved session, which would show at the next start.
        const std::optional<SessionInfo> saved = loadSession();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->accid, c.next);
    }
}

// A reply of another call, sent with an ended session's token, raises no kick of the new one.
TEST_F(HomeExitTest, AReplacedReplyOfAnEndedSessionIsNoKick)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = bootOnline();
    runTask(home.loggedIn(sessionOf(QStringLiteral("ov2"))));
    server.on(QStringLiteral("GET /api/v1/me/profile"),
              FakeReply::json(401, R"({"code":"SESSION_REPLACED","message":"replaced"})"));
    // The call goes out with ov1's token while ov2 is signed in. That token is what tells a reply
    // to the ended session from one to the current session.
    Started<ProfileInfo> stale(core->getProfile(sessionOf(QStringLiteral("ov1")).token));
    ASSERT_TRUE(stale.waitDone());
    // A kick would be raised after the reply, so it is given time to show before its absence is
    // checked.
    settle();
    EXPECT_FALSE(home.hold().has_value());
    ASSERT_TRUE(home.session().has_value());
    EXPECT_EQ(home.session()->accid, QStringLiteral("ov2"));

    // The same reply to the current session's call is the kick.
    Started<ProfileInfo> current(core->getProfile(sessionOf(QStringLiteral("ov2")).token));
    ASSERT_TRUE(current.waitDone());
    ASSERT_TRUE(spinUntil([&] { return home.hold().has_value(); }));
    EXPECT_FALSE(home.session().has_value());
}

TEST_F(HomeExitTest, ASignOutTheStoreCannotSaveStillEndsOnTheSignInWindow)
{
    saveTwoAccounts();
    HomeController &home = bootOnline();
    QSignalSpy notSaved(&home, &HomeController::signOutNotSaved);
    // Set after the boot so that the sign-out's own removals are the ones that fail. The home must
    // still drop the session and leave the IM service, whatever the store can do.
    storage->failRemoves = true;
    runTask(home.logout());
    settle();

    EXPECT_EQ(home.pageKind(), HomePageKind::SignIn);
    EXPECT_FALSE(home.session().has_value());
    EXPECT_FALSE(nim->signedInAccount().has_value());
    // The failed removal is reported by a signal, once, and not thrown: logout() above returns
    // normally.
    EXPECT_EQ(notSaved.count(), 1);

    // The store forgets the account at its next edit: the next start does not sign it in.
    storage->failRemoves = false;
    EXPECT_FALSE(loadSession().has_value());
    EXPECT_EQ(homeAccountIds(savedAccounts()), QStringList{QStringLiteral("ov2")});
    EXPECT_FALSE(hasSessionKeyOf(QStringLiteral("ov1")));
    EXPECT_TRUE(hasSessionKeyOf(QStringLiteral("ov2")));
}

// Whatever ends a session, the next account starts without this one's remarks.
TEST_F(HomeExitTest, SignOutAndAnUnauthorisedReplyEmptyTheNameBook)
{
    for (const bool signOut : {true, false}) {
        // The "nim ok" of the first round would otherwise end the wait of the second before its
        // home has signed in.
        trace.clear();
        // Needed in each round, because the way out taken in the first one removed ov1 from the
        // store.
        saveTwoAccounts();
        // A book of its own over fresh memory storage: nothing is left over from the round before,
        // and the book shared by the whole process is not involved.
        PersonNameBook book([] { return createNameBookStore(std::make_shared<MemorySecureStorage>()); });
        runTask(book.bindAccount(QStringLiteral("ov1")));
        book.rememberRemark(QStringLiteral("ov5"), QStringLiteral("老五"));
        HomeOptions options;
        options.names = &book;
        HomeController &home = startHome(options);
        ASSERT_TRUE(waitTrace(QStringLiteral("nim ok"))) << trace.join(u'|').toStdString();
        settle();
        // The unauthorised case calls the handler directly, so no server reply has to be arranged
        // to reach it.
        runTask(signOut ? home.logout() : home.onUnauthorized());
        settle();
        EXPECT_EQ(book.boundAccount(), std::nullopt) << (signOut ? "sign-out" : "unauthorised");
        EXPECT_EQ(book.remarkOf(QStringLiteral("ov5")), std::nullopt) << (signOut ? "sign-out" : "unauthorised");
        // The home was given a pointer to `book`, which ends with this round, so the home has to
        // be stopped first.
        stopHome();
    }
}

} // namespace
} // namespace orvane::test
