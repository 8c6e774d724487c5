#pragma once

#include "core/records/conversation_summary.h"
#include "im/read/nim_read_port.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_message.h"
#include "team_sdk_fixture.h"

#include <QList>
#include <memory>

namespace orvane::test {

// The stand-in service with accounts ov1 … ov3, one client of it, and the read port under
// test over that client, with a purge schedule and a team exit ledger of its own. The port
// exists before any sign-in, as in the program.
class ReadPortTest : public TeamSdkTest
{
protected:
    ReadPortTest();

    // A one-to-one row of ov1 with the peer.
    static ConversationSummary personRow(const QString &peer);
    // Another port over the same client, schedule and ledger (as a chat page makes its own).
    std::shared_ptr<SdkNimReadPort> makePort();
    // The peer sends `count` text messages to ov1 ("m0", "m1", …), each a millisecond apart,
    // and ov1's client receives them.
    void sendToOv1(const QString &from, int count, const QString &prefix = QStringLiteral("m"));
    // The service pushes these messages to ov1's clients in one go (as it does a burst of
    // notices); answers once the client holds them.
    void pushToOv1(const QList<NimMessage> &messages);
    // A text message of ov2 in ov1's conversation with ov2 at the given time.
    static NimMessage burstMessage(const QString &name, qint64 createTimeMs, qint64 serverId);

    StaleTeamPurgeSchedule schedule;
    TeamExitLog exitLog;
    std::shared_ptr<SdkNimReadPort> port;
};

} // namespace orvane::test
