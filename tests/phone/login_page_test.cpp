/*
 * Drives the phone sign-in against a loopback fake server, first through the bare controller and
 * then through the whole login page. A scripted login reply of 403 puts the controller into device
 * verification, where it polls the session route until an answer releases the device and it signs
 * in again. The poll gaps and the resend countdown run on a manual clock, while replies travel in
 * real time, so a test advances the clock and then spins the event loop until nothing is in
 * flight. The later tests delete the page in the middle of a request, compare screenshots' content
 * and check the size limits of the desktop card.
 */
#include "core/api/io_core_client.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "fake_server.h"
#include "manual_time.h"
#include "phone/login/login_page.h"
#include "signin/signin_controller.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

const QString kLoginRoute = QStringLiteral("POST /api/v1/auth/login");
const QString kSessionRoute = QStringLiteral("GET /api/v1/auth/login/session");

// The data is pasted unquoted into the body, so it has to be a complete JSON value: an object such
// as {"action_id":42}, or the bare word null.
FakeReply verifyRequired(const QByteArray &data)
{
    return FakeReply::json(403, R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","msg":"检测到新设备","data":)" + data + "}");
}

// Both answers keep the state at pending and differ only in the released flag, so a test that
// signs in after released() shows that the flag alone decides.
FakeReply notReleased() { return FakeReply::ok(R"({"state":"pending","released":false})"); }
FakeReply released() { return FakeReply::ok(R"({"state":"pending","released":true})"); }
FakeReply failing() { return FakeReply::json(500, R"({"code":500,"msg":"busy"})"); }

// The controller over the loopback fake server, with time that moves only when told.
class PhoneSignInControllerTest : public ::testing::Test
{
protected:
    // One test also calls this by hand to get a fresh controller. The server, the clock and the
    // recorded vectors are not reset by it, so such a caller has to compare counts with an earlier
    // reading.
    void SetUp() override
    {
        SignInArgs args;
        args.core = core;
        args.loggedIn = [this](SessionInfo session) -> QCoro::Task<void> {
            signedIn.push_back(session);
            co_return;
        };
        args.onAccessHold = [this](AccessHold hold) { holds.push_back(hold); };
        args.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
        // The controller gets only a pointer to the clock. The fixture declares the clock and the
        // server before the controller, so the controller is destroyed first.
        args.timers = &time;
        controller = std::make_unique<SignInController>(std::move(args));
        controller->setEmail(QStringLiteral(" user@example.com "));
        controller->setPassword(QStringLiteral("Passw0rd!"));
    }

    // Signs in up to the device check and waits for the answer (and an immediate first poll).
    void reachVerification()
    {
        runTask(controller->login());
        ASSERT_TRUE(controller->verifying());
        settle();
    }

    // Lets every request in flight come back.
    void settle()
    {
        // Spins the event loop in real time and leaves the manual clock where it is, so no new
        // poll comes due while the answers arrive.
        EXPECT_TRUE(spinUntil([&] { return !controller->pollInFlight() && !controller->busy(); }));
    }

    // Moves time a second at a time until the session route was asked `count` times in all.
    void pollUntil(int count, std::chrono::seconds limit = std::chrono::seconds(600))
    {
        // Steps of one second, each followed by settle(), let an answer arrive before the clock
        // moves on. A larger jump would blur the gap between two polls, because the next wait
        // starts only after an answer.
        for (std::chrono::seconds spent{0}; server.count(kSessionRoute) < count && spent < limit; ++spent) {
            time.advance(std::chrono::seconds(1));
            settle();
        }
        // The count rises when the server receives a request, so the answer to the last poll may
        // still be on its way here. It also covers a call whose count was already reached and
        // whose loop never ran.
        settle();
    }

    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::unique_ptr<SignInController> controller;
    std::vector<SessionInfo> signedIn;
    std::vector<AccessHold> holds;
    std::vector<Instant> pollTimes;
};

