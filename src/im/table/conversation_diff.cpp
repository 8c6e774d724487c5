#include "im/table/conversation_diff.h"

#include "contacts/person_name_book.h"

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

QString diffTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

bool diffSameLastMessage(const ConversationSummary &a, const ConversationSummary &b)
{
    const QString idA = diffTrimmed(a.lastServerMsgId);
    const QString idB = diffTrimmed(b.lastServerMsgId);
    if (!idA.isEmpty() && !idB.isEmpty())
        return idA == idB;
    return a.lastBody == b.lastBody;
}

// The row with the kept time as its last time, unless that is no change.
ConversationSummary diffWithSortAt(ConversationSummary row, const std::optional<Instant> &kept)
{
    if (kept && row.lastAt != kept)
        row.lastAt = kept;
    return row;
}

qint64 diffMergedId(const ConversationSummary &current, const ConversationSummary &incoming)
{
    // A positive product-server id replaces the stable negative id of a row only the IM SDK
    // knew, and is never replaced itself.
    if (current.id > 0)
        return current.id;
    if (incoming.id > 0)
        return incoming.id;
    return current.id != 0 ? current.id : incoming.id;
}

bool diffServerOlder(const ConversationSummary &current, const ConversationSummary &incoming)
{
    return current.lastAt && incoming.lastAt && *incoming.lastAt < *current.lastAt;
}

bool diffServerNewer(const ConversationSummary &current, const ConversationSummary &incoming)
{
    return incoming.lastAt && (!current.lastAt || *incoming.lastAt > *current.lastAt);
}

std::optional<bool> diffOverride(const QHash<qint64, bool> &overrides, qint64 firstId, qint64 ownId)
{
    if (const auto found = overrides.constFind(firstId); found != overrides.cend())
        return *found;
    if (const auto found = overrides.constFind(ownId); found != overrides.cend())
        return *found;
    return std::nullopt;
}

void diffApplyOverrides(ConversationSummary &row, const ConversationIngestFlags &flags,
                        const ConversationSummary *current)
{
    if (!flags.stickTopsRestored && current)
        row.stickTop = current->stickTop;
    const qint64 firstId = current ? current->id : row.id;
    if (const auto stickTop = diffOverride(flags.stickTopOverrides, firstId, row.id))
        row.stickTop = *stickTop;
    if (const auto muted = diffOverride(flags.muteOverrides, firstId, row.id))
        row.muted = *muted;
}

bool diffSamePeer(const PeerInfo &a, const PeerInfo &b)
{
    return a.convType == b.convType && a.accid == b.accid && a.nickname == b.nickname && a.avatarUrl == b.avatarUrl
        && a.teamId == b.teamId && a.name == b.name && a.memberCount == b.memberCount;
}

// What a list shows of a row; the peer's account states and the last sender's account are
// not shown, so a change in those alone keeps the current row.
bool diffSameRow(const ConversationSummary &a, const ConversationSummary &b)
{
    return a.id == b.id && a.unread == b.unread && a.muted == b.muted && a.stickTop == b.stickTop
        && a.lastBody == b.lastBody && a.senderNickname == b.senderNickname
        && a.nimConversationId == b.nimConversationId && a.lastServerMsgId == b.lastServerMsgId
        && a.lastAt == b.lastAt && diffSamePeer(a.peer, b.peer);
}

// A row's key as conversationTableRowKey gives it, compared without building the text: the
// account id regardless of letter case, the team id as it is, or the id of a row with neither.
// A table of thousands of rows is indexed on every shot.
struct DiffRowKey
{
    enum class Kind : quint8 { person, team, bare };
    Kind kind = Kind::bare;
    QString id; // trimmed; shares the row's text
    qint64 bare = 0;
};

DiffRowKey diffRowKey(const ConversationSummary &row)
{
    DiffRowKey key;
    if (row.peer.isTeam()) {
        key.id = row.peer.teamId.value_or(QString()).trimmed();
        key.kind = DiffRowKey::Kind::team;
    } else {
        key.id = row.peer.accid.trimmed();
        key.kind = DiffRowKey::Kind::person;
    }
    if (key.id.isEmpty()) {
        key.kind = DiffRowKey::Kind::bare;
        key.bare = row.id;
    }
    return key;
}

size_t qHash(const DiffRowKey &key, size_t seed = 0)
{
    if (key.kind == DiffRowKey::Kind::bare)
        return ::qHash(key.bare, seed);
    if (key.kind == DiffRowKey::Kind::team)
        return ::qHash(key.id, seed);
    size_t hash = seed ^ 1469598103934665603ULL;
    for (const QChar c : key.id)
        hash = (hash ^ c.toLower().unicode()) * 1099511628211ULL;
    return hash;
}

bool operator==(const DiffRowKey &a, const DiffRowKey &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == DiffRowKey::Kind::bare)
        return a.bare == b.bare;
    if (a.kind == DiffRowKey::Kind::team)
        return a.id == b.id;
    if (a.id.size() != b.id.size())
        return false;
    for (qsizetype i = 0; i < a.id.size(); ++i) {
        if (a.id.at(i).toLower() != b.id.at(i).toLower())
            return false;
    }
    return true;
}

} // namespace

