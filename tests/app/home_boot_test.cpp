// The home's boot, page choice, IM entry and new sign-ins.
#include "home_fixture.h"

#include "app/session/auth_session_controller.h"
#include "im/read/data_source_controller.h"
#include "im/session/nim_session.h"
#include "run_task.h"
#include "update/startup_update_source.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// An update controller whose silent check ends when the test says so.
class FakeUpdateSource final : public StartupUpdateSource
{
public:
    // With `answers` left true the one-shot is settled here already, so a check ends without
    // further help; with false it stays open until answer() or the destructor settles it.
    explicit FakeUpdateSource(UpdateUrgency urgency, bool answers = true) : urgency_(urgency)
    {
        if (answers)
            done_.settle();
    }
    // Settling on the way out lets a check that is still waiting come to its end instead of
    // staying suspended after the test is over.
    ~FakeUpdateSource() override { done_.settle(); }

    QCoro::Task<void> runSilentCheckOnce() override
    {
        // Counted when a check starts, not when it ends, so a test can see that one is under way
        // before it lets the answer come.
        ++calls;
        // The coroutine waits on its own copy, which lives in its frame, and so does not reach
        // back into this object once it is suspended. The copies share one state: settling `done_`
        // ends the wait on `done`.
        OneShot done = done_;
        co_await done.wait();
    }
    UpdateUrgency urgency() const override { return urgency_; }
    void answer() { done_.settle(); }

    int calls = 0;

private:
    UpdateUrgency urgency_;
    OneShot done_;
};

using HomeBootTest = HomeTest;

TEST_F(HomeBootTest, WithoutASavedSessionTheBootEndsOnTheSignInWindow)
{
    storage->hold(QStringLiteral(".active_accid")); // the restore reads while the canvas shows
    OvixHome &view = startView(labelledPages());
    ASSERT_NE(view.currentPage(), nullptr);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("dsk-boot-canvas"));
    EXPECT_TRUE(view.controller().booting());

    // Up to here the restore could not get past its read, so the checks on the canvas above do not
    // race with the boot.
    storage->release(QStringLiteral(".active_accid"));
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok")));
    settle();
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("test-sign-in"));
    const QStringList expected = {QStringLiteral("home-init ok"), QStringLiteral("page ok canvas"),
                                  QStringLiteral("canvas ok"), QStringLiteral("restore take"),
                                  QStringLiteral("booting ok"), QStringLiteral("page ok login")};
    // Starting at -1 lets the first line stand at index 0. Each index must then pass the one
    // before, so other lines may lie between the expected ones but no two of these may change
    // places.
    qsizetype last = -1;
    for (const QString &line : expected) {
        const qsizetype at = traceIndex(line);
        EXPECT_GT(at, last) << line.toStdString() << " in " << trace.join(u'|').toStdString();
        last = at;
    }
    EXPECT_TRUE(traced(QStringLiteral("home-frame ok")));
    EXPECT_TRUE(traced(QStringLiteral("frame-after-boot ok")));
    // With nobody to sign in, neither the refresh nor the IM entry is even begun: not a single
    // trace line of theirs, no request at the server and no token handed to the lexicon.
    EXPECT_TRUE(traceOf(QStringLiteral("refresh")).isEmpty());
    EXPECT_TRUE(traceOf(QStringLiteral("nim")).isEmpty());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/auth/refresh")), 0);
    EXPECT_TRUE(sensitiveBearers.isEmpty());
}

TEST_F(HomeBootTest, ASavedSessionIsRefreshedAndEntersTheImService)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = startHome();
    // The IM entry comes last in this chain, so once its line is there the earlier ones can be
    // compared by position without waiting for each.
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok"))) << trace.join(u'|').toStdString();

    // The boot ends before the refresh starts, and the IM service is entered after the refresh has
    // come back online. A change that made the boot wait for the network would turn this order
    // round.
    EXPECT_LT(traceIndex(QStringLiteral("booting ok")), traceIndex(QStringLiteral("refresh take")));
    EXPECT_LT(traceIndex(QStringLiteral("refresh take")), traceIndex(QStringLiteral("refresh ok online")));
    EXPECT_LT(traceIndex(QStringLiteral("refresh ok online")), traceIndex(QStringLiteral("nim take")));
    EXPECT_TRUE(traced(QStringLiteral("page ok live")));
    EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn);
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer sess-ov1"));
    EXPECT_EQ(nim->signedInAccount(), QStringLiteral("ov1"));
    EXPECT_FALSE(nim->offlineMode());
    EXPECT_EQ(home.sources().accid(), QStringLiteral("ov1"));
    // Waited for separately, because the trace line awaited above says nothing about whether the
    // lexicon has been asked for yet.
    EXPECT_TRUE(spinUntil([&] { return sensitiveBearers.contains(QStringLiteral("sess-ov1")); }));
}

