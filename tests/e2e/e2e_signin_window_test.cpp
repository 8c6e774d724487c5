// The desktop sign-in window against the development server: typed credentials, the pick,
// and a session the server accepts handed to the home.
#include "ui/kit/ovix_button.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "ui/theme/ovix_theme.h"
#include "desktop/signin/dsk_signin_window.h"
#include "e2e_fixture.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

namespace orvane::test {
namespace {

using SigninWindowEndToEnd = EndToEndTest;

TEST_F(SigninWindowEndToEnd, PasswordSignInThroughThePickReachesTheHome)
{
    const QString email = QStringLiteral("window-e2e@example.com");
    const SessionInfo account = registerAccount(email);
    ASSERT_FALSE(account.accid.isEmpty());

    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createDataSourceStore(storage);
    DataSourceController sources(true, store);
    QList<SessionInfo> handed;
    DskSignInCalls calls;
    calls.core = std::make_shared<IoCoreClient>(server->apiBase(), time);
    calls.loggedIn = [&handed](SessionInfo session) -> QCoro::Task<void> {
        handed.append(session);
        co_return;
    };
    calls.onAccessHold = [](AccessHold) { ADD_FAILURE() << "no hold expected"; };
    calls.sources = &sources;
    calls.sourceStore = store;
    DskSignInWindow window(ovixSnowTheme(), calls, createDskPortsFor());
    window.resize(1024, 620);
    window.show();
    QCoreApplication::processEvents();

    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
    auto *emailRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"));
    auto *passwordRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"));
    ASSERT_TRUE(emailRow && passwordRow);
    QTest::keyClicks(emailRow->input(), email);
    QTest::keyClicks(passwordRow->input(), QStringLiteral("wrong-password"));
    auto *primary = window.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
    ASSERT_TRUE(primary && primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !window.controller().busy(); }));
    auto *error = window.findChild<QLabel *>(QStringLiteral("dsk-login-error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());

    passwordRow->input()->clear();
    QTest::keyClicks(passwordRow->input(), QStringLiteral("Passw0rd!"));
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("dsk-source-pick")) != nullptr; }));
    EXPECT_FALSE(error->isVisible());

    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-source-cloud")), Qt::LeftButton);
    EXPECT_EQ(window.controller().chosen(), OvixDataSource::Auto);
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-source-confirm")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed.first().accid, account.accid);
    EXPECT_NO_THROW(runTask(client->getProfile(handed.first().token))) << "the server accepts the new session";
    EXPECT_EQ(runTask(store->load(account.accid)), OvixDataSource::Auto);
    endCallsInFlight(*calls.core); // a call the window still had on its way on a loaded machine
}

} // namespace
} // namespace orvane::test
