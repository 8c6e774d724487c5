/*
 * Drives the phone's password sign-in page and its browser-approval page against a running
 * development server, through real button presses and the widgets' own texts. Requests finish in
 * the event loop, so the tests spin until a condition holds, while countdowns, polls and expiry
 * move when a test advances the shared clock. Accounts, bans and code requirements are set up on
 * the server before the page under test submits anything. What the sign-in page hands back lands
 * in vectors that the tests read after each press.
 */
#include "e2e_fixture.h"

#include "desktop/signin/flows/auth_field_row.h"
#include "signin/auth_password_rule.h"
#include "devserver/server/dev_accounts.h"
#include "phone/login/login_page.h"
#include "phone/weblogin/web_login_confirm_controller.h"
#include "phone/weblogin/web_login_confirm_page.h"
#include "run_task.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// The phone sign-in page over the development server, with the test's clock for its
// countdown and release poll.
class PhoneLoginTest : public EndToEndTest
{
protected:
    void TearDown() override
    {
        // The page holds a pointer to the fixture's clock and callbacks that capture this fixture,
        // so it goes before the base class starts taking things down.
        page.reset();
        EndToEndTest::TearDown();
    }

    void openPage(const QString &deviceId = QStringLiteral("phone-device-1"))
    {
        SignInArgs args;
        args.core = std::make_shared<IoCoreClient>(server->apiBase(), time);
        args.loggedIn = [this](SessionInfo session) -> QCoro::Task<void> {
            // The session is a by-value parameter, so the coroutine frame owns it for as long as
            // the callback runs.
            signedIn.push_back(session);
            co_return;
        };
        args.onAccessHold = [this](AccessHold hold) { holds.push_back(hold); };
        args.deviceId = [deviceId]() -> QCoro::Task<QString> { co_return deviceId; };
        // With the fixture's clock as its timer source, the page's countdown and poll stand still
        // until a test calls time.advance().
        args.timers = &time;
        page = std::make_unique<LoginPage>(ovixSnowTheme(), std::move(args));
        page->resize(420, 860);
    }

    void type(const QString &email, const QString &password)
    {
        page->findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"))->setText(email);
        page->findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"))->setText(password);
    }

    OvixButton *primary() const { return page->findChild<OvixButton *>(QStringLiteral("authPrimaryButton")); }

    // Presses "登录" and waits until the request is over.
    void press()
    {
        // A fatal assertion in a helper returns from the helper alone, so callers wrap press() in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(primary()->takesInput());
        primary()->click();
        ASSERT_TRUE(spinUntil([&] { return !page->controller().busy(); }));
    }

    void askForDeviceCodes(const QString &email)
    {
        // The lookup result is dereferenced unchecked, so the email must be registered first. The
        // change is made on a copy and takes effect through update().
        DevAccount account = *server->accounts().byEmail(email);
        account.deviceVerification = true;
        server->accounts().update(account);
    }

    std::unique_ptr<LoginPage> page;
    std::vector<SessionInfo> signedIn;
    std::vector<AccessHold> holds;
};

TEST_F(PhoneLoginTest, PasswordLengthIsJudgedAsTyped)
{
    // Eight characters counting both spaces; trimmed, it would be seven and fall below the
    // minimum.
    const QString eight = QStringLiteral(" Ab1! xy");
    // 4 + 124 = 128 characters, the longest password accepted; one more 'x' makes the 129 of the
    // refused case.
    const QString longest = QStringLiteral("Ab1!") + QString(124, QLatin1Char('x'));
    registerAccount(QStringLiteral("eight@example.com"), eight);
    registerAccount(QStringLiteral("long@example.com"), longest);
    openPage();
    struct Case
    {
        QString email;
        QString password;
        std::optional<QString> error; // none: the server signs it in
    };
    // Lengths 7 and 129 are refused, 8 and 128 pass. All four run on one page, so a refusal must
    // not block the attempts after it.
    const std::vector<Case> cases{
        {QStringLiteral("eight@example.com"), QStringLiteral(" Ab1! x"), kAuthPasswordShortText},
        {QStringLiteral("long@example.com"), longest + QLatin1Char('x'), kAuthPasswordLongText},
        {QStringLiteral("eight@example.com"), eight, std::nullopt},
        {QStringLiteral("long@example.com"), longest, std::nullopt},
    };
    for (const Case &c : cases) {
        // The four lengths differ, so the traced number alone tells which case failed.
        SCOPED_TRACE(c.password.size());
        // Drops the session of the case before, so the checks below count this press alone.
        signedIn.clear();
        type(c.email, c.password);
        ASSERT_NO_FATAL_FAILURE(press());
        if (c.error) {
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("loginError"))->text(), *c.error);
            EXPECT_TRUE(signedIn.empty());
        } else {
            ASSERT_EQ(signedIn.size(), 1u) << page->controller().error().value_or(QString()).toStdString();
            EXPECT_EQ(signedIn.front().email, c.email);
        }
    }
}