// Trace: polls 1 and 2 are answered, so the next waits are 3 s each. Polls 3 to 6 fail, and the
// waits after them are 6, 12, 24 and 24 s, doubling up to a cap. Poll 7 is answered and the wait
// falls back to 3 s.
TEST_F(PhoneSignInControllerTest, ReleasePollBacksOffWhileFailingAndResetsOnAnAnswer)
{
    server.on(kLoginRoute, verifyRequired(R"({"action_id":42})"));
    QList<FakeReply> script{notReleased(), notReleased(), failing(), failing(), failing(), failing(), notReleased(),
                            notReleased()};
    auto replies = std::make_shared<QList<FakeReply>>(script);
    server.on(kSessionRoute, [this, replies](const RecordedRequest &request) {
        // The clock stands still while a request is in flight, so the time read on arrival equals
        // the time at which the poll was sent.
        pollTimes.push_back(time.nowMicros());
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("action_id")), QStringLiteral("42"));
        // The last reply is never taken out of the list, so a poll beyond the script would repeat
        // it instead of reading an empty list.
        return replies->size() > 1 ? replies->takeFirst() : replies->first();
    });
    // Taken before the login, so that the first gap of 0 proves that the first poll goes out at
    // once, without waiting 3 s.
    const Instant start = time.nowMicros();
    ASSERT_NO_FATAL_FAILURE(reachVerification());
    pollUntil(8);
    ASSERT_EQ(pollTimes.size(), 8u);
    std::vector<qint64> gaps;
    qint64 previous = start;
    for (Instant at : pollTimes) {
        // Instants are in microseconds, so dividing by 1,000,000 gives whole seconds.
        gaps.push_back((at - previous) / 1'000'000);
        previous = at;
    }
    EXPECT_EQ(gaps, (std::vector<qint64>{0, 3, 3, 6, 12, 24, 24, 3}));
    EXPECT_EQ(server.count(kLoginRoute), 1) << "no answer released the device";
}

TEST_F(PhoneSignInControllerTest, FortyUnreleasedAnswersEndThePollWithItsMessage)
{
    server.on(kLoginRoute, verifyRequired(R"({"action_id":7})"));
    server.on(kSessionRoute, notReleased());
    ASSERT_NO_FATAL_FAILURE(reachVerification());
    // The first poll comes at 0 s and the other 39 follow 3 s apart, so the fortieth is due at 117
    // s, well inside the 600 s limit.
    pollUntil(40);
    EXPECT_EQ(server.count(kSessionRoute), 40);
    EXPECT_EQ(controller->error(), kLoginReleaseGaveUpText);
    EXPECT_TRUE(controller->verifying()) << "the panel stays for the code or a resend";
    // Five minutes would hold a hundred more polls at the normal gap, so an unchanged count shows
    // that polling has ended and is not merely waiting longer.
    time.advance(std::chrono::minutes(5));
    settle();
    EXPECT_EQ(server.count(kSessionRoute), 40);
}

TEST_F(PhoneSignInControllerTest, AReleaseSignsInAgainWithoutACode)
{
    // The replies are used in order: the first login asks for verification, and the second, which
    // the controller sends by itself after the release, succeeds.
    server.on(kLoginRoute, QList<FakeReply>{verifyRequired(R"({"action_id":9})"),
                                            FakeReply::ok(R"({"accid":"u1","token":"t1"})")});
    server.on(kSessionRoute, QList<FakeReply>{notReleased(), released()});
    ASSERT_NO_FATAL_FAILURE(reachVerification());
    pollUntil(2);
    // settle() can return between the release answer and the new sign-in, so the test waits for
    // the session itself to arrive.
    ASSERT_TRUE(spinUntil([&] { return !signedIn.empty(); }));
    EXPECT_EQ(signedIn.front().accid, QStringLiteral("u1"));
    const QByteArray second = server.requests().last().body;
    EXPECT_FALSE(second.contains("\"code\"")) << second.toStdString();
    EXPECT_TRUE(second.contains("\"device_id\":\"device-1\"")) << second.toStdString();
}

