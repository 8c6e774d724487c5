/*
 * Turns SDK conversations into conversation rows, keeps the order of conversation lists, and works
 * out which teams a row may stand for. The comparator and conversationRecencyOrder each spell out
 * the same sort keys, and sortConversationRows checks with one and sorts with the other, so the
 * two must change together. The stale-team test works on the ids that teamIdCandidates collects,
 * each normalized by canonicalTeamId.
 */
#include "im/read/nim_conversation_mapping.h"

#include "core/base/instant_millis.h"
#include "core/records/person_names.h"
#include "core/records/team_lock.h"
#include "im/session/nim_conversation_ids.h"
#include "im/read/nim_message_mapping.h"

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

bool convIsTeamType(int type) { return type == kNimConversationTeam || type == kNimConversationSuperTeam; }

qint64 convMillis(const std::optional<Instant> &at)
{
    // An absent time ranks like the epoch itself. With microseconds in, 1999 gives 1 and -1 gives
    // -(1000 / 1000) = -1, where plain division would give 0.
    if (!at)
        return 0;
    // Whole milliseconds, rounded down also before the epoch.
    return *at >= 0 ? *at / 1000 : -((-*at + 999) / 1000);
}

} // namespace

std::optional<ConversationSummary> conversationFromNim(const NimConversationFields &fields)
{
    const auto parts = parseNimConversationId(fields.conversationId);
    if (!parts)
        return std::nullopt;
    const QString target = parts->target(fields.selfAccid);
    const bool team = convIsTeamType(parts->type);
    std::optional<QString> name;
    if (const QString trimmed = fields.name.value_or(QString()).trimmed(); !trimmed.isEmpty()) {
        // A one-to-one name that is merely the account id is dropped, leaving the nickname unset;
        // team names skip this test.
        if (team || !nameIsAccid(trimmed, target))
            name = trimmed;
    }

    PeerInfo peer;
    peer.avatarUrl = fields.avatar;
    if (team) {
        peer.convType = QStringLiteral("team");
        peer.accid = QString();
        peer.teamId = canonicalTeamId(target, fields.selfAccid);
        peer.name = name;
    } else {
        peer.convType = QStringLiteral("p2p");
        peer.accid = target;
        peer.nickname = name;
    }

    ConversationSummary row;
    row.id = stableNegativeId(fields.conversationId);
    row.peer = peer;
    // A recalled message hides its text and kind behind the fixed line, so this test comes before
    // the preview.
    row.lastBody = fields.recalled ? QStringLiteral("已撤回")
                                   : nimPreviewBody(fields.lastKind, fields.lastText, fields.messagePresent);
    if (fields.lastTime)
        row.lastAt = instantFromMillis(*fields.lastTime);
    row.unread = std::max(fields.unread, 0);
    row.muted = fields.muted;
    row.stickTop = fields.stickTop;
    row.nimConversationId = fields.conversationId;
    row.lastServerMsgId = fields.lastServerMsgId;
    return row;
}

qint64 stableNegativeId(const QString &imConversationId)
{
    // The hash is never negative, so negating it keeps these ids below zero. "a" hashes to 17 * 31
    // + 97 = 624 and gives -624; a hash of 0 becomes -1, since 0 would not be negative.
    const qint64 h = stableIdHash(imConversationId);
    return h == 0 ? -1 : -h;
}

int compareConversationRecency(const ConversationSummary &a, const ConversationSummary &b)
{
    if (a.stickTop != b.stickTop)
        return a.stickTop ? -1 : 1;
    const qint64 at = convMillis(a.lastAt);
    const qint64 bt = convMillis(b.lastAt);
    if (at != bt)
        return at > bt ? -1 : 1;
    if (a.id != b.id)
        return a.id < b.id ? -1 : 1;
    return 0;
}

