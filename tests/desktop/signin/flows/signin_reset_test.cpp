/*
 * Drives the password reset flow against a fake server, from the address through the code step to
 * the new password. The fixture prepares good replies and records the closing notice and access
 * holds; toNewPassword brings a flow to the last step, where most cases begin. The tests check
 * which input is refused before a request, how server failures are worded, and that a success
 * closes with a notice instead of signing in. One test also installs a security event reporter
 * with a store in memory, to see which refusals are reported.
 */
#include "ui/kit/ovix_button.h"
#include "signin/auth_failure_text.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "signin/auth_password_rule.h"
#include "desktop/signin/flows/reset_flow_controller.h"
#include "desktop/signin/flows/reset_flow_page.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

const QString kResetBeginRoute = QStringLiteral("POST /api/v1/auth/reset/begin");
const QString kResetCompleteRoute = QStringLiteral("POST /api/v1/auth/reset/complete");
const QString kResetEmail = QStringLiteral("old@example.com");
const QString kResetPassword = QStringLiteral("N3w-Passw0rd");

// Collects what the security-event store is asked to keep.
class ResetCountingEventStore final : public SecurityEventStore
{
public:
    QCoro::Task<std::vector<QueuedSecurityEvent>> load() override { co_return std::vector<QueuedSecurityEvent>{}; }
    QCoro::Task<void> save(std::vector<QueuedSecurityEvent> events) override
    {
        // Each save replaces the list, so saved shows the queue as last written, not a sum over
        // all the saves.
        saved = std::move(events);
        co_return;
    }
    QCoro::Task<QString> deviceId() override { co_return QStringLiteral("dev-1"); }

    std::vector<QueuedSecurityEvent> saved;
};

class ResetFlowTest : public ::testing::Test
{
protected:
    ResetFlowTest()
    {
        server.on(kResetBeginRoute, FakeReply::ok(R"({"action_id":52,"code_expires_in":600})"));
        server.on(kResetCompleteRoute, FakeReply::ok());
    }

    // The callbacks capture the fixture, so a flow built from them must not outlive it.
    ResetFlowCalls calls()
    {
        ResetFlowCalls c;
        c.core = core;
        c.onAccessHold = [this](AccessHold hold) { holds.append(hold); };
        c.deviceId = [] { return readyDeviceId(); };
        c.closeWithNotice = [this](QString notice) { notices.append(notice); };
        return c;
    }

    static QCoro::Task<QString> readyDeviceId() { co_return QStringLiteral("dev-1"); }

    // Walks to the last step with a real begin request but no code check: advance() moves on
    // directly. A failed ASSERT returns from this helper only.
    void toNewPassword(ResetFlowController &flow)
    {
        flow.setEmail(kResetEmail);
        runTask(flow.begin());
        ASSERT_EQ(flow.step(), AuthFlowState::kCodeStep);
        flow.advance();
        ASSERT_EQ(flow.step(), AuthFlowState::kLastStep);
    }

    test::FakeServer server;
    // Needs server to be constructed already, so it must stay declared below it.
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    QList<AccessHold> holds;
    QStringList notices;
};

// Only a new password refused for its strength is a weak-password event: an empty one and a
// mismatch are not, and none of them reaches the reset endpoint.
TEST_F(ResetFlowTest, LocallyRefusedPasswordsAndTheirEvents)
{
    auto store = std::make_shared<ResetCountingEventStore>();
    auto reporter = std::make_shared<SecurityEventReporter>(store, [](Json) -> QCoro::Task<void> {
        // Sending fails each time, so a reported event stays in the queue where the test can count
        // it. The co_return after the throw is never reached, but it makes the lambda a coroutine.
        throw std::runtime_error("offline"); // keeps the queue
        co_return;
    });
    // The installed reporter is shared beyond this test, so it is taken out again below, before
    // the ASSERT that could leave the test early.
    installSecurityEventReporter(reporter);
    struct Case
    {
        const char *name;
        QString password;
        QString confirmation;
        QString error;
        // A running total over the rows, since they share one store.
        std::size_t eventsAfter;
    };
    // "Ab1!xyz" has both cases, a digit and a special character, so its length of 7 is the only
    // thing left to refuse.
    const QList<Case> cases = {
        {"empty", QString(), QString(), kAuthPasswordEmptyText, 0},
        {"mismatch", kResetPassword, kResetPassword + QStringLiteral("x"), kAuthFlowMismatchText, 0},
        {"7 characters", QStringLiteral("Ab1!xyz"), QStringLiteral("Ab1!xyz"), kNewPasswordShortText, 1},
    };
    // One controller serves all the rows: a local refusal leaves it on the last step, ready for
    // the next finish().
    ResetFlowController flow(calls());
    toNewPassword(flow);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flow.setNewPassword(c.password);
        flow.setConfirmation(c.confirmation);
        runTask(flow.finish());
        // Saving may lag behind finish(). With 0 expected the condition holds at once, so the
        // processEvents() below gives an unwanted event its chance to appear; with 1 expected the
        // wait lasts up to 500 ms.
        test::spinUntil([&] { return store->saved.size() >= c.eventsAfter; }, std::chrono::milliseconds(500));
        QCoreApplication::processEvents();
        EXPECT_EQ(flow.error(), c.error);
        EXPECT_EQ(store->saved.size(), c.eventsAfter);
    }
    installSecurityEventReporter(nullptr);
    ASSERT_EQ(store->saved.size(), 1u);
    EXPECT_EQ(store->saved[0].event, QStringLiteral("reset_fail"));
    EXPECT_EQ(store->saved[0].reason, QStringLiteral("weak_password"));
    EXPECT_EQ(server.count(kResetCompleteRoute), 0);
}

