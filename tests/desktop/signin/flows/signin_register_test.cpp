/*
 * Drives the registration flow against a fake HTTP server and checks what it sends, which step it
 * stands on and what it hands back to its host. The fixture prepares a good reply per endpoint and
 * records the host callbacks in lists, so a test changes a reply or a flag, runs begin() or
 * finish(), then reads the lists and the request counts. The flow moves from the form step to the
 * code step to the last step, and toCompletion walks that path. Some tests use the bare
 * controller, others a whole page with its buttons, fields and back handling.
 */
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "signin/auth_failure_text.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "signin/auth_password_rule.h"
#include "desktop/signin/flows/register_flow_controller.h"
#include "desktop/signin/flows/register_flow_page.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/ovix_theme.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;
using namespace std::chrono_literals;

// The method and path together form the key: the same string registers a reply with on() and
// counts requests with count(), so both must use these constants.
const QString kRegisterBeginRoute = QStringLiteral("POST /api/v1/auth/register/begin");
const QString kRegisterCompleteRoute = QStringLiteral("POST /api/v1/auth/register/complete");
const QString kRegisterSessionRoute = QStringLiteral("GET /api/v1/auth/register/session");
const QString kRegisterLoginRoute = QStringLiteral("POST /api/v1/auth/login");
const QString kRegisterEmail = QStringLiteral("new@example.com");
const QString kRegisterPassword = QStringLiteral("Passw0rd!");

// Waits for the task in the background and stores its value, so a test can go on working with the
// page while the push is still pending. The out pointer must outlive the wait; it stays empty
// until the page has closed.
QCoro::Task<void> keepRegisterResult(QCoro::Task<QVariant> task, std::optional<QVariant> *out)
{
    *out = co_await std::move(task);
}

// The id is taken by value, so the coroutine holds its own copy and a later change of the
// fixture's field cannot reach a running task.
QCoro::Task<QString> registerDeviceId(QString id)
{
    co_return id;
}

class RegisterFlowTest : public ::testing::Test
{
protected:
    // These defaults describe a registration that succeeds and opens a session at once. A test
    // that needs another outcome calls on() again for that route before it reaches the step.
    RegisterFlowTest()
    {
        server.on(kRegisterBeginRoute, FakeReply::ok(R"({"action_id":41,"code_expires_in":600})"));
        server.on(kRegisterCompleteRoute, FakeReply::ok(R"({"accid":"u7","token":"t7","email":"new@example.com"})"));
        server.on(kRegisterLoginRoute, FakeReply::ok(R"({"accid":"u8","token":"t8"})"));
        // toCompletion does not depend on this reply, since it calls advance() itself instead of
        // waiting for the session to change.
        server.on(kRegisterSessionRoute, FakeReply::ok(R"({"state":"pending"})"));
    }

    // Builds the host side of the flow. The callbacks capture the fixture, so a change to
    // deviceId, canClose or failSignedIn takes effect even after the controller was created.
    RegisterFlowCalls calls()
    {
        RegisterFlowCalls c;
        c.core = core;
        c.signedIn = [this](SessionInfo session) -> QCoro::Task<void> {
            // Throws before the append, so a session that could not be saved never shows up in
            // handed.
            if (failSignedIn)
                throw StateError(QStringLiteral("session not saved"));
            handed.append(session);
            co_return;
        };
        c.registered = [this] { events.append(QStringLiteral("registered")); };
        c.onAccessHold = [this](AccessHold hold) { holds.append(hold); };
        c.deviceId = [this] { return registerDeviceId(deviceId); };
        c.closeWithPrefill = [this](RegisterLoginPrefill prefill) {
            prefills.append(prefill);
            // The return value tells the flow whether the page really closed; with false the flow
            // has to show its own message.
            return canClose;
        };
        return c;
    }

    // Fills a profile that passes the local checks. The spaces around the e-mail are deliberate:
    // tests compare with the bare address and so prove that the flow trims it.
    void fill(RegisterFlowController &flow, const QString &nickname = QStringLiteral("小明"))
    {
        flow.setNickname(nickname);
        flow.setEmail(QStringLiteral(" ") + kRegisterEmail + QStringLiteral(" "));
        flow.setPassword(kRegisterPassword);
        flow.setConfirmation(kRegisterPassword);
        flow.setAgreed(true);
    }

    // Through the profile and the code step to the completion.
    void toCompletion(RegisterFlowController &flow)
    {
        fill(flow);
        runTask(flow.begin());
        // An ASSERT leaves only this helper, not the calling test, so the flow's error text is
        // added to the message to explain later failures.
        ASSERT_EQ(flow.step(), AuthFlowState::kCodeStep) << flow.error().value_or(QString()).toStdString();
        flow.advance();
        ASSERT_EQ(flow.step(), AuthFlowState::kLastStep);
    }