TEST_F(PhoneLoginTest, TheMailedCodeSignsInANewDevice)
{
    registerAccount(QStringLiteral("code@example.com"));
    askForDeviceCodes(QStringLiteral("code@example.com"));
    openPage();
    // registerAccount() was given no password, so this has to match its default.
    type(QStringLiteral("code@example.com"), QStringLiteral("Passw0rd!"));
    ASSERT_NO_FATAL_FAILURE(press());
    auto *panel = page->findChild<QWidget *>(QStringLiteral("deviceVerifyPanel"));
    auto *resend = page->findChild<OvixButton *>(QStringLiteral("deviceVerifyResend"));
    // The page is never shown in this fixture, so isVisible() would be false for any child.
    // isHidden() reports the panel's own state instead.
    ASSERT_TRUE(panel && !panel->isHidden());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("deviceVerifyHint"))->text(),
              QStringLiteral("验证码已发送至 code@example.com"));
    // The count starts at 99 when the panel opens: one second gives 98, and the 98 more below
    // bring it to zero, where the number disappears and the button takes input.
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送（99）"));
    EXPECT_FALSE(resend->takesInput());
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送（98）"));
    time.advance(std::chrono::seconds(98));
    EXPECT_EQ(resend->text(), QStringLiteral("重新发送"));
    EXPECT_TRUE(resend->takesInput());

    const QString code = lastCodeFor(QStringLiteral("code@example.com"));
    // The length is fixed here so that left(5) below is certain to be an incomplete code.
    ASSERT_EQ(code.size(), 6);
    auto *codeRow = page->findChild<AuthFieldRow *>(QStringLiteral("deviceVerifyCode"));
    codeRow->setText(code.left(5));
    EXPECT_FALSE(primary()->takesInput()) << "登录 waits for six digits";
    codeRow->setText(code);
    // The same primary button now submits the code instead of the password.
    ASSERT_NO_FATAL_FAILURE(press());
    ASSERT_EQ(signedIn.size(), 1u) << page->controller().error().value_or(QString()).toStdString();
}

TEST_F(PhoneLoginTest, AnAdministratorsReleaseSignsInWithoutACode)
{
    registerAccount(QStringLiteral("released@example.com"));
    askForDeviceCodes(QStringLiteral("released@example.com"));
    openPage();
    type(QStringLiteral("released@example.com"), QStringLiteral("Passw0rd!"));
    ASSERT_NO_FATAL_FAILURE(press());
    ASSERT_TRUE(page->controller().pollActionId().has_value());
    const qint64 actionId = *page->controller().pollActionId();
    // The first poll has to be over before the release. Otherwise it could already see the
    // release, or the clock could move while it is still in flight, and the three seconds below
    // would prove nothing about the next poll.
    ASSERT_TRUE(spinUntil([&] { return page->controller().pollAttempts() == 1 && !page->controller().pollInFlight(); }));
    EXPECT_TRUE(server->admin(QStringLiteral("release %1").arg(actionId)).startsWith(QStringLiteral("released")));
    time.advance(std::chrono::seconds(3));
    // The clock only makes the poll due; its answer still arrives through the event loop, hence
    // the spin.
    ASSERT_TRUE(spinUntil([&] { return !signedIn.empty(); }));
    EXPECT_EQ(signedIn.front().email, QStringLiteral("released@example.com"));
}

TEST_F(PhoneLoginTest, ABannedAccountGoesToItsHold)
{
    const SessionInfo account = registerAccount(QStringLiteral("banned@example.com"));
    // The command takes the email and then the reason, which comes back as the hold's message
    // below.
    server->admin(QStringLiteral("ban banned@example.com 发布广告"));
    openPage();
    type(QStringLiteral("banned@example.com"), QStringLiteral("Passw0rd!"));
    ASSERT_NO_FATAL_FAILURE(press());
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(holds.front().kind, AccessHoldKind::Banned);
    EXPECT_EQ(holds.front().message, QStringLiteral("发布广告"));
    EXPECT_EQ(holds.front().accid, account.accid);
    EXPECT_TRUE(signedIn.empty());
}

