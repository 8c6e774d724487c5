/*
 * Signs a banned account in through the whole phone window and checks that the ban page, with the
 * reason given on the server, takes the place of the sign-in page. The layout is fixed before the
 * base fixture sets up and released after it has torn down, so the window lives entirely under the
 * phone layout.
 */
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "phone/login/login_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/window/app_layout.h"

#include <QLabel>
#include <QTest>

namespace orvane::test {
namespace {

// The phone window, started as `--layout=phone` starts it, signing in on its own page.
class PhoneSignInHoldTest : public TwoUsersEndToEndTest
{
protected:
    void SetUp() override
    {
        fixCommandLineLayout(AppLayout::Phone);
        TwoUsersEndToEndTest::SetUp();
    }
    void TearDown() override
    {
        TwoUsersEndToEndTest::TearDown();
        // The layout setting outlives the fixture object, so it is cleared for tests that run
        // later in the same process.
        fixCommandLineLayout(std::nullopt);
    }
};

TEST_F(PhoneSignInHoldTest, ABannedAccountGetsTheBanPageWithTheServersReason)
{
    registerAccount(QStringLiteral("phone-ban@example.com"));
    server->admin(QStringLiteral("ban phone-ban@example.com 发布违规广告"));
    alice = startMainWindow(QStringLiteral("alice"));
    alice->root->resize(kPhoneWindowWidth, kPhoneWindowHeight);
    ASSERT_TRUE(waitFor([&] { return alice->root->findChild<LoginPage *>() != nullptr; }));
    OvixApp &window = *alice->root;
    // Keys go to the row's inner line edit, the widget that handles typing.
    QTest::keyClicks(window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"))->input(),
                     QStringLiteral("phone-ban@example.com"));
    QTest::keyClicks(window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"))->input(),
                     QStringLiteral("Passw0rd!"));
    QTest::mouseClick(window.findChild<OvixButton *>(QStringLiteral("authPrimaryButton")), Qt::LeftButton);
    QWidget *ban = nullptr;
    // The predicate also stores what it finds, so ban is set once the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (ban = window.findChild<QWidget *>(QStringLiteral("banHoldPage"))) != nullptr; }))
        << "the home shows the ban hold in place of the sign-in page";
    auto *reason = ban->findChild<QLabel *>(QStringLiteral("accessHoldReason"));
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text(), QStringLiteral("发布违规广告"));
    // Waited for separately, since the old page may outlast the ban page's arrival by some turns
    // of the event loop.
    EXPECT_TRUE(waitFor([&] { return window.findChild<LoginPage *>() == nullptr; })) << "the sign-in page went";
    shoot(*alice, QStringLiteral("phone-50-ban-hold"));
}

} // namespace
} // namespace orvane::test