TEST_F(PhoneSignInControllerTest, HostileActionNumbersStartNoPoll)
{
    for (const char *data : {R"({"action_id":0})", R"({"action_id":-5})", R"({"action_id":"abc"})", "{}", "null"}) {
        SCOPED_TRACE(data);
        // Replaces the controller so that each value starts with no panel and a full countdown.
        // The server carries over between rounds, hence the count taken before the login.
        SetUp();
        server.on(kLoginRoute, verifyRequired(data));
        // The route would answer with a release, so a poll started by mistake would show up in the
        // count at once.
        server.on(kSessionRoute, released());
        const int before = server.count(kSessionRoute);
        ASSERT_NO_FATAL_FAILURE(reachVerification());
        // The panel and its resend countdown start even when the action number is unusable; only
        // the polling is left out.
        EXPECT_EQ(controller->resendLabel(), QStringLiteral("重新发送（99）"));
        time.advance(std::chrono::seconds(30));
        settle();
        EXPECT_EQ(server.count(kSessionRoute), before);
    }
}

TEST_F(PhoneSignInControllerTest, AReleasedFlagGivenAsTextDoesNotRelease)
{
    server.on(kLoginRoute, verifyRequired(R"({"action_id":11})"));
    // The flag is the JSON string "true" and not a boolean. Four such answers must leave the login
    // count at 1, the one that opened the verification.
    server.on(kSessionRoute, FakeReply::ok(R"({"state":"pending","released":"true"})"));
    ASSERT_NO_FATAL_FAILURE(reachVerification());
    pollUntil(4);
    EXPECT_EQ(server.count(kLoginRoute), 1);
    EXPECT_TRUE(signedIn.empty());
}

// A token of three spaces counts as no token even though the reply is a 200: the session callback
// does not run, an error is set and the controller is idle again.
TEST_F(PhoneSignInControllerTest, ABlankTokenIsRefused)
{
    server.on(kLoginRoute, FakeReply::ok(R"({"accid":"u1","token":"   "})"));
    runTask(controller->login());
    EXPECT_TRUE(signedIn.empty());
    EXPECT_TRUE(controller->error().has_value());
    EXPECT_FALSE(controller->busy());
}

TEST_F(PhoneSignInControllerTest, EditingTheEmailMidPollHidesThePanelAndDropsTheLateAnswer)
{
    server.on(kLoginRoute, QList<FakeReply>{verifyRequired(R"({"action_id":5})"),
                                            FakeReply::ok(R"({"accid":"u1","token":"t1"})")});
    FakeReply slow = notReleased();
    slow.delay = std::chrono::milliseconds(300);
    FakeReply slowRelease = released();
    slowRelease.delay = std::chrono::milliseconds(300);
    server.on(kSessionRoute, QList<FakeReply>{slow, slowRelease});
    runTask(controller->login());
    settle();
    // The first poll was already answered in settle(), so 3 s is the normal gap and brings the
    // second poll, whose release answer is held back for 300 ms.
    time.advance(std::chrono::seconds(3));
    ASSERT_TRUE(controller->pollInFlight());
    controller->setEmail(QStringLiteral("other@example.com"));
    EXPECT_FALSE(controller->verifying());
    EXPECT_EQ(controller->resendCountdown(), 0);
    // The request must have reached the server before the wait below, otherwise there would be no
    // late answer to drop.
    ASSERT_TRUE(spinUntil([&] { return server.count(kSessionRoute) == 2; }));
    // The condition never holds, so this simply runs the event loop for 600 ms, twice the reply's
    // delay, and the late release has time to arrive.
    spinUntil([] { return false; }, std::chrono::milliseconds(600));
    time.advance(std::chrono::seconds(30));
    EXPECT_EQ(server.count(kLoginRoute), 1) << "the late release answer signed nothing in";
    EXPECT_TRUE(signedIn.empty());
}

