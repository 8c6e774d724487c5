/*
 * Drives the code-entry step of sign-in through its controller, its widget and finally a real
 * client talking to a local fake server. CodeFlow stands in for the host: it supplies the
 * callbacks, counts them and can hold them at a gate, while ManualTime fires the one-second
 * countdowns and the three-second polls on demand. Several paths can finish the step (an accepted
 * code, a ready session, a released flow, the continue button), and much of the checking is that
 * they advance the host once between them. The rest covers expiry, resending, error texts and a
 * panel destroyed while a call is still running.
 */
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/action_id_row.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/ovix_theme.h"
#include "core/async/one_shot.h"
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::ManualTime;
using test::runTask;
using namespace std::chrono_literals;

// The hosting flow's calls, each optionally held at a gate the test opens.
class CodeFlow
{
public:
    int probes = 0;
    int skips = 0;
    int verifies = 0;
    int resends = 0;
    int advances = 0;
    QStringList codes;
    // What the panel handed to onResent, so a test can check that the new action id reached the
    // host.
    QList<AuthFlowBegin> resent;
    AuthFlowSession probeAnswer;
    // Action id 77 with a lifetime of 300 seconds; the id differs from the 42 in setup() so that
    // the two cannot be confused.
    AuthFlowBegin resendAnswer{77, 300};
    // Null lets verify succeed; otherwise it is rethrown once the gate, if there is one, has
    // opened.
    std::exception_ptr verifyFailure;
    // An empty optional lets the call run straight through. A gate has to be put in place before
    // the call starts, because the coroutine looks for it only once.
    std::optional<OneShot> probeGate, skipGate, verifyGate;
    std::function<void()> onAdvance;

    // The callbacks capture this, so the CodeFlow must outlive whatever holds them.
    VerifyCodeCalls calls()
    {
        VerifyCodeCalls c;
        c.probeSession = [this] { return probe(); };
        c.skip = [this] { return skip(); };
        c.resend = [this] { return resend(); };
        c.verify = [this](QString code) { return verify(std::move(code)); };
        // Counted before the test's own hook runs, so the number is right even when that hook
        // destroys the panel.
        c.onAdvance = [this] {
            ++advances;
            if (onAdvance)
                onAdvance();
        };
        c.onResent = [this](const AuthFlowBegin &begin) { resent.append(begin); };
        return c;
    }

private:
    QCoro::Task<AuthFlowSession> probe()
    {
        // Counted before the wait, which lets a test see that a probe is out while it is still
        // held. The answer is read after the wait.
        ++probes;
        if (probeGate)
            co_await *probeGate;
        co_return probeAnswer;
    }
    QCoro::Task<void> skip()
    {
        ++skips;
        if (skipGate)
            co_await *skipGate;
    }
    QCoro::Task<AuthFlowBegin> resend()
    {
        ++resends;
        co_return resendAnswer;
    }
    // The code is taken by value so that it lives in the coroutine's own frame while the call is
    // suspended at the gate.
    QCoro::Task<void> verify(QString code)
    {
        ++verifies;
        codes.append(code);
        if (verifyGate)
            co_await *verifyGate;
        if (verifyFailure)
            std::rethrow_exception(verifyFailure);
    }
};

OneShot gate()
{
    // Inline resumption runs the waiting coroutine inside settle(), so tests can check the outcome
    // on the very next line without spinning an event loop.
    return OneShot(OneShot::Resume::Inline);
}

class CodePanelTest : public ::testing::Test
{
protected:
    std::unique_ptr<VerifyCodeController> open(VerifyCodeSetup setup)
    {
        return std::make_unique<VerifyCodeController>(std::move(setup), flow.calls(), time);
    }
    // The defaults give a code that outlives the 99-second cooldown, with polling and the continue
    // button off.
    static VerifyCodeSetup setup(qint64 ttl = 300, bool polling = false, bool showContinue = false)
    {
        return VerifyCodeSetup{42, QStringLiteral("a@b.cd"), ttl, polling, showContinue};
    }

    // Both are fixture members, so they are still alive when a panel local to a test body is
    // destroyed.
    ManualTime time;
    CodeFlow flow;
};

