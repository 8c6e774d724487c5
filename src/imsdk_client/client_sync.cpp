/*
 * Pulls the account's conversations, messages and teams from the service with one "sync" request
 * and writes them to the local database. The request tells the service which joined teams and wipe
 * marks this client already holds. The whole answer is read into a ClientSnapshot before the first
 * row is written, so a malformed one changes nothing. The session serial taken at the start is
 * compared again after each wait, which keeps an ended session's answer out of the database.
 */
#include "imsdk_client/client_sync.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/client_local_db.h"

namespace orvane {

// What the service's sync answer holds (a coroutine frame keeps one, so it has a name of its
// own rather than an anonymous one).
struct ClientSnapshot
{
    QList<NimConversation> conversations;
    QList<NimMessage> messages;
    QList<NimTeam> joinedTeams;
    QList<NimTeam> otherTeams;
};

namespace {

// Stops at the first member that can't be read, so on false the snapshot may be partly filled and
// must be dropped.
bool readSnapshot(const Json &data, ClientSnapshot &out)
{
    return data.is_object() && wireMember(data, "conversations", out.conversations)
           && wireMember(data, "messages", out.messages) && wireMember(data, "joinedTeams", out.joinedTeams)
           && wireMember(data, "otherTeams", out.otherTeams);
}

void clientPull(ClientCore &client, const ClientSnapshot &snapshot)
{
    ClientLocalDb &db = client.db();
    for (const NimConversation &cloud : snapshot.conversations) {
        NimConversation local = cloud;
        if (const auto held = db.conversation(cloud.conversationId))
            local.stickTop = held->stickTop; // the local table keeps its own stick-top marks
        db.putConversation(local);
    }
    for (const NimMessage &message : snapshot.messages)
        db.putMessage(message);
    // Joined teams go in first, so joinedTeamIds() below covers both old and new ones. If the
    // database held A and B and the snapshot joins B and C, only A remains to be marked as left.
    for (const NimTeam &team : snapshot.joinedTeams)
        db.putTeam(team, true);
    QStringList joinedIds;
    for (const NimTeam &team : snapshot.joinedTeams)
        joinedIds.append(team.teamId);
    for (const QString &teamId : db.joinedTeamIds()) {
        if (joinedIds.contains(teamId))
            continue;
        // The local copy is the fallback when otherTeams doesn't describe the team. The
        // dereference relies on each joined id having a stored team.
        NimTeam left = *db.team(teamId);
        for (const NimTeam &other : snapshot.otherTeams) {
            if (other.teamId == teamId)
                left = other;
        }
        db.putTeam(left, false);
    }
    db.setSynced(true);
}

} // namespace

QCoro::Task<void> runClientSync(ClientCore *client)
{
    const quint64 serial = client->sessionSerial();
    Q_EMIT client->streams().cloud->syncStarted();
    Q_EMIT client->streams().local->syncStarted();
    const ClientCall call = co_await client->enter(NimOp::DataSync, ClientGate::Connected);
    if (client->sessionSerial() != serial)
        co_return; // signed out or in again meanwhile: that session syncs for itself
    if (!call.proceed()) {
        Q_EMIT client->streams().cloud->syncFailed(*call.code, call.desc);
        Q_EMIT client->streams().local->syncFailed(*call.code, call.desc);
        co_return;
    }
    // The wipes this device applied: the service sends after the answer every newer one.
    Json marks = Json::object();
    for (const auto &[teamId, mark] : client->db().wipeMarks())
        marks[utf8(teamId)] = mark;
    Json req{{"knownTeamIds", toWire(client->db().joinedTeamIds())}, {"wipeMarks", std::move(marks)}};
    const WireAnswer answer =
        co_await client->request(QStringLiteral("sync"), std::move(req));
    // This run then ends with neither syncFinished nor syncFailed.
    if (client->sessionSerial() != serial)
        co_return;
    ClientSnapshot snapshot;
    if (!answer.ok() || !readSnapshot(answer.data, snapshot)) {
        // An answer that arrived but can't be read counts as a server error; otherwise the
        // service's own code and text are passed on.
        const int code = answer.ok() ? nimcode::kServerError : answer.code;
        const QString desc = answer.ok() ? malformedAnswerText() : answer.desc;
        Q_EMIT client->streams().cloud->syncFailed(code, desc);
        Q_EMIT client->streams().local->syncFailed(code, desc);
        co_return;
    }
    clientPull(*client, snapshot);
    // Marked before the signals, so a slot they run directly already finds the teams synced.
    client->markTeamsSynced();
    Q_EMIT client->streams().cloud->syncFinished();
    Q_EMIT client->streams().local->syncFinished();
}

} // namespace orvane
