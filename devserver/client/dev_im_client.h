#pragma once

#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_exit_log.h"
#include "platform/memory_secure_storage.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace orvane {

class Clock;
class DevServer;
class IoCoreClient;
class NimSdk;
class TimerSource;

// One account's copy of the program's IM side against the development server, built as the
// program builds it: SDK, IM session, read port and read model. Members are destroyed in
// reverse, so the readers go before the session and the SDK they read.
struct DevImClient
{
    QTemporaryDir folder;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    NimDatabaseKey databaseKey{storage};
    std::unique_ptr<NimSdk> sdk;
    std::shared_ptr<NimSession> session;
    std::shared_ptr<IoCoreClient> core;
    StaleTeamPurgeSchedule schedule{StaleTeamPurgeSettings{},
                                    [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }};
    TeamExitLog exitLog;
    std::shared_ptr<SdkNimReadPort> port;
    DataSourceController sources{false, createDataSourceStore(storage)};
    std::unique_ptr<ChatReadProvider> provider;
};

// Signs the account's IM side in with the IM token the product API hands out and waits (at
// most a minute of wall time) for its first sync; false when it never finished. `beforeSignIn`
// runs once the SDK is made, to listen to what the sign-in brings. Sign-in failures are thrown.
bool signInDevImClient(DevImClient &client, DevServer &server, const QString &accid, const QString &token,
                       Clock &clock, TimerSource &timers, const std::function<void()> &beforeSignIn = {});

} // namespace orvane