TEST_F(HomeBootTest, ARefreshPastItsLimitEntersTheImServiceWhenItLandsOnline)
{
    // Two clocks are at work: the refresh's limit runs on the manual one, the reply's delay does
    // not. The test can thus let 45 s go by while the reply is still on its way.
    FakeReply slow = FakeReply::ok(R"({"expires_in":3600})");
    slow.delay = std::chrono::milliseconds(400);
    server.on(QStringLiteral("POST /api/v1/auth/refresh"), slow);
    saveSession(sessionOf(QStringLiteral("ov1")));
    HomeController &home = startHome();
    ASSERT_TRUE(waitTrace(QStringLiteral("refresh take")));
    // The request has to be at the server before the clock is moved, or the late reply this test
    // is about would have no request to answer.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/auth/refresh")) == 1; }));

    // 44,999 ms leave the refresh running and one more makes 45,000 ms, which ends it: the two
    // steps pin the limit to the millisecond.
    time.advance(std::chrono::milliseconds(44'999));
    EXPECT_FALSE(traced(QStringLiteral("refresh err timeout")));
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(traced(QStringLiteral("refresh err timeout")));
    EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn); // the page does not wait for the refresh
    // Running into the limit does not start the IM entry; that is left to the late reply awaited
    // next.
    EXPECT_TRUE(traceOf(QStringLiteral("nim")).isEmpty());

    ASSERT_TRUE(waitTrace(QStringLiteral("refresh ok late-online")));
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok")));
    EXPECT_LT(traceIndex(QStringLiteral("refresh ok late-online")), traceIndex(QStringLiteral("nim take")));
    EXPECT_EQ(nim->signedInAccount(), QStringLiteral("ov1"));
}

TEST_F(HomeBootTest, ASlowBootLeavesTheCanvasAtTwentySecondsAndItsGateEndsLate)
{
    // A saved session (the gate holds only a signed-in home back): the skin binding hangs past
    // its 15 s, the data-source binding until the test lets it go at 17 s, and the update check
    // never answers, so the gate is still waiting when the watch fires.
    saveSession(sessionOf(QStringLiteral("ov1")));
    storage->hold(QStringLiteral(".skin.ov1"));
    storage->hold(QStringLiteral(".data_source.ov1"));
    FakeUpdateSource updates(UpdateUrgency::None, false);
    HomeOptions options;
    options.updates = &updates;
    HomeController &home = startHome(options);

    // The clock must not move before the binding has begun, or its 15 s would be counted from a
    // later moment and the sums below would no longer hold.
    ASSERT_TRUE(waitTrace(QStringLiteral("skin-bind take")));
    time.advance(std::chrono::milliseconds(15'000));
    EXPECT_TRUE(traced(QStringLiteral("skin-bind err timeout")));
    time.advance(std::chrono::milliseconds(2'000));
    storage->release(QStringLiteral(".data_source.ov1"));
    ASSERT_TRUE(waitTrace(QStringLiteral("update-gate take")));
    EXPECT_TRUE(home.booting());

    // So far 15,000 + 2,000 = 17,000 ms have gone by. With 2,999 more it is 19,999 and the canvas
    // still stands; the next millisecond makes 20,000 and the watch takes it away.
    time.advance(std::chrono::milliseconds(2'999));
    EXPECT_TRUE(home.booting());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(home.booting());
    EXPECT_TRUE(traced(QStringLiteral("canvas-fallback ok")));
    EXPECT_TRUE(traced(QStringLiteral("page ok live")));

    // The gate began to wait at 17 s and the check never answers, yet by 21 s the gate has ended:
    // it has a limit of its own. The boot then runs to its end behind a page that is already
    // showing, hence the "late" in both lines.
    time.advance(std::chrono::milliseconds(1'000));
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok late")));
    EXPECT_TRUE(traced(QStringLiteral("update-gate ok late")));
    // The whole list is compared, so the late end of the boot must not choose a page a second
    // time.
    EXPECT_EQ(traceOf(QStringLiteral("page")), QStringList({QStringLiteral("page ok canvas"), QStringLiteral("page ok live")}));
}

TEST_F(HomeBootTest, TheStartUpGateNamesItsRoute)
{
    struct Case
    {
        UpdateUrgency urgency;
        bool saved;
        QString line;
    };
    // A saved session makes the gate wait for the urgency: Required leads to the locked route,
    // None to the signed-in one. Without a session the route is after-frame, for Optional here and
    // for None in the next test.
    const std::vector<Case> cases = {
        {UpdateUrgency::Required, true, QStringLiteral("update-gate ok locked")},
        {UpdateUrgency::Optional, false, QStringLiteral("update-gate ok after-frame")},
        {UpdateUrgency::None, true, QStringLiteral("update-gate ok signedIn")},
    };
    std::vector<std::unique_ptr<FakeUpdateSource>> sources; // each outlives its home
    for (const Case &c : cases) {
        // Trace and store carry over from round to round. An old "booting ok" would upset the
        // order check, and the ov1 saved for the first case would still be signed in for the
        // second, which needs an empty store.
        trace.clear();
        runTask(services.sessionStore->clear());
        if (c.saved)
            saveSession(sessionOf(QStringLiteral("ov1")));
        sources.push_back(std::make_unique<FakeUpdateSource>(c.urgency));
        HomeOptions options;
        options.updates = sources.back().get();
        startHome(options);
        EXPECT_TRUE(waitTrace(c.line)) << c.line.toStdString();
        EXPECT_LT(traceIndex(c.line), traceIndex(QStringLiteral("booting ok")));
        settle();
    }
}

// Without a session nothing waits for the update check: the sign-in window shows at once and
// the check starts after its first frame; with a session the gate still holds the home back.
TEST_F(HomeBootTest, WithoutASessionTheSignInWindowDoesNotWaitForTheUpdateCheck)
{
    FakeUpdateSource updates(UpdateUrgency::None, false); // answers when the test says so
    HomeOptions options;
    options.updates = &updates;
    OvixHome &view = startView(labelledPages(), options);
    ASSERT_TRUE(waitTrace(QStringLiteral("frame-after-boot ok")));
    EXPECT_TRUE(traced(QStringLiteral("update-gate ok after-frame")));
    // The gate writes its "ok" without a "take" before it: it was passed, not waited at.
    EXPECT_FALSE(traced(QStringLiteral("update-gate take")));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("test-sign-in"));
    ASSERT_TRUE(spinUntil([&] { return updates.calls == 1; }));
    updates.answer();
    settle();
    // The answer ends the check that was running and must not set off another one.
    EXPECT_EQ(updates.calls, 1);

    trace.clear();
    saveSession(sessionOf(QStringLiteral("ov1")));
    // A second source is needed because the first has been answered: its one-shot stays settled,
    // so a check on it would return at once and the gate would have nothing to wait for.
    FakeUpdateSource held(UpdateUrgency::None, false);
    options.updates = &held;
    HomeController &home = startHome(options);
    ASSERT_TRUE(waitTrace(QStringLiteral("update-gate take")));
    settle();
    EXPECT_TRUE(home.booting());
    held.answer();
    ASSERT_TRUE(waitTrace(QStringLiteral("update-gate ok signedIn")));
    EXPECT_FALSE(home.booting());
}

TEST_F(HomeBootTest, ASignInReplacedWhileBindingNeitherEntersImNorKeepsTheStores)
{
    HomeController &home = startHome();
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok")));
    // Just ov1's skin key is held, so the first sign-in stops in the middle of its binding while
    // that of ov2 can run through.
    storage->hold(QStringLiteral(".skin.ov1"));
    Started<void> first(home.loggedIn(sessionOf(QStringLiteral("ov1"))));
    // The session is set before the stores are bound. Seeing it here proves that the first sign-in
    // is under way when the second one overtakes it.
    ASSERT_TRUE(spinUntil([&] { return home.session().has_value(); }));

    runTask(home.loggedIn(sessionOf(QStringLiteral("ov2"))));
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok")));
    // Let go after ov2 is in the IM service, so the first sign-in wakes up to a session that is no
    // longer its own and has to give up with "stale-session".
    storage->release(QStringLiteral(".skin.ov1"));
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(waitTrace(QStringLiteral("nim err stale-session")));
    settle();

    EXPECT_EQ(home.session()->accid, QStringLiteral("ov2"));
    EXPECT_EQ(loadSession()->accid, QStringLiteral("ov2"));
    EXPECT_EQ(nim->signedInAccount(), QStringLiteral("ov2"));
    // The replaced sign-in left the account-bound stores and the lexicon with the later one.
    EXPECT_EQ(home.sources().accid(), QStringLiteral("ov2"));
    // Some token must have arrived before the next check means anything: on an empty list it would
    // pass without proving that ov1's was held back.
    EXPECT_TRUE(spinUntil([&] { return !sensitiveBearers.isEmpty(); }));
    EXPECT_FALSE(sensitiveBearers.contains(QStringLiteral("sess-ov1")));
    EXPECT_EQ(traceOf(QStringLiteral("nim")).count(QStringLiteral("nim ok")), 1);
}

TEST_F(HomeBootTest, ASignInAfterARegistrationIsWelcomedAfterItsFirstFrame)
{
    OvixHome &view = startView(labelledPages());
    view.resize(1024, 620);
    view.show();
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok")));
    HomeController &home = view.controller();
    // Noted before the sign-in it belongs to: loggedIn() uses the note up, which is why the second
    // sign-in below gets no welcome.
    home.noteRegistration();
    runTask(home.loggedIn(sessionOf(QStringLiteral("ov1"))));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("test-live"));
    QLabel *welcome = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (welcome = view.findChild<QLabel *>(QStringLiteral("registerWelcomeText"))); }));
    // The text is checked at both ends and the name between them is left open, so a change of that
    // name does not break the test.
    EXPECT_TRUE(welcome->text().startsWith(QStringLiteral("欢迎使用 ")));
    EXPECT_TRUE(welcome->text().endsWith(QStringLiteral("，祝你聊天愉快！")));
    EXPECT_EQ(home.sessionEpoch(), 1);

    // The next sign-in has no registration behind it.
    runTask(home.loggedIn(sessionOf(QStringLiteral("ov2"))));
    settle();
    // The label counted here is the one from the first sign-in, which is still in the tree; a
    // welcome for ov2 would make it two.
    EXPECT_EQ(view.findChildren<QLabel *>(QStringLiteral("registerWelcomeText")).size(), 1);
    EXPECT_EQ(home.sessionEpoch(), 2);
}

// A registration whose hand-over failed (its session could not be saved) leaves no welcome
// for the next, unrelated sign-in.
TEST_F(HomeBootTest, AFailedRegistrationHandOverLeavesNoWelcomeBehind)
{
    HomeController &home = startHome();
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok")));
    QSignalSpy welcomes(&home, &HomeController::welcomeDue);
    home.noteRegistration();
    // The note is already set when the save fails, which is the case that matters: the sign-in
    // throws to its caller after the registration was recorded.
    storage->inner().setFailWrites(true);
    EXPECT_THROW(runTask(home.loggedIn(sessionOf(QStringLiteral("ov1")))), SecureStorageFailure);
    // Writes must work again before ov2 signs in, or that sign-in would fail as well and the
    // missing welcome would prove nothing.
    storage->inner().setFailWrites(false);

    runTask(home.loggedIn(sessionOf(QStringLiteral("ov2"))));
    settle();
    EXPECT_EQ(home.pageKind(), HomePageKind::SignedIn);
    EXPECT_EQ(welcomes.count(), 0);
}

} // namespace
} // namespace orvane::test
