/*
 * Takes apart conversation ids of the form "account|type|target" and obtains such ids from the
 * SDK, caching them for the signed-in account. The public lookups differ in the type they pass and
 * share one coroutine, which tries the cache, asks the SDK and stores a usable answer. The cache
 * sits in a state object that a running lookup co-owns, so the source itself may be destroyed
 * meanwhile. Before the cache is read or filled, the account is compared with the cache's owner,
 * and a change empties it.
 */
#include "im/session/nim_conversation_ids.h"

#include "core/base/whole_number.h"

#include <limits>

#include "core/records/conversation_summary.h"
#include "imsdk/nim_conversation_id_util.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"

#include <QMap>
#include <QStringList>

namespace orvane {

// Held by shared pointer and handed to each lookup. The SDK is a plain reference, so after an
// await sdkLife must be tested before account() or any other SDK access.
struct SdkNimConversationIdSource::State
{
    NimSdk &sdk;
    QString owner; // the account the cached ids belong to
    QMap<QString, QString> ids;
    // A lookup under way may outlive the SDK: it checks this after its await.
    std::weak_ptr<const void> sdkLife;

    // Empties the cache when the SDK's account is no longer its owner; answers the account.
    QString account()
    {
        const QString current = sdk.loginService().loginUser();
        if (current != owner) {
            ids.clear();
            owner = current;
        }
        return current;
    }
};

namespace {

// The type is part of the key because a person and a team may have the same target text: "1|42"
// and "2|42" are separate entries.
QString conversationIdsKey(int type, const QString &trimmedTarget)
{
    return QString::number(type) + QLatin1Char('|') + trimmedTarget;
}

std::optional<int> conversationIdsType(const QString &piece)
{
    const std::optional<qint64> value = parseWholeNumber(piece);
    // Checked before narrowing, since 4294967297 cut to 32 bits would pass for type 1.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

} // namespace

// Answers the side that is not the user: for "me", both "me|1|bob" and "bob|1|me" give "bob". When
// both sides or neither are the user, the last part is taken.
QString ParsedNimConversationId::target(const QString &selfAccid) const
{
    if (first == selfAccid && last != selfAccid)
        return last;
    if (last == selfAccid && first != selfAccid)
        return first;
    return last;
}

std::optional<ParsedNimConversationId> parseNimConversationId(const QString &id)
{
    const QStringList pieces = id.split(QLatin1Char('|'));
    // Exactly three parts are needed, the outer ones not empty: "me|1|bob" parses, while "me|1",
    // "me|x|bob" and "me|1|bob|2" do not.
    if (pieces.size() != 3)
        return std::nullopt;
    const std::optional<int> type = conversationIdsType(pieces.at(1));
    if (!type || pieces.at(0).isEmpty() || pieces.at(2).isEmpty())
        return std::nullopt;
    return ParsedNimConversationId{*type, pieces.at(0), pieces.at(2)};
}

ConversationSummary withCoreConversationId(const ConversationSummary &summary, qint64 id,
                                           const std::optional<PeerInfo> &peer)
{
    ConversationSummary copy = summary;
    copy.id = id;
    if (peer)
        copy.peer = *peer;
    // Cleared in the copy even when no new peer is given; the other fields stay as they were in
    // the summary.
    copy.senderAccid.reset();
    return copy;
}

SdkNimConversationIdSource::SdkNimConversationIdSource(NimSdk &sdk) : state_(std::make_shared<State>(State{sdk, {}, {}, sdk.lifetime()}))
{
}

SdkNimConversationIdSource::~SdkNimConversationIdSource() = default;

QCoro::Task<std::optional<QString>> SdkNimConversationIdSource::officialNimConversationId(QString target, int type)
{
    // Any type other than the two team kinds is looked up as a one-to-one conversation.
    const int kind = (type == kNimConversationSuperTeam || type == kNimConversationTeam) ? type : kNimConversationP2p;
    return lookup(state_, kind, std::move(target));
}

QCoro::Task<std::optional<QString>> SdkNimConversationIdSource::p2pConversationId(QString accountId)
{
    return lookup(state_, kNimConversationP2p, std::move(accountId));
}

QCoro::Task<std::optional<QString>> SdkNimConversationIdSource::teamConversationId(QString teamId)
{
    return lookup(state_, kNimConversationTeam, std::move(teamId));
}

QCoro::Task<std::optional<QString>> SdkNimConversationIdSource::superTeamConversationId(QString teamId)
{
    return lookup(state_, kNimConversationSuperTeam, std::move(teamId));
}

std::optional<QString> SdkNimConversationIdSource::cached(int type, const QString &target) const
{
    // Must run before the search, as it may empty the cache after a change of account and would
    // invalidate an iterator taken earlier.
    const QString account = state_->account();
    const auto it = state_->ids.constFind(conversationIdsKey(type, target.trimmed()));
    if (account.isEmpty() || it == state_->ids.cend())
        return std::nullopt;
    return *it;
}

// Does not stop lookups under way; one that is still waiting stores its answer afterwards.
void SdkNimConversationIdSource::clear() { state_->ids.clear(); }

QCoro::Task<std::optional<QString>> SdkNimConversationIdSource::lookup(std::shared_ptr<State> state, int type,
                                                                       QString target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const QString key = conversationIdsKey(type, trimmed);
    if (!state->sdk.isInitialized())
        co_return std::nullopt;
    // Ids are "account|type|target": without a signed-in account there is none to hand out.
    const QString account = state->account();
    if (account.isEmpty())
        co_return std::nullopt;
    const QString known = state->ids.value(key);
    if (!known.isEmpty())
        co_return known;

    NimResult<QString> answer;
    try {
        NimConversationIdUtil &util = state->sdk.conversationIdUtil();
        if (type == kNimConversationSuperTeam)
            answer = co_await util.superTeamConversationId(trimmed);
        else if (type == kNimConversationTeam)
            answer = co_await util.teamConversationId(trimmed);
        else
            answer = co_await util.p2pConversationId(trimmed);
    } catch (...) {
        // Failures are not cached, so the next lookup asks the SDK again.
        co_return std::nullopt;
    }
    // Has to precede the account comparison below, which reaches into the SDK.
    if (state->sdkLife.expired())
        co_return std::nullopt;
    const QString id = answer.ok() ? answer.data.value_or(QString()).trimmed() : QString();
    if (id.isEmpty())
        co_return std::nullopt;
    // An answer for an account that has since been signed out belongs to nobody now.
    if (state->account() != account)
        co_return std::nullopt;
    // Two lookups for one key may both miss the cache and both ask; the later answer simply
    // replaces the earlier one.
    state->ids.insert(key, id);
    co_return id;
}

} // namespace orvane
