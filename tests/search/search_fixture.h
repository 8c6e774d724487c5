#pragma once

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/nim_read_port.h"
#include "im/teams/team_exit_log.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "search/local_message_scan.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

// One IM service with the accounts ov1 … ov4 and ov1 signed in on a stand-in client, the read
// port over that client, and the product server as a loopback fake with the project's client.
// The port cuts its own reads on timers that never move, so the search's own bounds are what
// a test sees.
class SearchTest : public ::testing::Test
{
protected:
    SearchTest();
    ~SearchTest() override;

    // `count` text messages from the peer to ov1 ("<prefix>0", "<prefix>1", …), a millisecond
    // apart; answers once ov1's client holds them.
    void sendToOv1(const QString &from, int count, const QString &prefix = QStringLiteral("m"));
    // The search context on the test's time.
    SearchContext context(SearchTicket ticket = {});
    // The friend, team and cloud routes answer these data objects (one page each).
    void answerDirectories(const QByteArray &friends, const QByteArray &teams);
    void answerCloud(const QByteArray &cloud);

    ManualTime time;
    ManualTime portTimers; // never advanced
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
    StaleTeamPurgeSchedule schedule;
    TeamExitLog exitLog;
    std::shared_ptr<SdkNimReadPort> port;
    FakeServer server;
    std::shared_ptr<IoCoreClient> client;
};

} // namespace orvane::test
