// The registration page against the development server: the profile, the code from the
// server's mail log typed into the code step, the completion, and a session the server takes.
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "desktop/signin/flows/register_flow_page.h"
#include "desktop/signin/flows/verify_code_panel.h"
#include "ui/theme/ovix_theme.h"
#include "e2e_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QTest>

namespace orvane::test {
namespace {

// The id is a fixed literal, so each call within the test answers the same device.
QCoro::Task<QString> e2eRegisterDeviceId()
{
    co_return QStringLiteral("e2e-register-device");
}

using RegisterEndToEnd = EndToEndTest;

TEST_F(RegisterEndToEnd, RegisterWithTheMailedCodeAndLandSignedIn)
{
    const QString email = QStringLiteral("register-e2e@example.com");
    // Both are declared before the page because the callbacks hold references to them. Locals are
    // destroyed in reverse order, so the page goes away while these still exist.
    QList<SessionInfo> handed;
    int registered = 0;
    RegisterFlowCalls calls;
    calls.core = std::make_shared<IoCoreClient>(server->apiBase(), time);
    calls.signedIn = [&handed](SessionInfo session) -> QCoro::Task<void> {
        handed.append(session);
        co_return;
    };
    calls.registered = [&registered] { ++registered; };
    // A hold is no part of this flow, so one that arrives fails the test instead of passing
    // unnoticed.
    calls.onAccessHold = [](AccessHold) { ADD_FAILURE() << "no hold expected"; };
    calls.deviceId = [] { return e2eRegisterDeviceId(); };
    // The page's timers run on the same test clock that the core client was given.
    RegisterFlowPage page(ovixSnowTheme(), calls, AuthFlowPageOptions{.timers = &time});
    page.resize(1024, 720);
    page.show();
    QCoreApplication::processEvents();

    // Rows are found by object name, and the text goes in as key events, so it passes through the
    // edit's own input handling as a user's typing would.
    const auto type = [&page](const char *key, const QString &text) {
        auto *row = page.findChild<AuthFieldRow *>(QString::fromLatin1(key));
        ASSERT_TRUE(row) << key;
        QTest::keyClicks(row->input(), text);
    };
    type("authFieldRowNickname", QStringLiteral("register e2e"));
    type("authFieldRowEmail", email);
    type("authFieldRowPassword", QStringLiteral("Passw0rd!"));
    type("authFieldRowPasswordConfirm", QStringLiteral("Passw0rd!"));
    QTest::mouseClick(page.findChild<QWidget *>(QStringLiteral("registerAgreeCheckbox")), Qt::LeftButton);
    auto *primary = page.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
    ASSERT_TRUE(primary && primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    // The submit is answered over the network, so the event loop has to turn until step 1. The
    // mail log is read only after that. If the step never comes, the controller's error is
    // printed.
    ASSERT_TRUE(spinUntil([&] { return page.controller().step() == 1; }))
        << page.controller().error().value_or(QString()).toStdString();

    const QString code = lastCodeFor(email);
    // Checking the length first keeps an empty or partial log match from being typed into the
    // panel as if it were the code.
    ASSERT_EQ(code.size(), 6) << "the server logs the registration code";
    VerifyCodePanel *panel = page.codePanel();
    ASSERT_TRUE(panel);
    QTest::keyClicks(panel->codeRow()->input(), code);
    // Return submits the code here, so the step is driven from the keyboard alone, without the
    // primary button.
    QTest::keyClick(panel->codeRow()->input(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return page.controller().step() == 2; }));

    // The button is looked up afresh, so the test does not rely on the first step's button
    // outliving two changes of step.
    primary = page.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
    ASSERT_TRUE(primary && primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !handed.isEmpty(); }))
        << page.controller().error().value_or(QString()).toStdString();
    // By the time the session is handed over, the registration must have been reported, and
    // exactly once.
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(handed.first().email, email);
    // The token is tried through the fixture's own client, apart from the page. This comes before
    // the sign-in below, because a later sign-in can replace an earlier session.
    EXPECT_NO_THROW(runTask(client->getProfile(handed.first().token))) << "the server accepts the new session";
    EXPECT_EQ(signIn(email).accid, handed.first().accid) << "the password was set";
}

} // namespace
} // namespace orvane::test
