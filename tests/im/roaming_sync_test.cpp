/*
 * Checks that the many event streams of the IM SDK come out as one refresh signal, sent once per
 * SDK event however many messages or conversations the event carries. The first and last tests
 * emit the services' signals directly; the two in between sign in and let the in-process service
 * cause them. Signals are not kept, so a listener hears only what comes after it connected.
 */
#include "im/read/roaming_sync.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_sessions.h"
#include "nim_session_fixture.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>

namespace orvane::test {
namespace {

// The spy is built from sync and so must be declared after it. Both exist before a test body runs,
// so refreshes caused by signing in are counted too; tests that sign in compare against an earlier
// count or a lower bound.
class RoamSync : public TeamSdkTest
{
protected:
    std::unique_ptr<SdkRoamSync> sync = createRoamSync(sdk);
    QSignalSpy refreshes{sync.get(), &RoamSyncSignals::onRefresh};
};

TEST_F(RoamSync, EveryStreamGivesOneSignalPerEvent)
{
    NimConversationService &cloud = sdk.conversationService();
    NimConversationService &local = sdk.localConversationService();
    NimMessageService &messages = sdk.messageService();
    QList<NimMessage> ten(10);
    // Each row fires one stream by hand. Several carry more than one item, such as two
    // conversations or ten messages, and must still give a single refresh.
    const std::pair<const char *, std::function<void()>> streams[] = {
        {"cloud sync finished", [&] { Q_EMIT cloud.syncFinished(); }},
        {"local sync finished", [&] { Q_EMIT local.syncFinished(); }},
        {"cloud sync failed", [&] { Q_EMIT cloud.syncFailed(500, "down"); }},
        {"local sync failed", [&] { Q_EMIT local.syncFailed(500, "down"); }},
        {"cloud changed", [&] { Q_EMIT cloud.conversationsChanged({NimConversation{}, NimConversation{}}); }},
        {"local changed", [&] { Q_EMIT local.conversationsChanged({NimConversation{}}); }},
        {"cloud created", [&] { Q_EMIT cloud.conversationCreated(NimConversation{}); }},
        {"cloud deleted", [&] { Q_EMIT cloud.conversationsDeleted({"a", "b"}); }},
        {"local created", [&] { Q_EMIT local.conversationCreated(NimConversation{}); }},
        {"local deleted", [&] { Q_EMIT local.conversationsDeleted({"a"}); }},
        {"cloud read time", [&] { Q_EMIT cloud.conversationReadTimeUpdated("a", 1); }},
        {"local read time", [&] { Q_EMIT local.conversationReadTimeUpdated("a", 1); }},
        {"received", [&] { Q_EMIT messages.messagesReceived(ten); }},
        {"modified", [&] { Q_EMIT messages.messagesModified(ten); }},
        {"revoked", [&] { Q_EMIT messages.revokeNotifications({NimMessageRevokeNotification{}}); }},
    };
    // Equal to the number of rows above: a new subscription fails here until it gets a row of its
    // own.
    EXPECT_EQ(sync->subscriptionCount(), 15);
    for (const auto &[name, emitEvent] : streams) {
        SCOPED_TRACE(name);
        const qsizetype before = refreshes.count();
        emitEvent();
        // Read straight after the emit, with no event loop turn between, so the refresh has to be
        // sent synchronously.
        EXPECT_EQ(refreshes.count(), before + 1);
    }
    // Streams that do not concern the read model stay quiet.
    Q_EMIT cloud.totalUnreadCountChanged(4);
    Q_EMIT messages.historyCleared(NimClearHistoryNotification{});
    // Still one for each of the 15 rows, so the two signals just sent added nothing.
    EXPECT_EQ(refreshes.count(), 15);
}

TEST_F(RoamSync, AFailedSyncIsLoggedAndSignalled)
{
    NimSessionLogCapture log;
    // Scripted before the sign-in, because signing in is what starts the data sync that has to
    // fail.
    sdk.script().add(NimOp::DataSync, NimScriptedAnswer::failure(500, "sync broke"));
    QSignalSpy failed(&sdk.conversationService(), &NimConversationService::syncFailed);
    signIn("ov1", false);
    ASSERT_TRUE(spinUntil([&] { return failed.count() >= 1; }));
    EXPECT_TRUE(log.has("roam sync stream: code=500 sync broke"));
    EXPECT_GE(refreshes.count(), 2) << "the cloud and the local service both report it";
}

TEST_F(RoamSync, APushOfTenMessagesIsOneReceiveSignal)
{
    signIn("ov1");
    QSignalSpy received(&sdk.messageService(), &NimMessageService::messagesReceived);
    QSignalSpy localChanged(&sdk.localConversationService(), &NimConversationService::conversationsChanged);
    QSignalSpy localCreated(&sdk.localConversationService(), &NimConversationService::conversationCreated);
    // Taken together with the three new spies, after the sign-in, so that all of them count from
    // the same moment.
    const qsizetype before = refreshes.count();
    QList<NimMessage> ten;
    for (int i = 0; i < 10; ++i) {
        NimMessage message;
        message.messageClientId = QStringLiteral("c%1").arg(i);
        message.messageServerId = QString::number(70'000 + i);
        message.senderId = "ov2";
        message.receiverId = "ov1";
        message.conversationId = "ov1|1|ov2";
        message.conversationType = NimConversationType::P2p;
        // The clock gives microseconds, the message takes milliseconds.
        message.createTime = time.nowMicros() / 1000;
        ten.append(message);
    }
    // Delivered on the service side as one batch per connection, so the SDK's own receive path
    // decides which events follow.
    for (ServiceConnection *connection : service->sessions().connections("ov1"))
        connection->deliverMessages(ten);
    ASSERT_TRUE(spinUntil([&] { return received.count() == 1; }));
    // Lets events still queued after the receive signal arrive before the counts are compared.
    QCoreApplication::processEvents();
    // How many local conversation events a push causes is left open; the sum only demands one
    // refresh for each, with exactly one for the ten messages.
    EXPECT_EQ(refreshes.count() - before, received.count() + localChanged.count() + localCreated.count())
        << "one signal for each SDK event, none for each message";
}

TEST_F(RoamSync, ALateListenerOnlySeesLaterSignals)
{
    Q_EMIT sdk.messageService().messagesReceived({});
    int late = 0;
    QObject::connect(sync.get(), &RoamSyncSignals::onRefresh, [&] { ++late; });
    EXPECT_EQ(late, 0) << "nothing is replayed";
    Q_EMIT sdk.localConversationService().syncFinished();
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace orvane::test