TEST_F(CodePanelTest, ResendCoolsDownFrom99)
{
    auto panel = open(setup());
    EXPECT_EQ(panel->cooldown(), 99);
    EXPECT_EQ(panel->resendLabel(), QStringLiteral("重新发送（99）"));
    EXPECT_FALSE(panel->canResend());
    time.advance(1s);
    EXPECT_EQ(panel->resendLabel(), QStringLiteral("重新发送（98）"));
    // 1 + 97 seconds leave 99 - 98 = 1, the last value at which resending is still refused.
    time.advance(97s);
    EXPECT_EQ(panel->cooldown(), 1);
    EXPECT_FALSE(panel->canResend());
    time.advance(1s);
    EXPECT_EQ(panel->cooldown(), 0);
    EXPECT_EQ(panel->resendLabel(), QStringLiteral("重新发送"));
    EXPECT_TRUE(panel->canResend());
    runTask(panel->resend());
    EXPECT_EQ(flow.resends, 1);
    EXPECT_EQ(panel->cooldown(), 99) << "a resend cools down again";
}

TEST_F(CodePanelTest, ExpiryHintAndResendBringsBackTheLifetime)
{
    // Three seconds of lifetime run out long before the cooldown does, so expiry can be seen while
    // resending is still blocked.
    auto panel = open(setup(3));
    panel->setCode(QStringLiteral("123456"));
    EXPECT_TRUE(panel->canVerify());
    time.advance(2s);
    EXPECT_EQ(panel->ttlLabel(), QStringLiteral("剩余 1 s"));
    EXPECT_FALSE(panel->expired());
    time.advance(1s);
    EXPECT_TRUE(panel->expired());
    EXPECT_EQ(panel->ttl(), 0);
    EXPECT_FALSE(panel->canVerify()) << "six digits do not verify an expired code";
    // Calls verify directly, past any disabled button: the controller itself has to refuse, and
    // the host must not be asked.
    runTask(panel->verify());
    EXPECT_EQ(flow.verifies, 0);

    // 3 seconds have gone already, and 96 more complete the 99-second cooldown, so the resend is
    // allowed.
    time.advance(96s);
    runTask(panel->resend());
    ASSERT_EQ(flow.resent.size(), 1);
    EXPECT_EQ(flow.resent.first().actionId, 77);
    EXPECT_EQ(panel->ttl(), 300);
    EXPECT_FALSE(panel->expired());
    EXPECT_TRUE(panel->code().isEmpty()) << "the old code is cleared";
    panel->setCode(QStringLiteral("654321"));
    EXPECT_TRUE(panel->canVerify());
    // Shows that the countdown runs again after having stopped at zero.
    time.advance(1s);
    EXPECT_EQ(panel->ttl(), 299);
}

TEST_F(CodePanelTest, VerifyNeedsSixDigitsInForce)
{
    auto panel = open(setup());
    // The padded value is seven characters long but holds five digits, so length must be judged
    // after trimming.
    for (const QString &code : {QStringLiteral("12345"), QStringLiteral(" 12345 "), QStringLiteral("1234567")}) {
        panel->setCode(code);
        EXPECT_FALSE(panel->canVerify()) << code.toStdString();
    }
    panel->setCode(QStringLiteral(" 123456 "));
    EXPECT_TRUE(panel->canVerify());
    runTask(panel->verify());
    // The host receives the trimmed code, not the text as it was set.
    EXPECT_EQ(flow.codes, QStringList{QStringLiteral("123456")});
    EXPECT_EQ(flow.advances, 1);
}

TEST_F(CodePanelTest, ReadySessionAndVerifyFinishingTogetherAdvanceOnce)
{
    flow.verifyGate = gate();
    flow.probeAnswer.state = QStringLiteral("ready");
    auto panel = open(setup(300, true));
    panel->setCode(QStringLiteral("123456"));
    test::Started<void> verifying(panel->verify());
    EXPECT_TRUE(panel->busy());
    // One poll period. The probe has no gate, so its ready answer is handled within this call
    // while verify is still held.
    time.advance(3s);
    EXPECT_EQ(flow.probes, 1);
    EXPECT_EQ(flow.advances, 1) << "a ready session advances while the verify runs";
    // The verify now succeeds as well, but the step has already been taken, so it may only clear
    // the busy state.
    flow.verifyGate->settle();
    ASSERT_TRUE(verifying.waitDone());
    EXPECT_EQ(flow.advances, 1);
    EXPECT_FALSE(panel->busy());
    time.advance(9s);
    EXPECT_EQ(flow.probes, 1) << "no polling after advancing";
}