ConversationTableDiff ConversationTableDiff::ignored(const ConversationRows &rows, ConversationTableRole role)
{
    ConversationTableDiff diff;
    diff.rowList = &rows;
    diff.role = role;
    return diff;
}

QString conversationTableRowKey(const ConversationSummary &row)
{
    if (const auto key = webUnreadPeerKey(row))
        return row.peer.isTeam() ? *key : key->toLower();
    return QStringLiteral("id:") + QString::number(row.id);
}

std::optional<Instant> pinnedConversationSortAt(const ConversationSummary &a, const ConversationSummary &b)
{
    if (!a.lastAt)
        return b.lastAt;
    if (!b.lastAt)
        return a.lastAt;
    if (diffSameLastMessage(a, b))
        return *b.lastAt < *a.lastAt ? b.lastAt : a.lastAt;
    return *b.lastAt > *a.lastAt ? b.lastAt : a.lastAt;
}

ConversationTableMerge::ConversationTableMerge(const PersonNameBook &book) : book_(book) {}

ConversationTableDiff ConversationTableMerge::apply(ConversationRows &rows, const ConversationIngestFlags &flags,
                                                    QList<ConversationSummary> incoming, ConversationTableRole role,
                                                    qint64 seq)
{
    if (seq <= lastSeq_)
        return ConversationTableDiff::ignored(rows, role);
    lastSeq_ = seq;
    // Once a sync shot is in, the local database only repeats what the sync already brought.
    if (role == ConversationTableRole::Cache && lastSyncSeq_ > 0)
        return ConversationTableDiff::ignored(rows, role);
    // An empty answer is a read that found nothing yet, never a list without conversations.
    if (incoming.isEmpty())
        return ConversationTableDiff::ignored(rows, role);
    if (role == ConversationTableRole::Sync)
        lastSyncSeq_ = seq;
    if (std::optional<ConversationTableDiff> few = patchFew(rows, flags, incoming, role))
        return *few;
    ConversationRows merged;
    const QList<ConversationSummary> kept = incoming; // shares the rows; the merge may move from its own copy
    ConversationTableDiff diff = patch(rows, flags, std::move(incoming), role, &merged);
    remember(flags, kept, std::move(merged), rows);
    return diff;
}

void ConversationTableMerge::remember(const ConversationIngestFlags &flags, QList<ConversationSummary> incoming,
                                      ConversationRows merged, const ConversationRows &rows)
{
    // Only a table made of exactly the shot's rows, one row per key, can be patched by position.
    memo_.valid = !merged.isEmpty() && merged.size() == incoming.size() && rows.size() == merged.size()
                  && std::none_of(merged.cbegin(), merged.cend(), [](const ConversationRow &row) { return !row; });
    if (!memo_.valid) {
        memo_.incoming.clear();
        memo_.merged.clear();
        return;
    }
    memo_.incoming = std::move(incoming);
    memo_.merged = std::move(merged);
    memo_.stickTopOverrides = flags.stickTopOverrides;
    memo_.muteOverrides = flags.muteOverrides;
    memo_.stickTopsRestored = flags.stickTopsRestored;
    memo_.names = book_.revision();
}

std::optional<ConversationTableDiff> ConversationTableMerge::patchFew(ConversationRows &rows,
                                                                      const ConversationIngestFlags &flags,
                                                                      const QList<ConversationSummary> &incoming,
                                                                      ConversationTableRole role)
{
    if (!memo_.valid || incoming.size() != memo_.incoming.size() || rows.size() != memo_.merged.size()
        || flags.stickTopsRestored != memo_.stickTopsRestored || book_.revision() != memo_.names
        || flags.stickTopOverrides != memo_.stickTopOverrides || flags.muteOverrides != memo_.muteOverrides)
        return std::nullopt;
    // The rows that differ from the last shot; a shot that is the very same list differs nowhere.
    QVarLengthArray<qsizetype, kFewChanges> changed;
    if (incoming.constData() != memo_.incoming.constData()) {
        for (qsizetype i = 0; i < incoming.size(); ++i) {
            const ConversationSummary &now = incoming.at(i);
            const ConversationSummary &before = memo_.incoming.at(i);
            if (now == before)
                continue;
            // A row of another conversation in this place, or too many changes: merge in full.
            if (changed.size() == kFewChanges || !(diffRowKey(now) == diffRowKey(before)))
                return std::nullopt;
            changed.append(i);
        }
    }

    ConversationTableDiff diff;
    diff.changed = true;
    diff.role = role;
    diff.rowList = &rows;
    for (const qsizetype i : changed) {
        const ConversationRow &current = memo_.merged.at(i);
        ConversationRow merged = mergedRow(current, incoming.at(i), flags);
        if (merged == current)
            continue;
        const qsizetype at = rows.indexOf(current);
        if (at < 0) {
            memo_.valid = false;
            return std::nullopt;
        }
        rows[at] = merged;
        memo_.merged[i] = std::move(merged);
        ++diff.updated;
    }
    memo_.incoming = incoming;
    if (diff.updated > 0) {
        ConversationRows sorted = sortConversationRows(rows);
        diff.reordered = sorted.constData() != rows.constData();
        rows = std::move(sorted);
    }
    return diff;
}

