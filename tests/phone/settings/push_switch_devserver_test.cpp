/*
 * Tests the push switch of the notification page from the widget down to a real development
 * server. The page first asks a port that stands for the IM SDK; this one answers reads but
 * refuses changes, so a change has to go through the server with the session's token. The server,
 * the client and the login are set up anew for a test and run on a manual clock. The tests compare
 * three places: the switch, the number of refusals and the server's own setting.
 */
#include "settings_fixture.h"

#include "chat/chat_recall_notice_store.h"
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/transport/errors.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "im/stores/notify_user_settings_store.h"
#include "im/stores/read_receipts_store.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_settings.h"
#include "manual_time.h"
#include "notices/push_desktop_mutex.h"
#include "notices/push_desktop_mutex_switch.h"
#include "phone/settings/message_notify_page.h"
#include "ui/kit/dsk_switch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

namespace orvane::test {
namespace {

// The IM SDK's side: reads `need`, refuses every change (a read may be held).
class RefusingPushPort final : public PushDesktopMutexPort
{
public:
    QCoro::Task<bool> getNeed() override
    {
        ++reads;
        // The answer is fixed before a possible wait, and the count rises before it too, so a test
        // can see that a held read has begun.
        const bool answer = need;
        if (hold) {
            OneShot gate = release;
            co_await gate;
        }
        co_return answer;
    }
    QCoro::Task<void> setNeed(bool) override
    {
        ++refused;
        throw StateError(NimPushDesktopMutexPort::kSetFailed);
        // Never reached, but it makes the function a coroutine, so the refusal is thrown where the
        // task is awaited and not at the call.
        co_return;
    }

    bool need = true;
    bool hold = false;
    OneShot release;
    int reads = 0;
    int refused = 0;
};

// The push row of the message notification page over the development server: the SDK
// refuses, so the server takes the change.
class PushSwitchDevServerTest : public SettingsWindowTest
{
protected:
    // The order matters: the database path has to be set before the server is built, the address
    // is asked for once it has started, and the account must exist before the login. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        options.databasePath = stateFolder.filePath(QStringLiteral("state.sqlite"));
        server = std::make_unique<DevServer>(options, time, time);
        // Connected before the start, so the lines logged while starting are kept as well.
        QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log.append(line); });
        ASSERT_TRUE(server->start());
        client = std::make_shared<IoCoreClient>(server->apiBase(), time);
        ASSERT_TRUE(server->accounts().create(QStringLiteral("me@example.test"), QStringLiteral("设置的人"),
                                              QStringLiteral("Passw0rd!")));
        account = runTask(client->login(kDesktopDeviceName, QStringLiteral("me@example.test"), QStringLiteral("Passw0rd!"),
                                        QStringLiteral("windows"), QString(), QStringLiteral("device-1")));
    }

    void TearDown() override
    {
        // The server's lines are collected silently and printed just for a failed test.
        if (HasFailure())
            for (const QString &line : std::as_const(log))
                std::fprintf(stderr, "server: %s\n", qPrintable(line));
        // Pages and their calls end before the server goes.
        SettingsWindowTest::TearDown();
        // Waits on the clock of up to five seconds come due now, while the server still exists.
        time.advance(std::chrono::seconds(5));
        server.reset();
    }

    MessageNotifyArgs args(const QString &token)
    {
        MessageNotifyArgs made;
        made.theme = theme;
        made.core = client;
        made.token = token;
        // The lambda holds a shared pointer of its own, so the port lives as long as the page
        // needs it. It hands out the same port on every call, which keeps the counts in one place.
        made.pushPort = [port = port] { return port; };
        made.readReceipts = &reads;
        made.recallNotices = &recalls;
        made.notify = &notify;
        return made;
    }

    DskSwitch *pushRow() const { return dynamic_cast<DskSwitch *>(shown(PushDesktopMutexSwitch::kKey)); }
    // Asks the server directly and not through the page, so a switch that merely looks changed
    // does not pass.
    bool serverNeed() { return server->im().settings().pushMobileOnDesktopOnline(account.accid); }

    // Declared before the server and the client, which are built on it, so it is destroyed after
    // them.
    ManualTime time{1'773'000'000'000'000};
    QTemporaryDir stateFolder;
    DevServer::Options options;
    std::unique_ptr<DevServer> server;
    std::shared_ptr<IoCoreClient> client;
    SessionInfo account;
    QStringList log;
    std::shared_ptr<RefusingPushPort> port = std::make_shared<RefusingPushPort>();
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ShowReadReceiptStore reads{storage};
    ShowRecallNoticeStore recalls{storage};
    NotifyUserSettingsStore notify{storage};
};

TEST_F(PushSwitchDevServerTest, AnSdkRefusalMovesTheSwitchThroughTheServer)
{
    // The server has to start at true, or the false expected at the end would prove nothing.
    ASSERT_TRUE(serverNeed());
    open(new MessageNotifyPage(args(account.token)));
    ASSERT_NE(pushRow(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return pushRow() && pushRow()->value(); })) << "the SDK's value shows once read";

    pushRow()->click();
    ASSERT_TRUE(spinUntil([&] { return pushRow() && !pushRow()->value(); }));
    // One refusal shows that the SDK was tried, and tried once, before the change was made
    // elsewhere.
    EXPECT_EQ(port->refused, 1);
    EXPECT_FALSE(serverNeed()) << "the server took the change";
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-message-notify-push.png")));
}

TEST_F(PushSwitchDevServerTest, WhenBothSidesRefuseTheSwitchKeepsItsValue)
{
    // The server knows no such session, so the second way fails as well.
    MessageNotifyPage *page = open(new MessageNotifyPage(args(QStringLiteral("not-a-session"))));
    ASSERT_TRUE(spinUntil([&] { return pushRow() && pushRow()->value(); }));
    // Listens before the click, so an answer that comes at once is not missed.
    QSignalSpy answered(&page->pushSwitch(), &PushDesktopMutexSwitch::changed);
    pushRow()->click();
    // The server refuses the session; the switch tells its old value again.
    ASSERT_TRUE(spinUntil([&] { return answered.count() == 1; }));
    settle();
    EXPECT_EQ(port->refused, 1);
    ASSERT_NE(pushRow(), nullptr);
    EXPECT_TRUE(pushRow()->value());
    EXPECT_TRUE(serverNeed());
}

TEST_F(PushSwitchDevServerTest, ThePageClosedWhileTheRowReadsStaysClean)
{
    // Set before the page opens, because the page starts its read by itself.
    port->hold = true;
    open(new MessageNotifyPage(args(account.token)));
    ASSERT_TRUE(spinUntil([&] { return port->reads == 1; }));
    stack->pop();
    settle();
    // The held read now returns to a row that is closed, and must leave the stack as it is.
    port->release.settle();
    settle();
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