TEST_F(CodePanelTest, AcceptedCodeWhileAProbeIsOutAdvancesOnce)
{
    flow.probeGate = gate();
    flow.probeAnswer.state = QStringLiteral("ready");
    auto panel = open(setup(300, true));
    time.advance(3s);
    EXPECT_EQ(flow.probes, 1);
    panel->setCode(QStringLiteral("123456"));
    // The reverse order of the test above: the code wins, and the ready answer that arrives
    // afterwards must be ignored.
    runTask(panel->verify());
    EXPECT_EQ(flow.advances, 1);
    flow.probeGate->settle();
    EXPECT_EQ(flow.advances, 1);
}

TEST_F(CodePanelTest, ReleasedFlowSkipsOnceThenAdvances)
{
    flow.skipGate = gate();
    flow.probeAnswer.released = true;
    auto panel = open(setup(300, true));
    // The released answer makes the panel call skip, which stops at its gate; advancing has to
    // wait until skip returns.
    time.advance(3s);
    EXPECT_EQ(flow.probes, 1);
    EXPECT_EQ(flow.skips, 1);
    // Three more ticks fall due here, and none may start a second probe or a second skip.
    time.advance(9s);
    EXPECT_EQ(flow.probes, 1) << "ticks while the probe and its skip run are skipped";
    EXPECT_EQ(flow.skips, 1);
    EXPECT_EQ(flow.advances, 0);
    flow.skipGate->settle();
    EXPECT_EQ(flow.advances, 1);
    time.advance(9s);
    EXPECT_EQ(flow.skips, 1);
    EXPECT_EQ(flow.probes, 1);
}

TEST_F(CodePanelTest, ReleasedAfterPollingWasTurnedOffDoesNotAdvance)
{
    flow.skipGate = gate();
    flow.probeAnswer.released = true;
    auto panel = open(setup(300, true));
    time.advance(3s);
    // The skip has already been sent and cannot be taken back, so the setting must be looked at
    // again when it returns.
    panel->setPolling(false);
    flow.skipGate->settle();
    EXPECT_EQ(flow.skips, 1);
    EXPECT_EQ(flow.advances, 0);
}

TEST_F(CodePanelTest, PollingOnlyWhileSwitchedOn)
{
    flow.probeAnswer.state = QStringLiteral("pending");
    auto panel = open(setup(300, false));
    time.advance(9s);
    EXPECT_EQ(flow.probes, 0);
    panel->setPolling(true);
    time.advance(3s);
    EXPECT_EQ(flow.probes, 1);
    // Two periods of three seconds bring the count from 1 to 3, since a pending answer keeps the
    // polling going.
    time.advance(6s);
    EXPECT_EQ(flow.probes, 3);
    EXPECT_EQ(flow.advances, 0);
    panel->setPolling(false);
    time.advance(9s);
    EXPECT_EQ(flow.probes, 3);
}

TEST_F(CodePanelTest, RefusedCodeShowsTheExplanationAndKeepsTheCode)
{
    // The server's short message comes out as a longer explanation with advice, so the panel maps
    // the text instead of showing it raw.
    flow.verifyFailure = std::make_exception_ptr(CoreException(400, QStringLiteral("验证码不正确")));
    auto panel = open(setup());
    panel->setCode(QStringLiteral("123456"));
    runTask(panel->verify());
    EXPECT_EQ(panel->error(), QStringLiteral("验证码不正确。请核对邮件里的数字，或重新获取。"));
    EXPECT_EQ(panel->code(), QStringLiteral("123456"));
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(flow.advances, 0);
    panel->setCode(QStringLiteral("123457"));
    flow.verifyFailure = nullptr;
    runTask(panel->verify());
    EXPECT_FALSE(panel->error()) << "a new attempt clears the error";
    EXPECT_EQ(flow.advances, 1);
}

// The "下一步" button goes through the same once-only step as the code and the probe.
TEST_F(CodePanelTest, ContinueThenReadySessionAdvancesOnce)
{
    flow.probeGate = gate();
    flow.probeAnswer.state = QStringLiteral("ready");
    // The last argument turns on the continue button, which canContinue() depends on until the
    // panel has advanced.
    auto panel = open(setup(300, true, true));
    time.advance(3s);
    EXPECT_EQ(flow.probes, 1);
    EXPECT_TRUE(panel->canContinue());
    panel->advance();
    EXPECT_EQ(flow.advances, 1);
    EXPECT_FALSE(panel->canContinue());
    flow.probeGate->settle();
    EXPECT_EQ(flow.advances, 1);
}