ConversationTableDiff ConversationTableMerge::patch(ConversationRows &rows, const ConversationIngestFlags &flags,
                                                    QList<ConversationSummary> incoming, ConversationTableRole role,
                                                    ConversationRows *mergedOut) const
{
    // Each key indexes its last incoming row; `taken` marks the keys already in the table,
    // by that row's position.
    std::vector<DiffRowKey> incomingKeys;
    incomingKeys.reserve(size_t(incoming.size()));
    QHash<DiffRowKey, qsizetype> index;
    index.reserve(incoming.size());
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        incomingKeys.push_back(diffRowKey(incoming.at(i)));
        index.insert(incomingKeys.back(), i);
    }
    std::vector<char> taken(size_t(incoming.size()), 0);
    // A shot naming one conversation twice cannot be patched by position later.
    if (mergedOut)
        mergedOut->resize(index.size() == incoming.size() ? incoming.size() : 0);
    if (mergedOut && mergedOut->isEmpty())
        mergedOut = nullptr;
    // A shot the caller still shares is read, never moved from.
    const bool movable = incoming.isDetached();

    ConversationTableDiff diff;
    diff.changed = true;
    diff.role = role;
    ConversationRows next;
    next.reserve(std::max(rows.size(), incoming.size()));
    for (const ConversationRow &current : std::as_const(rows)) {
        const auto found = index.constFind(diffRowKey(*current));
        if (found == index.cend()) {
            if (flags.keep && flags.keep(*current))
                next.append(current);
            else
                ++diff.removed;
            continue;
        }
        const qsizetype at = *found;
        ConversationSummary row = movable && !taken[size_t(at)] ? std::move(incoming[at]) : incoming.at(at);
        taken[size_t(at)] = 1;
        ConversationRow merged = mergedRow(current, std::move(row), flags);
        if (merged != current)
            ++diff.updated;
        if (mergedOut)
            (*mergedOut)[at] = merged;
        next.append(std::move(merged));
    }
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        char &keyTaken = taken[size_t(index.value(incomingKeys[size_t(i)]))];
        if (keyTaken)
            continue;
        keyTaken = 1;
        next.append(shareConversationRow(addedRow(incoming.at(i), flags)));
        if (mergedOut)
            (*mergedOut)[index.value(incomingKeys[size_t(i)])] = next.last();
        ++diff.added;
    }

    ConversationRows sorted = sortConversationRows(next);
    for (qsizetype i = 0; i < sorted.size() && !diff.reordered; ++i)
        diff.reordered = sorted.at(i)->id != next.at(i)->id;
    rows = std::move(sorted);
    diff.rowList = &rows;
    return diff;
}

ConversationRow ConversationTableMerge::mergedRow(const ConversationRow &current, ConversationSummary incoming,
                                                  const ConversationIngestFlags &flags) const
{
    const qint64 id = diffMergedId(*current, incoming);
    ConversationSummary result;
    if (diffServerOlder(*current, incoming)) {
        // The other source had not seen the latest message yet: what is shown stands.
        ConversationSummary kept = *current;
        kept.id = id;
        const std::optional<Instant> sortAt = pinnedConversationSortAt(kept, incoming);
        kept = diffWithSortAt(std::move(kept), sortAt);
        presentConversationNameInPlace(kept, kept, book_);
        result = std::move(kept);
    } else {
        const bool newer = diffServerNewer(*current, incoming);
        ConversationSummary row = std::move(incoming);
        row.id = id;
        if (!newer) {
            // Not newer than what is shown: a clear, a pin or a mute made here stays.
            if (current->unread == 0 && row.unread != 0)
                row.unread = 0;
            if (current->stickTop && !row.stickTop)
                row.stickTop = true;
            if (current->muted && !row.muted)
                row.muted = true;
        }
        diffApplyOverrides(row, flags, current.get());
        presentConversationNameInPlace(*current, row, book_);
        const std::optional<Instant> sortAt = pinnedConversationSortAt(*current, row);
        result = diffWithSortAt(std::move(row), sortAt);
    }
    if (diffSameRow(*current, result))
        return current;
    return shareConversationRow(std::move(result));
}

ConversationSummary ConversationTableMerge::addedRow(const ConversationSummary &incoming,
                                                     const ConversationIngestFlags &flags) const
{
    ConversationSummary row = incoming;
    presentConversationNameInPlace(incoming, row, book_);
    diffApplyOverrides(row, flags, nullptr);
    return row;
}

} // namespace orvane
