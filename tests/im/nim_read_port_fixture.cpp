/*
 * Sets up read ports over the test client and feeds that client messages. Ports from makePort
 * share the fixture's clock, schedule and exit log, so a second port sees what the first one left
 * there. Messages arrive either through the service's send, one at a time, or as a ready-made list
 * handed to ov1's connections; both ways need ov1 signed in and wait for messagesReceived.
 */
#include "nim_read_port_fixture.h"

#include "im/read/nim_conversation_mapping.h"
#include "im/stores/stale_purge_store.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_client/client_local_db.h"
#include "run_task.h"

#include <QSignalSpy>

namespace orvane::test {

// The port is initialised last because makePort takes the addresses of schedule and exitLog.
// Members are built in the order the class declares them, so port has to stay declared after both.
ReadPortTest::ReadPortTest()
    : schedule(StaleTeamPurgeSettings{.clock = &time}, [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }),
      port(makePort())
{
}

std::shared_ptr<SdkNimReadPort> ReadPortTest::makePort()
{
    NimReadPortDeps deps;
    deps.sdk = &sdk;
    deps.clock = &time;
    // Clock and timers are the same object, so one time.advance moves the port's notion of now and
    // its timeouts together.
    deps.timers = &time;
    deps.purgeSchedule = &schedule;
    deps.exitLog = &exitLog;
    return createNimReadPort(deps);
}

ConversationSummary ReadPortTest::personRow(const QString &peer)
{
    NimConversationFields fields;
    fields.conversationId = QStringLiteral("ov1|1|") + peer;
    fields.selfAccid = QStringLiteral("ov1");
    // The optional is dereferenced unchecked, so the fields above have to form a row the mapping
    // accepts.
    return *conversationFromNim(fields);
}

void ReadPortTest::sendToOv1(const QString &from, int count, const QString &prefix)
{
    // The spy exists before the first send, so no signal is missed. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    QSignalSpy received(&sdk.messageService(), &NimMessageService::messagesReceived);
    for (int i = 0; i < count; ++i) {
        NimMessage message;
        message.text = prefix + QString::number(i);
        ASSERT_TRUE(service->messages().send(from, {}, from + QStringLiteral("|1|ov1"), message).ok());
        time.advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(spinUntil([&] { return received.count() >= count; }));
}

void ReadPortTest::pushToOv1(const QList<NimMessage> &messages)
{
    QSignalSpy received(&sdk.messageService(), &NimMessageService::messagesReceived);
    const QList<ServiceConnection *> connections = service->sessions().connections("ov1");
    ASSERT_FALSE(connections.isEmpty());
    for (ServiceConnection *connection : connections)
        connection->deliverMessages(messages);
    // One signal is enough, as the list is delivered in one go rather than message by message.
    ASSERT_TRUE(spinUntil([&] { return received.count() >= 1; }));
}

// Several messages may share createTimeMs; they are told apart by the ids, so the caller varies
// name and serverId. "burst3" gives the client id "client-burst3".
NimMessage ReadPortTest::burstMessage(const QString &name, qint64 createTimeMs, qint64 serverId)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.messageClientId = QStringLiteral("client-") + name;
    message.messageServerId = QString::number(serverId);
    message.senderId = QStringLiteral("ov2");
    message.receiverId = QStringLiteral("ov1");
    message.conversationId = QStringLiteral("ov1|1|ov2");
    message.conversationType = NimConversationType::P2p;
    message.createTime = createTimeMs;
    message.text = name;
    message.sendingState = NimMessageSendingState::Succeeded;
    return message;
}

} // namespace orvane::test