TEST_F(CodePanelTest, NoVerifyOrResendAfterAdvancing)
{
    flow.probeAnswer.state = QStringLiteral("ready");
    auto panel = open(setup(300, true));
    time.advance(3s);
    ASSERT_EQ(flow.advances, 1);
    panel->setCode(QStringLiteral("123456"));
    runTask(panel->verify());
    // Lets the whole cooldown pass, so that the refused resend can be put down to the advance and
    // not to the countdown.
    time.advance(99s);
    runTask(panel->resend());
    EXPECT_EQ(flow.verifies, 0);
    EXPECT_EQ(flow.resends, 0);
}

TEST_F(CodePanelTest, HostDeletingThePanelOnAdvanceIsSafe)
{
    flow.probeAnswer.state = QStringLiteral("ready");
    auto panel = open(setup(300, true));
    // The panel is destroyed inside its own callback. The controller must therefore not touch its
    // members once onAdvance has been called.
    flow.onAdvance = [&] { panel.reset(); };
    time.advance(3s);
    EXPECT_EQ(flow.advances, 1);
    EXPECT_FALSE(panel);
    time.advance(10s);
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST_F(CodePanelTest, ResultAfterThePanelIsGoneIsDropped)
{
    flow.verifyGate = gate();
    auto panel = open(setup());
    panel->setCode(QStringLiteral("123456"));
    test::Started<void> verifying(panel->verify());
    // The verify coroutine is suspended at its gate and outlives the controller; on resuming it
    // has to notice this and finish without advancing.
    panel.reset();
    EXPECT_EQ(time.activeTimers(), 0) << "closing cancels the clocks";
    flow.verifyGate->settle();
    ASSERT_TRUE(verifying.waitDone());
    EXPECT_EQ(flow.advances, 0);
}

class CodePanelViewTest : public CodePanelTest
{
protected:
    template<typename T>
    T *find(QWidget &root, const QString &key)
    {
        // Gives null when no child has both this type and this object name, so renaming a widget's
        // object name breaks these tests.
        return root.findChild<T *>(key);
    }
};

TEST_F(CodePanelViewTest, DigitsOnlyAndTheVerifyButtonFollowsTheCode)
{
    VerifyCodePanel panel(ovixSnowTheme(), setup(), flow.calls(), time);
    auto *verify = find<OvixButton>(panel, QStringLiteral("authVerifyCodeButton"));
    ASSERT_TRUE(verify);
    EXPECT_FALSE(verify->isEnabled());
    AuthLineEdit *input = panel.codeRow()->input();
    // The letters are dropped one by one and leave five digits. Of the 6 and 7 typed next, only
    // the 6 still fits.
    QTest::keyClicks(input, QStringLiteral("1a2b3c4d5"));
    EXPECT_EQ(input->text(), QStringLiteral("12345"));
    EXPECT_FALSE(verify->isEnabled());
    QTest::keyClicks(input, QStringLiteral("67"));
    EXPECT_EQ(input->text(), QStringLiteral("123456")) << "at most six characters";
    EXPECT_TRUE(verify->isEnabled());
    input->setFocus();
    input->selectAll();
    // Replaces the selected text. Filtering has to come before the six-character limit: cutting
    // these ten characters first would leave \" 65-43\" and lose digits.
    input->insert(QStringLiteral(" 65-43 21 "));
    EXPECT_EQ(input->text(), QStringLiteral("654321")) << "pasted text is filtered as well";
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(flow.codes, QStringList{QStringLiteral("654321")});
}

TEST_F(CodePanelViewTest, ExpiryHintTakesTheLifetimesPlace)
{
    VerifyCodePanel panel(ovixSnowTheme(), setup(2), flow.calls(), time);
    panel.resize(360, 420);
    // isVisible() is false for the children of a window that is not shown, so the visibility
    // checks need this.
    panel.show();
    auto *ttl = find<QLabel>(panel, QStringLiteral("authCodeTtl"));
    auto *hint = find<QLabel>(panel, QStringLiteral("codeExpiredHint"));
    ASSERT_TRUE(ttl && hint);
    EXPECT_TRUE(ttl->isVisible());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(ttl->text(), QStringLiteral("剩余 2 s"));
    QTest::keyClicks(panel.codeRow()->input(), QStringLiteral("123456"));
    time.advance(2s);
    EXPECT_FALSE(ttl->isVisible());
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("验证码已过期，请重新发送"));
    EXPECT_FALSE(find<OvixButton>(panel, QStringLiteral("authVerifyCodeButton"))->isEnabled());
    auto *resend = find<OvixButton>(panel, QStringLiteral("authResendCodeButton"));
    // The cooldown started with the panel, so two seconds leave 99 - 2 = 97.
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送（97）"));
    EXPECT_FALSE(resend->isEnabled());
    EXPECT_EQ(find<QLabel>(panel, QStringLiteral("codeSentNotice"))->text(), QStringLiteral("验证码已发送至 a@b.cd"));
    // 42 is padded with zeros to six digits for display.
    EXPECT_EQ(find<QLabel>(panel, QStringLiteral("actionIdText"))->text(), QStringLiteral("行动编号 000042"));
    // The address is part of this text, and plain format keeps it from being read as markup.
    EXPECT_EQ(find<QLabel>(panel, QStringLiteral("codeSentNotice"))->textFormat(), Qt::PlainText);
}