TEST_F(PhoneSignInControllerTest, ResendCountsDownOnceASecondAndPrimaryWaitsForSixDigits)
{
    // An action number of 0 starts no poll, so advancing the clock here moves nothing but the
    // countdown.
    server.on(kLoginRoute, verifyRequired(R"({"action_id":0})"));
    ASSERT_NO_FATAL_FAILURE(reachVerification());
    EXPECT_FALSE(controller->primaryEnabled());
    // With its spaces the text is seven characters long but has five digits, so the button must go
    // by the trimmed code.
    controller->setCode(QStringLiteral(" 12345 "));
    EXPECT_FALSE(controller->primaryEnabled());
    controller->setCode(QStringLiteral(" 123456 "));
    EXPECT_TRUE(controller->primaryEnabled());
    EXPECT_EQ(controller->resendLabel(), QStringLiteral("重新发送（99）"));
    EXPECT_FALSE(controller->resendEnabled());
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(controller->resendLabel(), QStringLiteral("重新发送（98）"));
    // 1 + 98 seconds use up the 99: the label loses its number and the button becomes usable in
    // the same step.
    time.advance(std::chrono::seconds(98));
    EXPECT_EQ(controller->resendLabel(), QStringLiteral("重新发送"));
    EXPECT_TRUE(controller->resendEnabled());
    // The code goes out trimmed with the sign-in.
    server.on(kLoginRoute, FakeReply::ok(R"({"accid":"u1","token":"t1"})"));
    runTask(controller->login());
    EXPECT_TRUE(server.requests().last().body.contains("\"code\":\"123456\""));
    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_TRUE(controller->password().isEmpty()) << "the accepted password is not kept";
}

// Without a device id the server could not tell this device from any other: the page says so
// and sends nothing.
TEST(LoginPageDeviceTest, AnEmptyDeviceIdIsNamedAndNothingIsSent)
{
    FakeServer server;
    ManualTime time;
    server.on(kLoginRoute, FakeReply::ok(R"({"accid":"u1","token":"t1"})"));
    int calls = 0;
    SignInArgs args;
    args.core = std::make_shared<IoCoreClient>(server.baseUrl());
    args.loggedIn = [&calls](SessionInfo) -> QCoro::Task<void> {
        ++calls;
        co_return;
    };
    // A single space stands for a missing id, so the check has to look at the trimmed text.
    args.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral(" "); };
    args.timers = &time;
    LoginPage page(ovixSnowTheme(), std::move(args));
    page.resize(420, 860);
    page.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"))->setText(QStringLiteral("a@example.com"));
    page.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"))->setText(QStringLiteral("Passw0rd!"));
    runTask(page.controller().login());
    auto *error = page.findChild<QLabel *>(QStringLiteral("loginError"));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("缺少设备标识"))) << error->text().toStdString();
    EXPECT_EQ(server.count(kLoginRoute), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(page.controller().busy());
}

// The page goes while its sign-in or its release poll waits for the server.
TEST(LoginPageLifetimeTest, ClosingThePageMidRequestLeavesNothingBehind)
{
    // In the sign-in pass the login reply takes 200 ms and would call loggedIn. In the poll pass
    // the login answers at once and the release takes 200 ms, which would send a second login.
    // Either late effect would break the counts at the end.
    for (const bool duringPoll : {false, true}) {
        SCOPED_TRACE(duringPoll ? "poll" : "sign-in");
        FakeServer server;
        ManualTime time;
        FakeReply slowLogin = duringPoll ? verifyRequired(R"({"action_id":3})") : FakeReply::ok(R"({"accid":"u1","token":"t1"})");
        slowLogin.delay = std::chrono::milliseconds(duringPoll ? 0 : 200);
        server.on(kLoginRoute, slowLogin);
        FakeReply slowPoll = released();
        slowPoll.delay = std::chrono::milliseconds(200);
        server.on(kSessionRoute, slowPoll);
        int calls = 0;
        SignInArgs args;
        args.core = std::make_shared<IoCoreClient>(server.baseUrl());
        args.loggedIn = [&calls](SessionInfo) -> QCoro::Task<void> {
            ++calls;
            co_return;
        };
        args.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
        args.timers = &time;
        // Allocated by hand because the test deletes the page itself while a request is open.
        auto *page = new LoginPage(ovixSnowTheme(), std::move(args));
        page->resize(420, 860);
        QPointer<LoginPage> held(page);
        page->findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"))->setText(QStringLiteral("a@example.com"));
        page->findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"))->setText(QStringLiteral("Passw0rd!"));
        auto *primary = page->findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
        ASSERT_TRUE(primary->takesInput());
        primary->click();
        if (duringPoll) {
            ASSERT_TRUE(spinUntil([&] { return page->controller().pollInFlight(); }));
        } else {
            // Read straight after the click with no event loop in between, so the controller has
            // to be busy before click() returns.
            ASSERT_TRUE(page->controller().busy());
        }
        delete page;
        // Runs the loop for 400 ms, longer than the 200 ms delay, so the answer arrives after the
        // page is gone. The 10 s that follow would also fire a poll timer left running.
        spinUntil([] { return false; }, std::chrono::milliseconds(400));
        time.advance(std::chrono::seconds(10));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(server.count(kLoginRoute), 1);
    }
}

