#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_teams.h"

#include <algorithm>

namespace orvane {

namespace {

// Sync hands over at most this many of the newest messages per conversation, and its messages
// stay within half a frame altogether: older history is a messages.query away.
constexpr int kWireSyncMessagesPerConversation = 100;
constexpr qsizetype kWireSyncMessageBytes = kWireMaxFrameBytes / 2;
// What the answer's envelope (id, code, keys) may take beside its lists.
constexpr qsizetype kWireSyncEnvelopeBytes = 16 * 1024;

// The bytes an item adds to a JSON list (its text and a comma).
template <typename T>
qsizetype wireListBytes(const T &item)
{
    return qsizetype(toWire(item).dump().size()) + 1;
}

WireAnswer wireLoginClients(const WireCall &call)
{
    return WireAnswer::success(toWire(call.service.sessions().clients(call.account)));
}

WireAnswer wireLoginCurrent(const WireCall &call)
{
    const ServiceSession *session = call.service.sessions().find(call.clientId);
    if (!session)
        return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("login client not found"));
    return WireAnswer::success(toWire(session->client));
}

WireAnswer wireLoginKick(const WireCall &call)
{
    QString target;
    NimKickedOfflineDetail detail;
    if (!wireNeed(call.params, "clientId", target) || !wireMay(call.params, "detail", detail))
        return wireBadParams();
    if (target == call.clientId)
        return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("a client cannot kick itself"));
    ServiceSessions &sessions = call.service.sessions();
    const ServiceSession *victim = sessions.find(target);
    if (!victim || victim->accountId != call.account)
        return wireForbidden(QStringLiteral("not a client of this account"));
    // Who kicked is the service's to say, not the kicking client's.
    const ServiceSession *self = sessions.find(call.clientId);
    detail.reason = NimKickedOfflineReason::Client;
    detail.clientType = self ? self->client.type : NimLoginClientType::Unknown;
    detail.customClientType = self ? self->client.customClientType : std::nullopt;
    sessions.kick(target, detail);
    return WireAnswer::success();
}

// The newest conversations (the list's order) that fit the budget. An account with a long
// list gets the recent part: the client keeps what it already holds of the rest, and an answer
// past a frame would reach it as no sync at all.
QList<NimConversation> wireSyncConversations(const QList<NimConversation> &conversations, qsizetype budget,
                                             qsizetype &bytes)
{
    QList<NimConversation> out;
    for (const NimConversation &conversation : conversations) {
        const qsizetype size = wireListBytes(conversation);
        if (bytes + size > budget)
            break;
        bytes += size;
        out.append(conversation);
    }
    return out;
}

QList<NimMessage> wireSyncMessages(ImServiceSide &service, const QString &account,
                                   const QList<NimConversation> &conversations, qsizetype budget)
{
    QList<NimMessage> out;
    qsizetype bytes = 0;
    for (const NimConversation &conversation : conversations) {
        const auto parts = splitNimConversationId(conversation.conversationId);
        if (!parts)
            continue;
        const QString key = ServiceMessages::keyOf(account, parts->type, parts->targetId);
        const QList<NimMessage> all = service.messages().visibleFor(account, key);
        QList<NimMessage> newest;
        for (auto it = all.rbegin(); it != all.rend() && newest.size() < kWireSyncMessagesPerConversation; ++it) {
            bytes += wireListBytes(*it);
            if (bytes > budget)
                break;
            newest.prepend(*it);
        }
        out += newest;
        if (bytes > budget)
            break;
    }
    return out;
}

WireAnswer wireSync(const WireCall &call)
{
    QStringList knownTeamIds;
    // The wipes the client applied are answered after the sync (WireSession), not in it.
    if (!wireMay(call.params, "knownTeamIds", knownTeamIds) || !wireWipeMarks(call.params))
        return wireBadParams();
    ImServiceSide &service = call.service;
    const QList<NimConversation> conversations = service.conversations().list(call.account);
    const QList<NimTeam> joined = service.teams().joinedTeams(call.account);
    QList<NimTeam> others;
    knownTeamIds.removeDuplicates();
    for (const QString &teamId : std::as_const(knownTeamIds)) {
        const bool stillIn = std::any_of(joined.begin(), joined.end(),
                                         [&](const NimTeam &team) { return team.teamId == teamId; });
        if (stillIn)
            continue;
        // A team the account left (or never was in) shows no more than its public lookup.
        if (const auto team = service.teams().team(teamId)) {
            const bool whole = service.accounts().isSystem(call.account)
                               || service.rules().seesWholeTeam(call.account, teamId, false);
            others.append(whole ? *team : outsiderTeamView(*team));
        }
    }
    // One frame holds the whole answer. The teams go whole (the client takes a team missing
    // from joinedTeams as left); the conversations get at most half of what is left, the
    // messages the rest.
    Json data = Json::object();
    data["joinedTeams"] = toWire(joined);
    data["otherTeams"] = toWire(others);
    const qsizetype room =
        kWireMaxFrameBytes - kWireSyncEnvelopeBytes - qsizetype(data["joinedTeams"].dump().size())
        - qsizetype(data["otherTeams"].dump().size());
    qsizetype conversationBytes = 0;
    const QList<NimConversation> recent =
        wireSyncConversations(conversations, std::max<qsizetype>(room / 2, 0), conversationBytes);
    data["conversations"] = toWire(recent);
    data["messages"] = toWire(wireSyncMessages(
        service, call.account, recent,
        std::clamp<qsizetype>(room - conversationBytes, 0, kWireSyncMessageBytes)));
    return WireAnswer::success(std::move(data));
}

} // namespace

WireMethods wireLoginMethods()
{
    return {
        {"login.clients", NimOp::GetLoginClients, wireLoginClients},
        {"login.current", NimOp::GetCurrentLoginClient, wireLoginCurrent},
        {"login.kick", NimOp::KickOfflineClient, wireLoginKick},
        {"sync", NimOp::DataSync, wireSync},
    };
}

} // namespace orvane
