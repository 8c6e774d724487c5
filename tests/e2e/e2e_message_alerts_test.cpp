// A message that arrives while the main window is away, as a user meets it in each face of the
// program: the desktop's notification service is asked for one notification, and a click on it
// brings the window back with that chat open (in the desktop's messages pane, pushed over the
// phone layout, selected in the legacy window's list).
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "desktop/host/desktop_host.h"
#include "legacy/win_thread_view.h"
#include "legacy/windows_live_home.h"
#include "legacy/windows_live_home_page.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "ui/nav/page_stack.h"
#include "ui/window/app_layout.h"
#include "desktop/notify/dsk_notification_service.h"
#include "desktop/ports/dsk_ports.h"
#include "fake_notification_daemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace orvane::test {
namespace {

const QString kDaemonService = QStringLiteral("org.freedesktop.Notifications");
const QString kDaemonPath = QStringLiteral("/org/freedesktop/Notifications");

enum class AlertFace { Desktop, Phone, Legacy };

std::string faceName(const ::testing::TestParamInfo<AlertFace> &info)
{
    switch (info.param) {
    case AlertFace::Desktop: return "Desktop";
    case AlertFace::Phone: return "Phone";
    case AlertFace::Legacy: return "Legacy";
    }
    return "Face";
}

// The desktop's notification service on the test's session bus, answered by this process; the
// window started in the face under test.
class MessageAlertsEndToEnd : public TwoUsersEndToEndTest, public ::testing::WithParamInterface<AlertFace>
{
protected:
    void SetUp() override
    {
        if (GetParam() == AlertFace::Phone)
            fixCommandLineLayout(AppLayout::Phone);
        if (GetParam() == AlertFace::Legacy)
            fixDskShell(QStringLiteral("legacy"));
        TwoUsersEndToEndTest::SetUp();
        daemonBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("e2e-notification-daemon")));
        if (!daemonBus->isConnected())
            GTEST_SKIP() << "no session bus";
        if (!daemonBus->registerService(kDaemonService))
            GTEST_SKIP() << "the session bus has a notification service of its own";
        daemonBus->registerObject(kDaemonPath, &daemon, QDBusConnection::ExportAllSlots);
    }
    void TearDown() override
    {
        if (daemonBus && daemonBus->isConnected()) {
            daemonBus->unregisterObject(kDaemonPath);
            daemonBus->unregisterService(kDaemonService);
        }
        daemonBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-notification-daemon"));
        // The phone list's reads may still be waiting on the IM client's own timers: it leaves
        // for good first, and what runs is let finish before the window goes.
        if (HomeShell *phone = alice ? alice->root->findChild<HomeShell *>() : nullptr) {
            phone->inbox()->state().end();
            for (int turn = 0; turn < 3; ++turn) {
                time.advance(std::chrono::milliseconds(1600));
                waitFor([] { return false; }, std::chrono::milliseconds(700));
            }
        }
        if (alice) {
            while (alice->root->pages().canPop())
                alice->root->pages().pop();
        }
        TwoUsersEndToEndTest::TearDown();
        fixDskShell(std::nullopt);
        fixCommandLineLayout(std::nullopt);
    }

    // The legacy window's signed-in page (no meta-object of its own: found by its key).
    WindowsLiveHomePage *legacyPage() const
    {
        for (QWidget *widget : alice->root->findChildren<QWidget *>(QStringLiteral("win-live-home")))
            if (auto *page = dynamic_cast<WindowsLiveHomePage *>(widget))
                return page;
        return nullptr;
    }

    // Whether the face's list shows a row titled so.
    bool listed(const QString &title) const
    {
        switch (GetParam()) {
        case AlertFace::Desktop: return listRowOf(*alice, title) >= 0;
        case AlertFace::Phone:
            if (auto *shell = alice->root->findChild<HomeShell *>()) {
                for (const ConversationRow &row : shell->inbox()->model().rows())
                    if (row && row->peer.title() == title)
                        return true;
            }
            return false;
        case AlertFace::Legacy:
            if (WindowsLiveHomePage *page = legacyPage()) {
                for (const WinThreadView &view : page->home().views())
                    if (view.title == title)
                        return true;
            }
            return false;
        }
        return false;
    }

    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kDaemonPath, kDaemonService, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        daemonBus->send(signal);
    }

    FakeNotificationDaemon daemon;
    std::unique_ptr<QDBusConnection> daemonBus;
};

TEST_P(MessageAlertsEndToEnd, AMessageWhileTheWindowIsAwayIsNotifiedAndTheClickOpensItsChat)
{
    daemon.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
    const Pair pair = registerAliceAndBob(QStringLiteral("早"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listed(bobName); }));
    // Let the list settle once with the greeting, then send the window to the tray.
    for (int turn = 0; turn < 3; ++turn)
        waitFor([] { return false; }, std::chrono::milliseconds(300));
    alice->root->hide();

    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("在吗"));
    // The test's session bus is shared with the other test programs running beside it, whose
    // windows may notify too: this window's notice is the one with Bob's name and text.
    const auto ours = [&] {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < daemon.notified.size(); ++i) {
            if (daemon.notified.at(i).at(0).toString() == bobName
                && daemon.notified.at(i).at(1).toString() == QStringLiteral("在吗"))
                found.append(i);
        }
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return !ours().isEmpty(); }));
    const qsizetype index = ours().first();
    EXPECT_TRUE(daemon.actions.at(index).contains(QStringLiteral("default")));

    // The window learns the notice's id from the service's answer, which may still be on its
    // way when the daemon has the notice: click once the window knows it, as a user would.
    const uint id = FakeNotificationDaemon::idOf(index + 1);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<DskPorts> ports = alice->ports->current();
        auto *service = ports ? dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get()) : nullptr;
        return service && service->clicks() && service->clicks()->remembers(id);
    }));
    click(id);
    ASSERT_TRUE(waitFor([&] { return alice->root->isVisible() && chatBodies(*alice).contains(QStringLiteral("在吗")); }));
    switch (GetParam()) {
    case AlertFace::Desktop: break;
    case AlertFace::Phone:
        EXPECT_EQ(alice->root->pages().top()->name(), QStringLiteral("chat")) << "the chat is pushed over the phone home";
        break;
    case AlertFace::Legacy: {
        WindowsLiveHomePage *page = legacyPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->home().opened().has_value());
        EXPECT_EQ(page->home().selectedKey(), page->home().opened()->peer.accid.isEmpty()
                                                  ? std::nullopt
                                                  : std::optional<QString>(QStringLiteral("p:") + pair.bob.accid))
            << "the row is selected in the list";
        break;
    }
    }
    shoot(*alice, QStringLiteral("30-message-notification-opened-")
                      + QString::fromStdString(faceName(::testing::TestParamInfo<AlertFace>(GetParam(), 0))));
    // One conversation, one message: one notification.
    EXPECT_EQ(ours().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryFace, MessageAlertsEndToEnd,
                         ::testing::Values(AlertFace::Desktop, AlertFace::Phone, AlertFace::Legacy), faceName);

} // namespace
} // namespace orvane::test
