// The desktop sign-in window against the development server: typed credentials, the pick,
// and a session the server accepts handed to the home.
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_signin_window.h"
#include "devserver/server/dev_accounts.h"
#include "e2e_fixture.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <memory>

namespace orvane::test {
namespace {

// One sign-in window over the development server, with the test's clock for the code panel's
// countdown and release poll.
class SigninWindowEndToEnd : public EndToEndTest
{
protected:
    void TearDown() override
    {
        if (window)
            endCallsInFlight(*args.core); // a call the window still had on its way on a loaded machine
        window.reset();
        EndToEndTest::TearDown();
    }

    DskSignInWindow &open(const QString &deviceId = QStringLiteral("window-device-1"))
    {
        args.core = std::make_shared<IoCoreClient>(server->apiBase(), time);
        args.loggedIn = [this](SessionInfo session) -> QCoro::Task<void> {
            handed.append(session);
            co_return;
        };
        args.onAccessHold = [](AccessHold) { ADD_FAILURE() << "no hold expected"; };
        args.deviceId = [deviceId]() -> QCoro::Task<QString> { co_return deviceId; };
        args.timers = &time;
        args.sources = &sources;
        args.sourceStore = store;
        window = std::make_unique<DskSignInWindow>(ovixSnowTheme(), args, createDskPortsFor());
        window->resize(1024, 620);
        window->show();
        QCoreApplication::processEvents();
        QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
        return *window;
    }

    template<typename T>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }

    void type(const QString &email, const QString &password)
    {
        auto *emailRow = find<AuthFieldRow>(QStringLiteral("authFieldRowEmail"));
        auto *passwordRow = find<AuthFieldRow>(QStringLiteral("authFieldRowPassword"));
        ASSERT_TRUE(emailRow && passwordRow);
        emailRow->input()->clear();
        QTest::keyClicks(emailRow->input(), email);
        passwordRow->input()->clear();
        QTest::keyClicks(passwordRow->input(), password);
    }

    OvixButton *primary() const { return find<OvixButton>(QStringLiteral("authPrimaryButton")); }

    // Presses "登录" and waits until the request is over.
    void press()
    {
        ASSERT_TRUE(primary() && primary()->takesInput());
        QTest::mouseClick(primary(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !window->controller().busy(); }));
    }

    // "继续" on the pick once it shows; the session then reaches the home.
    void confirmPick()
    {
        ASSERT_TRUE(spinUntil([&] { return find<QWidget>(QStringLiteral("dsk-source-pick")) != nullptr; }));
        QTest::mouseClick(find<QWidget>(QStringLiteral("dsk-source-confirm")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !handed.isEmpty(); }));
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<DataSourceStore> store = createDataSourceStore(storage);
    DataSourceController sources{true, store};
    SignInArgs args;
    std::unique_ptr<DskSignInWindow> window;
    QList<SessionInfo> handed;
};

TEST_F(SigninWindowEndToEnd, PasswordSignInThroughThePickReachesTheHome)
{
    const QString email = QStringLiteral("window-e2e@example.com");
    const SessionInfo account = registerAccount(email);
    ASSERT_FALSE(account.accid.isEmpty());
    open();

    ASSERT_NO_FATAL_FAILURE(type(email, QStringLiteral("wrong-password")));
    ASSERT_NO_FATAL_FAILURE(press());
    auto *error = find<QLabel>(QStringLiteral("dsk-login-error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());

    ASSERT_NO_FATAL_FAILURE(type(email, QStringLiteral("Passw0rd!")));
    QTest::mouseClick(primary(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>(QStringLiteral("dsk-source-pick")) != nullptr; }));
    EXPECT_FALSE(error->isVisible());

    QTest::mouseClick(find<QWidget>(QStringLiteral("dsk-source-cloud")), Qt::LeftButton);
    EXPECT_EQ(window->controller().chosen(), OvixDataSource::Auto);
    ASSERT_NO_FATAL_FAILURE(confirmPick());
    EXPECT_EQ(handed.first().accid, account.accid);
    EXPECT_NO_THROW(runTask(client->getProfile(handed.first().token))) << "the server accepts the new session";
    EXPECT_EQ(runTask(store->load(account.accid)), OvixDataSource::Auto);
}

// An account that verifies new devices: the server mails a code (its log shows it), the window
// takes it in its code panel, and the pick and the home follow. The device is known afterwards.
TEST_F(SigninWindowEndToEnd, TheMailedCodeSignsInADeviceVerificationAccount)
{
    const QString email = QStringLiteral("window-code@example.com");
    const SessionInfo account = registerAccount(email);
    DevAccount dev = *server->accounts().byEmail(email);
    dev.deviceVerification = true;
    server->accounts().update(dev);
    open();

    ASSERT_NO_FATAL_FAILURE(type(email, QStringLiteral("Passw0rd!")));
    ASSERT_NO_FATAL_FAILURE(press());
    auto *panel = find<QWidget>(QStringLiteral("deviceVerifyPanel"));
    ASSERT_TRUE(panel && panel->isVisible()) << window->controller().error().value_or(QString()).toStdString();
    EXPECT_FALSE(find<QLabel>(QStringLiteral("dsk-login-error"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("deviceVerifyHint"))->text(), QStringLiteral("验证码已发送至 ") + email);

    const QString code = lastCodeFor(email);
    ASSERT_EQ(code.size(), 6) << "the server logs the sign-in code";
    QTest::keyClicks(find<AuthFieldRow>(QStringLiteral("deviceVerifyCode"))->input(), code);
    ASSERT_NO_FATAL_FAILURE(press());
    ASSERT_NO_FATAL_FAILURE(confirmPick());
    EXPECT_EQ(handed.first().accid, account.accid);
    EXPECT_NO_THROW(runTask(client->getProfile(handed.first().token)));

    // The same device signs in at once next time.
    EXPECT_NO_THROW(runTask(client->login(kDesktopDeviceName, email, QStringLiteral("Passw0rd!"),
                                          QStringLiteral("windows"), QString(), QStringLiteral("window-device-1"))));
}

} // namespace
} // namespace orvane::test