// The approval of a browser's QR sign-in, as a scan opens it over a page stack.
class WebLoginApprovalTest : public EndToEndTest
{
protected:
    void TearDown() override
    {
        // Null if the stack is already gone, and deleting null does nothing.
        delete stack;
        // A presentation whose stack went ends from the event loop: its frames go before the
        // test does, as the program's loop would end them.
        for (Started<void> &shown : presented)
            EXPECT_TRUE(shown.waitDone());
        EndToEndTest::TearDown();
    }

    void present(const SessionInfo &session, const QString &qrId)
    {
        // This overwrites the pointer without deleting the earlier stack, so a test that presents
        // twice deletes the first one itself.
        stack = new PageStack;
        stack->resize(420, 860);
        base = new QWidget;
        stack->setRoot(base);
        stack->show();
        // The started task is kept, not waited for: it is still running while the page is open,
        // and TearDown() waits for it.
        presented.emplace_back(
            presentWebLoginConfirm(base, std::make_shared<IoCoreClient>(server->apiBase(), time), qrId, session));
    }

    // Null once the page has closed, which the approval test uses as its signal; error() needs the
    // page to be open.
    WebLoginConfirmPage *page() const { return stack->findChild<WebLoginConfirmPage *>(); }

    // The toast has no meta-object of its own, so it is told apart by its type.
    OvixToast *toast() const
    {
        for (QWidget *widget : stack->findChildren<QWidget *>()) {
            if (auto *shown = dynamic_cast<OvixToast *>(widget))
                return shown;
        }
        return nullptr;
    }

    QString error() const { return page()->findChild<QLabel *>(QStringLiteral("webLoginConfirmError"))->text(); }

    // Becomes null by itself when the stack is deleted, whether by a test or by TearDown().
    QPointer<PageStack> stack;
    QPointer<QWidget> base;
    std::vector<Started<void>> presented;
};

TEST_F(WebLoginApprovalTest, ApprovalSignsTheBrowserInAndSaysSo)
{
    const SessionInfo me = registerAccount(QStringLiteral("web@example.com"));
    // The test plays the browser: the phone approves by qrId, and the browser asks for the outcome
    // with pollToken.
    const QrSessionTicket ticket = runTask(client->createQrSession(QStringLiteral("浏览器"), QStringLiteral("web")));
    present(me, ticket.qrId);
    ASSERT_NE(page(), nullptr);
    page()->findChild<OvixButton *>(QStringLiteral("webLoginConfirm"))->click();
    ASSERT_TRUE(spinUntil([&] { return page() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return toast() != nullptr; }));
    EXPECT_EQ(toast()->text(), QStringLiteral("已授权 Web 端登录"));
    // Asks from the browser's side, so the approval is proved on the server and not just by the
    // toast.
    EXPECT_EQ(runTask(client->pollQrSession(ticket.qrId, ticket.pollToken)).status, QStringLiteral("approved"));
}

TEST_F(WebLoginApprovalTest, TheServersRefusalsShowItsMessage)
{
    const SessionInfo me = registerAccount(QStringLiteral("me@example.com"));
    const SessionInfo other = registerAccount(QStringLiteral("other@example.com"));
    // 409: another account approved it first.
    const QrSessionTicket taken = runTask(client->createQrSession(QStringLiteral("浏览器"), QStringLiteral("web")));
    // The other account's token approves the ticket before the page opens, so the press below
    // comes second.
    runTask(client->approveQrSession(other.token, taken.qrId));
    present(me, taken.qrId);
    page()->findChild<OvixButton *>(QStringLiteral("webLoginConfirm"))->click();
    // A refusal leaves the page open, so the end of the request is the thing to wait for, not the
    // page's closing.
    ASSERT_TRUE(spinUntil([&] { return !page()->controller().busy(); }));
    EXPECT_EQ(error(), QStringLiteral("二维码已被其他账号确认"));
    // page() searches the current stack, so the first one goes before the second ticket is
    // presented. Its task stays in the vector until TearDown().
    delete stack;
    // 410: the code ran out.
    const QrSessionTicket late = runTask(client->createQrSession(QStringLiteral("浏览器"), QStringLiteral("web")));
    // The ticket is created before the clock moves, so it is five minutes old when the page
    // confirms it.
    time.advance(std::chrono::minutes(5));
    present(me, late.qrId);
    page()->findChild<OvixButton *>(QStringLiteral("webLoginConfirm"))->click();
    ASSERT_TRUE(spinUntil([&] { return !page()->controller().busy(); }));
    EXPECT_EQ(error(), QStringLiteral("二维码已失效"));
    EXPECT_NE(page(), nullptr) << "the page stays for another try or 取消";
}

} // namespace
} // namespace orvane::test
