/*
 * Takes a browser's sign-in from QR session to approval: the test's client opens the session as
 * the browser would, Alice's window is clicked through to the scan pane, and the ticket's id
 * enters there as an already accepted code. The same ticket is polled at the end, so the check
 * shows that the click in the window reached that session on the server.
 */
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "phone/weblogin/web_login_confirm_page.h"
#include "qr/scan_qr_page.h"
#include "qr/scan_qr_state.h"
#include "run_task.h"
#include "ui/kit/ovix_button.h"

#include <QTest>

namespace orvane::test {
namespace {

class WebLoginScanTest : public TwoUsersEndToEndTest
{
protected:
    // Several widgets may carry one name, and isVisible() is false while a parent is hidden, so
    // the first one really on screen is taken. Null means not shown yet, which the waits poll on.
    static QWidget *shown(const TwoUsersEngine &engine, const QString &name)
    {
        for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

// A browser's sign-in code read by 社交 → 扫一扫 opens the approval over the scan pane; "确认"
// signs the browser in with Alice's account.
TEST_F(WebLoginScanTest, AScannedWebSignInCodeIsApprovedFromTheScanPane)
{
    registerAliceAndBob(QStringLiteral("你好"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    const QrSessionTicket ticket = runTask(client->createQrSession(QStringLiteral("浏览器"), QStringLiteral("web")));

    QWidget *social = shown(*alice, QStringLiteral("dsk-nav-favorites"));
    ASSERT_TRUE(social);
    QTest::mouseClick(social, Qt::LeftButton);
    QWidget *entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = shown(*alice, QStringLiteral("dsk-social-scan"))) != nullptr; }));
    QTest::mouseClick(entry, Qt::LeftButton);
    ScanQrPage *scan = nullptr;
    ASSERT_TRUE(waitFor([&] { return (scan = alice->root->findChild<ScanQrPage *>()) != nullptr; }));
    // No picture is decoded: the pane's own signal is emitted with the ticket's id.
    Q_EMIT scan->state()->accepted(OvixQr{OvixQr::Kind::WebLoginQr, ticket.qrId});

    WebLoginConfirmPage *confirm = nullptr;
    ASSERT_TRUE(waitFor([&] { return (confirm = alice->root->findChild<WebLoginConfirmPage *>()) && confirm->isVisible(); }))
        << "the web sign-in code has its approval page";
    shoot(*alice, QStringLiteral("40-web-login-confirm"));
    QTest::mouseClick(confirm->findChild<OvixButton *>(QStringLiteral("webLoginConfirm")), Qt::LeftButton);
    // findChild also finds hidden widgets, so this waits until the page has left the window's
    // object tree; `confirm` must not be used afterwards.
    ASSERT_TRUE(waitFor([&] { return alice->root->findChild<WebLoginConfirmPage *>() == nullptr; }));
    EXPECT_EQ(runTask(client->pollQrSession(ticket.qrId, ticket.pollToken)).status, QStringLiteral("approved"));
}

} // namespace
} // namespace orvane::test