// The phone form before and during device verification, and the desktop card, at the phone
// window's size; the card keeps to its clamps.
TEST(LoginPageLookTest, FormPanelAndCardAtThePhoneWindowSize)
{
    ShotFont font;
    FakeServer server;
    ManualTime time;
    server.on(kLoginRoute, verifyRequired(R"({"action_id":0})"));
    // Builds new arguments for each page because the constructor takes them by move; both pages
    // share one server and one clock.
    const auto makeArgs = [&] {
        SignInArgs args;
        args.core = std::make_shared<IoCoreClient>(server.baseUrl());
        args.loggedIn = [](SessionInfo) -> QCoro::Task<void> { co_return; };
        args.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); };
        args.timers = &time;
        return args;
    };
    LoginPage phone(ovixSnowTheme(), makeArgs());
    phone.resize(420, 860);
    phone.show();
    EXPECT_TRUE(shotShowsContent(phone, QStringLiteral("phone-login-empty.png")));
    EXPECT_FALSE(phone.findChild<QWidget *>(QStringLiteral("authEmptyFieldsHint"))->isHidden());
    phone.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"))->setText(QStringLiteral("alice@example.test"));
    phone.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"))->setText(QStringLiteral("Passw0rd!"));
    runTask(phone.controller().login());
    // The countdown starts at 99, so 12 s later the button reads 87.
    time.advance(std::chrono::seconds(12));
    EXPECT_TRUE(shotShowsContent(phone, QStringLiteral("phone-login-verify.png")));
    EXPECT_FALSE(phone.findChild<QWidget *>(QStringLiteral("deviceVerifyPanel"))->isHidden());
    EXPECT_EQ(phone.findChild<OvixButton *>(QStringLiteral("deviceVerifyResend"))->text(),
              QStringLiteral("重新发送（87）"));

    LoginPage card(ovixSnowTheme(), makeArgs(), true);
    card.resize(420, 860);
    card.show();
    EXPECT_TRUE(shotShowsContent(card, QStringLiteral("phone-login-card.png")));
    ASSERT_NE(card.card(), nullptr);
    EXPECT_EQ(card.card()->objectName(), QStringLiteral("win-login-card"));
    EXPECT_EQ(card.card()->size(), QSize(372, 600));
}

// The cases fit a margin of 48 in width and 72 in height, then limits of 280 to 440 and 240 to
// 600. For 400 x 500 this gives 352 x 428 with no limit reached; for 200 x 200 it gives 152 x 128,
// raised to 280 x 240.
TEST(LoginPageLookTest, CardSizeKeepsToItsClamps)
{
    struct Case
    {
        QSize available;
        QSize card;
    };
    for (const Case &c : {Case{{420, 860}, {372, 600}}, Case{{200, 200}, {280, 240}}, Case{{1600, 1000}, {440, 600}},
                          Case{{400, 500}, {352, 428}}}) {
        EXPECT_EQ(winLoginCardSize(c.available), c.card) << c.available.width() << "x" << c.available.height();
    }
}

} // namespace
} // namespace orvane::test