QList<qsizetype> conversationRecencyOrder(qsizetype count,
                                         const std::function<const ConversationSummary &(qsizetype)> &rowAt)
{
    // The keys are read once and the small key records sorted, not the large rows.
    struct Key
    {
        bool top;
        qint64 millis;
        qint64 id;
        qsizetype at;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const ConversationSummary &row = rowAt(i);
        keys.push_back({row.stickTop, convMillis(row.lastAt), row.id, i});
    }
    // std::sort does not keep equal elements in place, so the position serves as the last key:
    // rows equal on the other three stay in their given order.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.top != b.top)
            return a.top;
        if (a.millis != b.millis)
            return a.millis > b.millis;
        if (a.id != b.id)
            return a.id < b.id;
        return a.at < b.at;
    });
    QList<qsizetype> order;
    order.reserve(count);
    for (const Key &key : keys)
        order.append(key.at);
    return order;
}

QList<ConversationSummary> sortConversations(const QList<ConversationSummary> &rows)
{
    const QList<qsizetype> order =
        conversationRecencyOrder(rows.size(), [&rows](qsizetype i) -> const ConversationSummary & { return rows.at(i); });
    bool inOrder = true;
    for (qsizetype i = 0; i < order.size() && inOrder; ++i)
        inOrder = order.at(i) == i;
    // Returning the list itself shares its storage and copies no rows.
    if (inOrder)
        return rows;
    QList<ConversationSummary> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype at : order)
        sorted.append(rows.at(at));
    return sorted;
}

std::optional<QString> canonicalTeamId(const QString &value, const QString &selfAccid)
{
    // Going through JSON gives text and JSON values the same normalization.
    return canonicalTeamId(Json(utf8(value)), selfAccid);
}

std::optional<QString> canonicalTeamId(const Json &value, const QString &selfAccid)
{
    const std::optional<QString> token = normalizeTeamIdToken(value);
    if (!token)
        return std::nullopt;
    const auto parts = parseNimConversationId(*token);
    // A token that is no team conversation id, such as a bare team id, is already the answer.
    if (!parts || !convIsTeamType(parts->type))
        return token;
    // Without an own account to rule out, the last part is taken as the team.
    const QString target = selfAccid.isEmpty() ? parts->last : parts->target(selfAccid);
    return normalizeTeamIdToken(Json(utf8(target)));
}

QStringList teamIdCandidates(const ConversationSummary &row, const QString &selfAccid)
{
    QStringList candidates;
    // Returns whether the value added a new id. Unusable values, the own account and duplicates
    // are refused; with no own account given, that check is skipped.
    const auto add = [&](const QString &value) {
        const auto id = canonicalTeamId(value, selfAccid);
        if (!id || id->isEmpty() || (!selfAccid.isEmpty() && *id == selfAccid) || candidates.contains(*id))
            return false;
        candidates.append(*id);
        return true;
    };
    // A usable team id on the peer settles it, and the conversation id is not looked at.
    if (row.peer.teamId && add(*row.peer.teamId))
        return candidates;
    const QString nimId = row.nimConversationId.value_or(QString()).trimmed();
    if (nimId.isEmpty())
        return candidates;
    const auto parts = parseNimConversationId(nimId);
    // Either part may be the team, so both are offered; add drops the own account when it is
    // known.
    if (parts && convIsTeamType(parts->type)) {
        add(parts->first);
        add(parts->last);
    } else {
        add(nimId);
    }
    return candidates;
}

bool teamRowHiddenByTombstone(const std::function<bool(const QString &)> &contains, const ConversationSummary &row,
                              bool reconcileBasis, const QString &selfAccid, bool staleLoaded)
{
    if (!row.peer.isTeam())
        return false;
    // Until the stale set is loaded it cannot be asked, so team rows show only if their list was
    // read with team reconciliation.
    if (!staleLoaded)
        return !reconcileBasis;
    const QStringList candidates = teamIdCandidates(row, selfAccid);
    // A team row that yields no id cannot be checked against the set, so it is hidden.
    if (candidates.isEmpty())
        return true;
    return std::any_of(candidates.cbegin(), candidates.cend(), [&](const QString &id) { return contains(id); });
}

} // namespace orvane