    // The server must be declared before core, because members are initialised in order and core
    // asks it for its base URL.
    test::FakeServer server;
    test::ManualTime time;
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    // Padded with spaces so that the expected "dev-1" in a request body shows the trimming.
    QString deviceId = QStringLiteral(" dev-1 ");
    QList<SessionInfo> handed;
    QStringList events;
    QList<AccessHold> holds;
    QList<RegisterLoginPrefill> prefills;
    bool canClose = true;
    bool failSignedIn = false;
};

// The local checks of the profile, whichever road (button or Enter) reaches them: none of
// them sends anything.
TEST_F(RegisterFlowTest, ProfileChecksStopBeforeTheServer)
{
    // An error of nullopt means that begin() must stop silently, without a text.
    struct Case
    {
        const char *name;
        QString nickname;
        bool agreed;
        QString password;
        QString confirmation;
        std::optional<QString> error;
    };
    // Each row breaks one rule only. "abcd1234" has letters and digits but no special character,
    // so the character-class text is expected; "Passw0rd!" against "Passw0rd! " is a mismatch
    // because passwords are compared untrimmed.
    const QList<Case> cases = {
        {"empty nickname is named", QStringLiteral("  "), true, kRegisterPassword, kRegisterPassword, kRegisterNicknameMissingText},
        {"unticked agreement does nothing", QStringLiteral("小明"), false, kRegisterPassword, kRegisterPassword, std::nullopt},
        {"no special character", QStringLiteral("小明"), true, QStringLiteral("abcd1234"), QStringLiteral("abcd1234"),
         kNewPasswordClassesText},
        {"trailing space differs", QStringLiteral("小明"), true, kRegisterPassword, kRegisterPassword + QStringLiteral(" "),
         kAuthFlowMismatchText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegisterFlowController flow(calls());
        // fill() sets valid passwords and the agreement, so the values of the row must be applied
        // after it.
        fill(flow, c.nickname);
        flow.setAgreed(c.agreed);
        flow.setPassword(c.password);
        flow.setConfirmation(c.confirmation);
        runTask(flow.begin());
        EXPECT_EQ(flow.error(), c.error);
        EXPECT_EQ(flow.step(), AuthFlowState::kFormStep);
        EXPECT_FALSE(flow.busy());
    }
    // Checked once after the loop, so a request sent by any of the rows fails here.
    EXPECT_EQ(server.count(kRegisterBeginRoute), 0);
}

// Enter in the password field of the page reaches the same checks as the button.
TEST_F(RegisterFlowTest, EnterWithoutNicknameNamesIt)
{
    RegisterFlowPage page(ovixSnowTheme(), calls(), {});
    page.resize(420, 760);
    // The page has to be shown, since isVisible() on the error label is true only when its parents
    // are visible too.
    page.show();
    auto *password = page.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"));
    ASSERT_TRUE(password);
    page.controller().setEmail(kRegisterEmail);
    page.controller().setPassword(kRegisterPassword);
    page.controller().setConfirmation(kRegisterPassword);
    page.controller().setAgreed(true);
    // The button is disabled while the nickname is missing, so the Enter key below is the way that
    // still reaches the check and its text.
    EXPECT_FALSE(page.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"))->takesInput());
    QTest::keyClick(password->input(), Qt::Key_Return);
    auto *error = page.findChild<QLabel *>(QStringLiteral("authFlowError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), kRegisterNicknameMissingText);
    EXPECT_TRUE(error->isVisible());

    page.controller().setNickname(QStringLiteral("小明"));
    page.controller().setAgreed(false);
    // Called without runTask: a QCoro task starts running at once, and the stop at the agreement
    // comes before anything is awaited. The nickname is filled by now, yet the old text must
    // remain.
    page.controller().begin();
    EXPECT_EQ(page.controller().error(), kRegisterNicknameMissingText) << "an unticked agreement changes nothing";
    EXPECT_EQ(server.count(kRegisterBeginRoute), 0);
}

TEST_F(RegisterFlowTest, BeginSendsTrimmedFieldsAndDeviceId)
{
    RegisterFlowController flow(calls());
    fill(flow, QStringLiteral(" 小明 "));
    runTask(flow.begin());
    ASSERT_EQ(server.count(kRegisterBeginRoute), 1);
    // The body holds cleaned values: " 小明 " becomes "小明", and the padded address and device id
    // lose their spaces as well.
    const Json body = Json::parse(server.last().body.toStdString());
    EXPECT_EQ(body["email"], kRegisterEmail.toStdString());
    EXPECT_EQ(body["nickname"], "小明");
    EXPECT_EQ(body["device_id"], "dev-1");
    EXPECT_EQ(flow.step(), AuthFlowState::kCodeStep);
    // The action id and the lifetime come from the prepared begin reply, 41 and 600.
    EXPECT_EQ(flow.actionId(), 41);
    EXPECT_EQ(flow.codeTtl(), 600);
    EXPECT_FALSE(flow.busy());
}

TEST_F(RegisterFlowTest, BeginFailuresStayOnTheProfile)
{
    struct Case
    {
        const char *name;
        QString deviceId;
        FakeReply reply;
        std::optional<QString> error;
        int holds;
    };
    // The first reply would succeed if it were requested, so its error can only come from the
    // local device id check. The 503 has an empty message and gets a local text; the ban shows no
    // text and goes to onAccessHold instead.
    const QList<Case> cases = {
        {"no device id", QStringLiteral("  "), FakeReply::ok(R"({"action_id":1})"),
         QStringLiteral("缺少设备标识。请检查填写后再试。"), 0},
        {"mail not delivered", QStringLiteral("d"), FakeReply::json(503, R"({"code":50300,"msg":""})"),
         QStringLiteral("邮件发送失败，请稍后再试。"), 0},
        {"banned", QStringLiteral("d"), FakeReply::json(403, R"({"code":"USER_BANNED","msg":"账号已被封禁"})"),
         std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so holds is emptied to count per row.
        holds.clear();
        deviceId = c.deviceId;
        server.on(kRegisterBeginRoute, c.reply);
        RegisterFlowController flow(calls());
        fill(flow);
        runTask(flow.begin());
        EXPECT_EQ(flow.error(), c.error);
        EXPECT_EQ(holds.size(), c.holds);
        EXPECT_EQ(flow.step(), AuthFlowState::kFormStep);
        EXPECT_FALSE(flow.busy());
        EXPECT_EQ(flow.nickname(), QStringLiteral("小明"));
    }
    // Three rows but two requests: the blank id "  " never leaves the client.
    EXPECT_EQ(server.count(kRegisterBeginRoute), 2) << "an empty device id is refused before the server";
}

TEST_F(RegisterFlowTest, CompletionWithSessionHandsItOverAsRegistration)
{
    RegisterFlowController flow(calls());
    toCompletion(flow);
    runTask(flow.finish());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0], (SessionInfo{QStringLiteral("u7"), QStringLiteral("t7"), kRegisterEmail}));
    EXPECT_EQ(events, QStringList{QStringLiteral("registered")});
    // The completion reply already carried a token, so no separate sign-in is made.
    EXPECT_EQ(server.count(kRegisterLoginRoute), 0);
    EXPECT_TRUE(flow.busy()) << "the home replaces the page";
}

// A completion that opened no session signs in by itself; when that fails the sign-in form
// gets the e-mail instead.
TEST_F(RegisterFlowTest, CompletionWithoutTokenSignsInOrReturnsThePrefill)
{
    // An empty token means no session was opened, and the empty e-mail forces the flow to use the
    // address typed in the form.
    server.on(kRegisterCompleteRoute, FakeReply::ok(R"({"accid":"u7","token":"","email":""})"));
    {
        RegisterFlowController flow(calls());
        toCompletion(flow);
        runTask(flow.finish());
        ASSERT_EQ(server.count(kRegisterLoginRoute), 1);
        const Json body = Json::parse(server.last().body.toStdString());
        EXPECT_EQ(body["email"], kRegisterEmail.toStdString());
        EXPECT_EQ(body["password"], kRegisterPassword.toStdString());
        EXPECT_EQ(body["device_id"], "dev-1");
        EXPECT_EQ(body["device_name"], "Windows 电脑");
        ASSERT_EQ(handed.size(), 1);
        // The login reply has no e-mail, so u8 and t8 come from the server and the address from
        // the form.
        EXPECT_EQ(handed[0], (SessionInfo{QStringLiteral("u8"), QStringLiteral("t8"), kRegisterEmail}));
    }
    server.on(kRegisterLoginRoute, FakeReply::json(401, R"({"code":"E_AUTH","msg":"邮箱或密码不正确"})"));
    {
        RegisterFlowController flow(calls());
        toCompletion(flow);
        runTask(flow.finish());
        EXPECT_EQ(prefills, QList<RegisterLoginPrefill>{RegisterLoginPrefill{kRegisterEmail}});
        // The one entry is left from the first block, as the fixture's lists carry over between
        // the blocks.
        EXPECT_EQ(handed.size(), 1) << "nothing more handed over";
        EXPECT_FALSE(flow.error()) << "no error: the sign-in form takes over";
    }
    // The login route still answers 401 here, so the flow tries to close with the prefill again
    // and is told that it cannot.
    canClose = false;
    {
        RegisterFlowController flow(calls());
        toCompletion(flow);
        runTask(flow.finish());
        EXPECT_EQ(flow.error(), kRegisterSignInYourselfText) << "a page that cannot close says what to do";
        EXPECT_FALSE(flow.busy());
    }
}

// The account exists once the completion went through: a session the home could not keep
// must not leave the page busy for good.
TEST_F(RegisterFlowTest, SessionTheHomeCannotKeepReturnsToTheForm)
{
    failSignedIn = true;
    RegisterFlowController flow(calls());
    toCompletion(flow);
    runTask(flow.finish());
    // The default completion reply has a token, so the failure comes from signedIn itself; the
    // flow answers it like a failed sign-in and gives back the e-mail.
    EXPECT_EQ(prefills, QList<RegisterLoginPrefill>{RegisterLoginPrefill{kRegisterEmail}});
    EXPECT_FALSE(flow.busy());
    EXPECT_FALSE(flow.finishing());
}

TEST_F(RegisterFlowTest, CompletionFailureOffersRetryWithTheSameFlow)
{
    // The replies are used in order: the first finish() gets the 409, the second one succeeds.
    server.on(kRegisterCompleteRoute, QList<FakeReply>{FakeReply::json(409, R"({"code":40900,"msg":"云信账号分配冲突"})"),
                                          FakeReply::ok(R"({"accid":"u7","token":"t7"})")});
    RegisterFlowPage page(ovixSnowTheme(), calls(), {});
    RegisterFlowController &flow = page.controller();
    toCompletion(flow);
    runTask(flow.finish());
    EXPECT_EQ(flow.error(), kRegisterTakenText);
    EXPECT_EQ(page.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"))->text(), QStringLiteral("重试"));
    runTask(flow.finish());
    EXPECT_EQ(handed.size(), 1);
    // Both attempts must name action 41, which proves that the retry continues the same
    // registration instead of starting another.
    for (const test::RecordedRequest &request : server.requests()) {
        if (request.path.endsWith(QStringLiteral("/complete"))) {
            EXPECT_EQ(Json::parse(request.body.toStdString())["action_id"], 41);
        }
    }
}

// Back from the completion shows the code step without polling and with "下一步", which moves
// on without asking the server.
TEST_F(RegisterFlowTest, NextAfterGoingBackMakesNoServerCall)
{
    // The page's timers run on the manual clock, so ten seconds pass in the test without waiting.
    RegisterFlowPage page(ovixSnowTheme(), calls(), {.timers = &time});
    RegisterFlowController &flow = page.controller();
    toCompletion(flow);
    flow.back();
    ASSERT_EQ(flow.step(), AuthFlowState::kCodeStep);
    EXPECT_TRUE(flow.returning());
    VerifyCodePanel *panel = page.codePanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->controller().polling());
    // Taken after going back, so the later comparison covers both the ten seconds, where a poll
    // would show, and the click on the button.
    const int before = int(server.requests().size());
    time.advance(10s);
    QCoreApplication::processEvents();
    auto *next = page.findChild<OvixButton *>(QStringLiteral("authVerifyContinue"));
    ASSERT_TRUE(next && next->takesInput());
    next->click();
    EXPECT_EQ(flow.step(), AuthFlowState::kLastStep);
    EXPECT_EQ(int(server.requests().size()), before);
}

// The window system's back closes the page only at the profile; later it steps back.
TEST_F(RegisterFlowTest, WindowBackClosesOnlyAtTheFirstStep)
{
    PageStack stack;
    stack.resize(1024, 620);
    stack.setRoot(new QWidget);
    stack.show();
    auto *page = new RegisterFlowPage(ovixSnowTheme(), calls(), {});
    QPointer<RegisterFlowPage> watch(page);
    std::optional<QVariant> result;
    // The returned task is dropped on purpose: the coroutine goes on alone and fills result once
    // the stack finishes the push.
    keepRegisterResult(stack.push(page), &result);
    QCoreApplication::processEvents();
    toCompletion(page->controller());
    // Refused means that the page stayed and used the back itself: last step to code step, code
    // step to form step, and only the third call pops.
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    EXPECT_EQ(page->controller().step(), AuthFlowState::kCodeStep);
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    EXPECT_EQ(page->controller().step(), AuthFlowState::kFormStep);
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Popped);
    // The push task may complete after maybePop() has returned, so events are processed until the
    // result arrives.
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->isValid()) << "no result";
}

} // namespace
} // namespace orvane
