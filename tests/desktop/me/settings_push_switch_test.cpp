/*
 * Checks the push row on the desktop settings page against a scripted port and a loopback server.
 * The fixture hands the page a board whose factory returns the port, so building the page starts a
 * read and clicking the row starts a change. The port counts reads when they begin and again when
 * they answer, which lets a test act between the two moments. Tests spin the event loop until a
 * counter or the row reaches the expected state, because reads and requests finish asynchronously.
 */
#include "core/api/io_core_client.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "desktop/panes/me/dsk_settings_page.h"
#include "desktop/panes/me/dsk_settings_state.h"
#include "fake_server.h"
#include "manual_time.h"
#include "me_pages_fixture.h"
#include "notices/push_desktop_mutex.h"
#include "notices/push_desktop_mutex_switch.h"
#include "run_task.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The IM SDK's side of the switch: answers `need` (held until the test lets it go when
// asked to), and refuses every change when told to.
class SettingsPushPort final : public PushDesktopMutexPort
{
public:
    QCoro::Task<bool> getNeed() override
    {
        ++reads;
        // The value is taken before the wait, so changing need while a read is held does not alter
        // that read's answer.
        const bool answer = need;
        if (hold) {
            OneShot gate = readGate;
            co_await gate;
        }
        // Counted after the gate: reads at 1 with answered at 0 means a read is parked.
        ++answered;
        co_return answer;
    }
    QCoro::Task<void> setNeed(bool value) override
    {
        // Throwing before the assignment leaves need as it was, so a refused change cannot show up
        // in a later read.
        if (refuse)
            throw StateError(NimPushDesktopMutexPort::kSetFailed);
        need = value;
        co_return;
    }

    bool need = false;
    bool refuse = false;
    bool hold = false;
    OneShot readGate;
    int reads = 0;
    int answered = 0;
};

class SettingsPushSwitchTest : public ::testing::Test
{
protected:
    DskSettingsBoard board(bool signedIn)
    {
        DskSettingsBoard made;
        if (signedIn)
            made.session = mePagesSession();
        // The lambda holds its own shared pointer, so the port lives as long as the factory does,
        // even if that outlasts the fixture's member.
        made.pushMutexPort = [port = port] { return port; };
        made.core = core;
        return made;
    }

    QAbstractButton *pushRow(const QWidget &page)
    {
        return page.findChild<QAbstractButton *>(PushDesktopMutexSwitch::kKey);
    }

    const QString route = QStringLiteral("PATCH /api/v1/me/push-desktop");
    ManualTime time{1'773'000'000'000'000};
    FakeServer server;
    // Built from the server's address and the clock, so both must stay declared above it; members
    // initialise in declaration order.
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::shared_ptr<SettingsPushPort> port = std::make_shared<SettingsPushPort>();
};

TEST_F(SettingsPushSwitchTest, WithoutASessionTheCardHasNoPushRow)
{
    DskSettingsPage page(QStringLiteral("notify"), board(false), nullptr, false);
    // A few rounds of the event loop give a queued read the chance to run, otherwise zero reads
    // would prove little.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(pushRow(page), nullptr);
    // The banner shows that the card was built, so the missing row is not just an empty page.
    EXPECT_NE(page.findChild<QAbstractButton *>(QStringLiteral("dsk-settings-banner")), nullptr);
    EXPECT_EQ(port->reads, 0);
}

// The row reads the SDK's value; when the SDK refuses a change the server takes it and the
// switch moves.
TEST_F(SettingsPushSwitchTest, ARefusedChangeGoesToTheServerAndTheSwitchMoves)
{
    port->need = false;
    port->refuse = true;
    server.on(route, FakeReply::ok());
    DskSettingsPage page(QStringLiteral("notify"), board(true), nullptr, false);
    ASSERT_NE(pushRow(page), nullptr);
    EXPECT_EQ(pushRow(page)->text(), QStringLiteral("桌面在线时手机仍接收推送"));
    // Waits for the answer and not just the start of the read, so the unchecked state below
    // reflects the port's false.
    ASSERT_TRUE(spinUntil([&] { return port->answered == 1; }));
    EXPECT_FALSE(pushRow(page)->isChecked());

    pushRow(page)->click();
    // The row is looked up again on each poll because the card is rebuilt and an earlier pointer
    // may be stale.
    ASSERT_TRUE(spinUntil([&] { return pushRow(page) && pushRow(page)->isChecked(); }));
    EXPECT_EQ(server.count(route), 1);
    EXPECT_EQ(server.last().body, QByteArray(R"({"need":true})"));
    EXPECT_EQ(port->reads, 1) << "a rebuild of the card reads nothing again";
}

TEST_F(SettingsPushSwitchTest, AReadAnsweredAfterTheCardWentIsDropped)
{
    port->hold = true;
    port->need = true;
    // Held by raw pointer so that the test can destroy the page while its read is still parked.
    auto *page = new DskSettingsPage(QStringLiteral("notify"), board(true), nullptr, false);
    ASSERT_TRUE(spinUntil([&] { return port->reads == 1; }));
    delete page;
    // Settled after the delete, so the read resumes when its page is already gone. The test has no
    // check on the page; it passes if the late answer touches nothing that was destroyed.
    port->readGate.settle();
    ASSERT_TRUE(spinUntil([&] { return port->answered == 1; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace
} // namespace orvane::test
