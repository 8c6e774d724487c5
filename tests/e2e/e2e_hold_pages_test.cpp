// A banned or locked account signs in through the real sign-in window against the development
// server: the window hands over the hold, and the hold page shows the server's reason (the
// lock page with its countdown to the server's end of the lock).
#include "holds/ban_hold_page.h"
#include "holds/lock_hold_page.h"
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

// Each test registers an account, puts a hold on it by a server command, signs in through the
// window, and builds the hold page from what the window handed over.
class HoldPagesEndToEnd : public EndToEndTest
{
protected:
    // Signs in through the window with the right password; the hold it handed over, if any.
    std::optional<AccessHold> signInThroughWindow(const QString &email)
    {
        // Fresh storage in memory, so nothing from an earlier sign-in can affect this one.
        auto storage = std::make_shared<MemorySecureStorage>();
        auto store = createDataSourceStore(storage);
        DataSourceController sources(true, store);
        std::optional<AccessHold> held;
        SignInArgs calls;
        calls.core = std::make_shared<IoCoreClient>(server->apiBase(), time);
        // A held account must never get this far, so a call here fails the test.
        calls.loggedIn = [](SessionInfo) -> QCoro::Task<void> {
            ADD_FAILURE() << "a held account signed in";
            co_return;
        };
        // Writes to the local above, which is declared before the window and so outlives it.
        calls.onAccessHold = [&held](AccessHold hold) { held = hold; };
        calls.deviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("e2e-device"); };
        calls.sources = &sources;
        calls.sourceStore = store;
        DskSignInWindow window(ovixSnowTheme(), calls, createDskPortsFor());
        window.resize(1024, 620);
        window.show();
        QCoreApplication::processEvents();
        // The password tab is opened first, because the e-mail and password rows are looked up and
        // typed into next.
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
        auto *emailRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"));
        auto *passwordRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"));
        auto *primary = window.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
        // With a part of the form missing there is no hold to return, and the caller's assertion
        // on it fails.
        if (!emailRow || !passwordRow || !primary)
            return std::nullopt;
        QTest::keyClicks(emailRow->input(), email);
        QTest::keyClicks(passwordRow->input(), QStringLiteral("Passw0rd!"));
        QTest::mouseClick(primary, Qt::LeftButton);
        spinUntil([&] { return held.has_value(); });
        // The hold can arrive while the controller is still finishing. The window and client are
        // locals, so the controller must be idle and the calls ended before they are destroyed.
        spinUntil([&] { return !window.controller().busy(); });
        endCallsInFlight(*calls.core);
        return held;
    }

    // A missing label gives a text that no check expects, so the comparison fails readably instead
    // of using a null pointer.
    static QString labelText(QWidget &page, const char *key)
    {
        auto *label = page.findChild<QLabel *>(QString::fromLatin1(key));
        return label ? label->text() : QStringLiteral("(no label)");
    }
};

TEST_F(HoldPagesEndToEnd, BannedSignInShowsTheBanPageWithTheServersReason)
{
    const SessionInfo account = registerAccount(QStringLiteral("ban-page@example.com"));
    // The words after the address are the reason, which must come back unchanged on the page.
    server->admin(QStringLiteral("ban ban-page@example.com 发布违规广告"));
    const std::optional<AccessHold> hold = signInThroughWindow(QStringLiteral("ban-page@example.com"));
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->kind, AccessHoldKind::Banned);
    EXPECT_EQ(hold->accid, account.accid);
    BanHoldPage page(ovixSnowTheme(), *hold, [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("ap1"); });
    EXPECT_EQ(page.objectName(), QStringLiteral("banHoldPage"));
    EXPECT_EQ(labelText(page, "accessHoldReason"), QStringLiteral("发布违规广告"));
}

TEST_F(HoldPagesEndToEnd, LockedSignInShowsTheLockPageCountingDownToTheServersEnd)
{
    registerAccount(QStringLiteral("lock-page@example.com"));
    // The number is the length of the lock in minutes, followed by the reason.
    server->admin(QStringLiteral("lock lock-page@example.com 90 核查中"));
    const std::optional<AccessHold> hold = signInThroughWindow(QStringLiteral("lock-page@example.com"));
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->kind, AccessHoldKind::Locked);
    ASSERT_TRUE(hold->expiresAt);
    // 90 minutes are 5,400 seconds, or 5,400,000,000 microseconds. Exact equality works because
    // the server reads the same manual clock, which the test has not moved since the lock.
    EXPECT_EQ(*hold->expiresAt, time.nowMicros() + 90 * 60 * 1'000'000LL);
    LockHoldPage page(ovixSnowTheme(), *hold, [] {}, time, time);
    EXPECT_EQ(page.objectName(), QStringLiteral("lockHoldPage"));
    EXPECT_EQ(labelText(page, "accessHoldReason"), QStringLiteral("核查中"));
    // With the clock still, the full 5,400 seconds remain, shown as an hour and a half.
    EXPECT_EQ(labelText(page, "lockHoldCountdown"), QStringLiteral("01:30:00"));
    // One second by hand must take the countdown to 5,399 seconds, 01:29:59; the label is polled
    // because it may be redrawn a little later.
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(spinUntil([&] { return labelText(page, "lockHoldCountdown") == QStringLiteral("01:29:59"); }));
}

} // namespace
} // namespace orvane::test
