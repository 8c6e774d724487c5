/*
 * Builds conversation ids from the signed-in account, a conversation type and a target id, with
 * three public calls sharing one checked coroutine.
 */
#include "imsdk_client/client_conversation_id_util.h"

#include "imsdk/nim_conversation.h"
#include "imsdk_client/client_core.h"

namespace orvane {

ClientConversationIdUtil::ClientConversationIdUtil(ClientCore &client) : client_(client) {}

QCoro::Task<NimResult<QString>> ClientConversationIdUtil::p2pConversationId(QString accountId)
{
    // A plain forwarder, not a coroutine: the id is moved into build, whose own frame keeps it
    // while suspended.
    return build(NimOp::P2pConversationId, NimConversationType::P2p, std::move(accountId));
}

QCoro::Task<NimResult<QString>> ClientConversationIdUtil::teamConversationId(QString teamId)
{
    return build(NimOp::TeamConversationId, NimConversationType::Team, std::move(teamId));
}

QCoro::Task<NimResult<QString>> ClientConversationIdUtil::superTeamConversationId(QString teamId)
{
    return build(NimOp::SuperTeamConversationId, NimConversationType::SuperTeam, std::move(teamId));
}

QCoro::Task<NimResult<QString>> ClientConversationIdUtil::build(NimOp op, NimConversationType type, QString targetId)
{
    // SignedIn is enough because the id is computed locally, so this also works while the
    // connection is down.
    const ClientCall call = co_await client_.enter(op, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<QString>();
    // The target must be non-empty and free of '|': "team|1" answers kParameterInvalid.
    if (targetId.isEmpty() || targetId.contains(QLatin1Char('|')))
        co_return NimResult<QString>::failure(nimcode::kParameterInvalid, QStringLiteral("invalid target id"));
    // The account is read after the wait in enter, so it is the one that passed the gate.
    co_return call.finish(NimResult<QString>::success(joinNimConversationId(client_.account(), type, targetId)));
}

} // namespace orvane