TEST_F(ResetFlowTest, CompletionFailureIsPrefixedOnce)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        QString error;
    };
    // A server message equal to the general text is shown once, not doubled. Another message
    // follows that text on a new line, and in the app's own wording: "验证码已过期" turns into the hint
    // to request a new code.
    const QList<Case> cases = {
        {"already the same words", R"({"code":40000,"msg":"密码没有重置。请再试一次。"})", kResetNotDoneText},
        {"other words", R"({"code":40000,"msg":"验证码已过期"})",
         kResetNotDoneText + QStringLiteral("\n验证码已失效。请重新点「发验证码」。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kResetCompleteRoute, FakeReply::json(400, c.reply));
        ResetFlowController flow(calls());
        toNewPassword(flow);
        flow.setNewPassword(kResetPassword);
        flow.setConfirmation(kResetPassword);
        runTask(flow.finish());
        EXPECT_EQ(flow.error(), c.error);
        EXPECT_FALSE(flow.busy());
        EXPECT_EQ(flow.step(), AuthFlowState::kLastStep) << "the user can press 完成 again";
    }
    // A failed completion must not close the page, so no notice was recorded in either row.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ResetFlowTest, SuccessClosesWithTheNoticeAndNeverSignsIn)
{
    ResetFlowController flow(calls());
    toNewPassword(flow);
    flow.setNewPassword(kResetPassword);
    flow.setConfirmation(kResetPassword);
    runTask(flow.finish());
    EXPECT_EQ(notices, QStringList{kResetDoneText});
    // The last request is the completion; it must carry the id 52 received from begin.
    const Json body = Json::parse(server.last().body.toStdString());
    EXPECT_EQ(body["action_id"], 52);
    EXPECT_EQ(body["new_password"], kResetPassword.toStdString());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/auth/login")), 0);
}

// Enter in the confirmation with nothing typed shows the empty-password text; the button
// itself stays disabled then.
TEST_F(ResetFlowTest, EnterOnEmptyPasswordShowsTheText)
{
    ResetFlowPage page(ovixSnowTheme(), calls(), {});
    page.resize(420, 700);
    // Without this the label's isVisible() would stay false, as its parents would be hidden.
    page.show();
    toNewPassword(page.controller());
    EXPECT_FALSE(page.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"))->takesInput());
    auto *confirm = page.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPasswordConfirm"));
    ASSERT_TRUE(confirm);
    // The key goes to the input field directly, so it reaches the check although the button takes
    // no input.
    QTest::keyClick(confirm->input(), Qt::Key_Return);
    auto *error = page.findChild<QLabel *>(QStringLiteral("authFlowError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), kAuthPasswordEmptyText);
    EXPECT_TRUE(error->isVisible());
}

TEST_F(ResetFlowTest, BeginChecksTheAddressFirst)
{
    ResetFlowController flow(calls());
    // Lacks the @, so it is refused locally and the server count stays 0.
    flow.setEmail(QStringLiteral("old.example.com"));
    runTask(flow.begin());
    EXPECT_EQ(flow.error(), kAuthEmailBadText);
    EXPECT_EQ(server.count(kResetBeginRoute), 0);
    flow.setEmail(QStringLiteral(" Old@Example.com "));
    runTask(flow.begin());
    ASSERT_EQ(server.count(kResetBeginRoute), 1);
    const Json body = Json::parse(server.last().body.toStdString());
    // Only the outer spaces are removed; the capital letters reach the server as typed.
    EXPECT_EQ(body["email"], "Old@Example.com");
    EXPECT_EQ(body["device_id"], "dev-1");
    EXPECT_EQ(flow.step(), AuthFlowState::kCodeStep);
    // The same controller is used again, so the earlier address error must be gone after a good
    // begin.
    EXPECT_FALSE(flow.error());
}

} // namespace
} // namespace orvane
