/*
 * Copies an account's conversations, messages and teams from the service into the client's local
 * database after a sign-in. runStandInSync() announces the start, waits at the gate, lets
 * standInPull() do the copying and then reports the end on both the cloud and the local
 * conversation streams. The session serial ties a run to the sign-in that started it.
 */
#include "imsdk_standin/standin_sync.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk_standin/service_conversations.h"
#include "imsdk_standin/service_messages.h"
#include "imsdk_standin/service_teams.h"
#include "imsdk_standin/standin_client.h"
#include "imsdk_standin/standin_local_db.h"

namespace orvane {

namespace {
// Contains no wait, so the copying is not interleaved with other coroutines on this thread.
void standInPull(StandInClient &client)
{
    ImServiceSide &service = client.service();
    StandInLocalDb &db = client.db();
    const QString account = client.account();
    for (const NimConversation &cloud : service.conversations().list(account)) {
        NimConversation local = cloud;
        if (const auto held = db.conversation(cloud.conversationId))
            local.stickTop = held->stickTop; // the local table keeps its own stick-top marks
        db.putConversation(local);
        // A conversation whose id cannot be split is still stored, but without messages, since no
        // message key can be built for it.
        const auto parts = splitNimConversationId(cloud.conversationId);
        if (!parts)
            continue;
        const QString key = ServiceMessages::keyOf(account, parts->type, parts->targetId);
        for (const NimMessage &message : service.messages().visibleFor(account, key))
            db.putMessage(message);
    }
    const QList<NimTeam> joined = service.teams().joinedTeams(account);
    QStringList joinedIds;
    for (const NimTeam &team : joined) {
        db.putTeam(team, true);
        joinedIds.append(team.teamId);
    }
    // Finds teams the account has left. If the database lists A and B as joined and the service
    // reports B and C, only A reaches the code below.
    for (const QString &teamId : db.joinedTeamIds()) {
        if (joinedIds.contains(teamId))
            continue;
        const auto team = service.teams().team(teamId);
        // The team is kept but marked as not joined, with the service's data if it still knows the
        // team and the local data otherwise.
        db.putTeam(team ? *team : *db.team(teamId), false);
    }
    db.synced = true;
}
} // namespace

QCoro::Task<void> runStandInSync(StandInClient *client)
{
    // Taken before the wait, so that the comparison afterwards shows whether the session has
    // changed.
    const quint64 serial = client->sessionSerial();
    Q_EMIT client->streams().cloud->syncStarted();
    Q_EMIT client->streams().local->syncStarted();
    const StandInCall call = co_await client->enter(NimOp::DataSync, StandInGate::Connected);
    // This check comes before the refusal check, so an outdated run sends neither a failure nor a
    // finish into the newer session.
    if (client->sessionSerial() != serial)
        co_return; // signed out or in again meanwhile: that session syncs for itself
    if (!call.proceed()) {
        Q_EMIT client->streams().cloud->syncFailed(*call.code, call.desc);
        Q_EMIT client->streams().local->syncFailed(*call.code, call.desc);
        co_return;
    }
    standInPull(*client);
    // Marked before the finish signals, so a listener that asks teamSyncFinished() in response
    // sees the new state.
    client->markTeamsSynced();
    Q_EMIT client->streams().cloud->syncFinished();
    Q_EMIT client->streams().local->syncFinished();
}

} // namespace orvane
