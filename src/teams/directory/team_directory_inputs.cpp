/*
 * Fills the empty seams of the directory's inputs with versions that work over the NIM session,
 * and leaves those the caller supplied as they are. The lambdas share ownership of the session, so
 * it lives as long as they do.
 */
#include "teams/directory/team_directory_inputs.h"

#include "core/api/live_link.h"

#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/teams/team_events.h"
#include "im/teams/team_ops.h"

namespace orvane {
namespace {

// nim is taken by value and ops is a local, so the coroutine frame holds both until the load ends.
// A plain function that returned the inner task would destroy ops while the load still used it.
QCoro::Task<QList<TeamDirectoryEntry>> teamDirectoryOverNim(std::shared_ptr<NimSession> nim, QString token,
                                                            std::shared_ptr<CoreClient> client)
{
    NimTeamOps ops(nim->sdk());
    co_return co_await ops.loadJoinedTeamDirectory(std::move(token), std::move(client));
}

QCoro::Task<std::optional<QString>> teamConversationIdOverNim(std::shared_ptr<NimSession> nim, QString teamId,
                                                             int type)
{
    co_return co_await nim->conversationIds().officialNimConversationId(std::move(teamId), type);
}

QCoro::Task<std::optional<QString>> noTeamConversationId()
{
    co_return std::nullopt;
}

} // namespace

TeamDirectoryInputs withTeamDirectoryDefaults(TeamDirectoryInputs inputs)
{
    const std::shared_ptr<NimSession> nim = inputs.nim;
    if (nim && !inputs.teamEvents)
        inputs.teamEvents = &liveTeamEvents(nim->sdk());
    if (nim && !inputs.loadTeams) {
        inputs.loadTeams = [nim](QString token, std::shared_ptr<CoreClient> client) {
            return teamDirectoryOverNim(nim, std::move(token), std::move(client));
        };
    }
    if (nim && !inputs.signInAgain) {
        // link is a guarded pointer: if the link is destroyed before a call, the call falls back
        // to the captured client and counts as online.
        inputs.signInAgain = [nim, session = inputs.screens.session, client = inputs.screens.client,
                              link = inputs.link] {
            return nim->ensureLoggedIn(session.accid, session.token, link ? link->coreClient() : client,
                                       std::nullopt, link && link->offline());
        };
    }
    // Filled even without a session; it then answers with no id, and opening a team goes on
    // without one.
    if (!inputs.nimConversationId) {
        inputs.nimConversationId = [nim](QString teamId, int type) {
            return nim ? teamConversationIdOverNim(nim, std::move(teamId), type) : noTeamConversationId();
        };
    }
    if (nim && !inputs.applyOnCloud)
        inputs.applyOnCloud = teamApplyOnCloudWith(nim->sdk());
    return inputs;
}

} // namespace orvane