TEST_F(CodePanelViewTest, ActionNumberCopies)
{
    ActionIdRow row(ovixSnowTheme(), 1234567);
    auto *copy = row.findChild<OvixButton *>(QStringLiteral("actionIdCopy"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QStringLiteral("复制"));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1234567"));
    EXPECT_EQ(copy->text(), QStringLiteral("已复制"));
    // A new id changes the number shown but leaves the button's copied state as it is.
    row.setActionId(42);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("actionIdText"))->text(), QStringLiteral("行动编号 000042"));
    EXPECT_EQ(copy->text(), QStringLiteral("已复制")) << "for the life of the row";
}

// The panel's calls wired to the product client, against the loopback server.
TEST(CodePanelServerTest, PollsTheFlowAndSkipsWhenReleased)
{
    test::FakeServer server;
    server.on(QStringLiteral("GET /api/v1/auth/register/session"),
              QList<test::FakeReply>{test::FakeReply::ok(R"({"state":"pending"})"),
                                     test::FakeReply::ok(R"({"state":"pending","released":true})")});
    server.on(QStringLiteral("POST /api/v1/auth/register/skip"), test::FakeReply::ok());
    // The callbacks below hold shared copies of the client, so it lives as long as they do.
    auto client = std::make_shared<IoCoreClient>(server.baseUrl());
    ManualTime time;
    int advances = 0;
    VerifyCodeCalls calls;
    // Being constexpr, the id can be used in the lambdas without being captured.
    constexpr qint64 actionId = 9001;
    calls.probeSession = [client] { return client->registerSession(actionId); };
    calls.skip = [client] { return client->registerSkip(actionId); };
    calls.resend = [client] { return client->registerBegin(QStringLiteral("d"), QStringLiteral("a@b.cd"), QStringLiteral("n")); };
    calls.verify = [client](QString code) { return client->registerVerify(actionId, std::move(code)); };
    calls.onAdvance = [&] { ++advances; };
    VerifyCodeController panel(VerifyCodeSetup{actionId, QStringLiteral("a@b.cd"), 300, true, false}, calls, time);

    time.advance(3s);
    // The clock is manual but the HTTP exchange is real, so the test waits for the reply. A tick
    // that came while the probe was still out would be skipped.
    ASSERT_TRUE(test::spinUntil([&] { return !panel.probing(); }));
    EXPECT_EQ(advances, 0);
    time.advance(3s);
    ASSERT_TRUE(test::spinUntil([&] { return advances == 1; }));
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/auth/register/session")), 2);
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/auth/register/skip")), 1);
    // The skip is the last request made, and its body carries the action id alone.
    EXPECT_EQ(server.last().body, QByteArray(R"({"action_id":9001})"));
}

TEST(CodePanelServerTest, RefusedCodeReadsTheServersMessage)
{
    test::FakeServer server;
    server.on(QStringLiteral("POST /api/v1/auth/register/verify"),
              test::FakeReply::json(400, R"({"code":40001,"msg":"验证码已过期"})"));
    auto client = std::make_shared<IoCoreClient>(server.baseUrl());
    ManualTime time;
    VerifyCodeCalls calls;
    // The other calls stay unset, since polling is off and nothing here resends or advances.
    calls.verify = [client](QString code) { return client->registerVerify(5, std::move(code)); };
    VerifyCodeController panel(VerifyCodeSetup{5, QStringLiteral("a@b.cd"), 300, false, false}, calls, time);
    panel.setCode(QStringLiteral("000111"));
    runTask(panel.verify());
    EXPECT_EQ(panel.error(), QStringLiteral("验证码已失效。请重新点「发验证码」。"));
    // The code travels as a JSON string; as a number it would lose its leading zeros.
    EXPECT_EQ(server.last().body, QByteArray(R"({"action_id":5,"code":"000111"})"));
}

} // namespace
} // namespace orvane
