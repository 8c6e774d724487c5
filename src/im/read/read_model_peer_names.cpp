#include "im/read/read_model_peer_names.h"

#include "core/conversation_summary.h"
#include "core/person_names.h"

#include <QHash>
#include <functional>

namespace orvane {

QString readModelConversationKey(const ConversationSummary &row)
{
    if (row.nimConversationId)
        return *row.nimConversationId;
    return QStringLiteral("core:") + QString::number(row.id);
}

namespace {

// nameIsAccid for trimmed texts, with the cheap tests first: a name can only repeat the id
// when the two are as long and equal ignoring case, so most names never reach the pattern.
bool trimmedNameRepeatsAccid(const QString &name, const QString &accid)
{
    return name.size() == accid.size() && name.compare(accid, Qt::CaseInsensitive) == 0 && nameIsAccid(name, accid);
}

// The trimmed account id of a one-to-one row, compared and hashed ignoring case without
// making a lower-cased copy (the merge looks up every row of two long lists).
struct PeerNameKey
{
    QString accid; // empty for a team or a blank id

    bool operator==(const PeerNameKey &other) const
    {
        return accid.compare(other.accid, Qt::CaseInsensitive) == 0;
    }
};

size_t qHash(const PeerNameKey &key, size_t seed = 0)
{
    size_t h = seed;
    for (const QChar c : key.accid) {
        const char16_t u = c.unicode();
        const char16_t folded = u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toCaseFolded().unicode();
        h = h * 31 + folded;
    }
    return h;
}

PeerNameKey peerNameKey(const ConversationSummary &row)
{
    return {row.peer.isTeam() ? QString() : row.peer.accid.trimmed()};
}

// The usable server name of each one-to-one peer (the first one wins).
QHash<PeerNameKey, QString> corePeerNames(qsizetype count, const std::function<const ConversationSummary &(qsizetype)> &rowAt)
{
    QHash<PeerNameKey, QString> names;
    names.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const ConversationSummary &row = rowAt(i);
        const PeerNameKey key = peerNameKey(row);
        if (key.accid.isEmpty() || names.contains(key))
            continue;
        if (const std::optional<QString> name = usableP2pName(row))
            names.insert(key, *name);
    }
    return names;
}

// The server's name for a row whose own is missing; none otherwise.
std::optional<QString> missingNameFrom(const QHash<PeerNameKey, QString> &names, const ConversationSummary &row)
{
    if (!conversationPeerNameMissing(row))
        return std::nullopt;
    const PeerNameKey key = peerNameKey(row);
    const auto name = key.accid.isEmpty() ? names.cend() : names.constFind(key);
    if (name == names.cend())
        return std::nullopt;
    return *name;
}

} // namespace

bool conversationPeerNameMissing(const ConversationSummary &row)
{
    if (row.peer.isTeam())
        return false;
    const QString nickname = row.peer.nickname.value_or(QString()).trimmed();
    if (nickname.isEmpty())
        return true;
    return trimmedNameRepeatsAccid(nickname, row.peer.accid.trimmed());
}

std::optional<QString> p2pNameKey(const ConversationSummary &row)
{
    if (row.peer.isTeam())
        return std::nullopt;
    const QString accid = row.peer.accid.trimmed();
    if (accid.isEmpty())
        return std::nullopt;
    return QStringLiteral("p2p:") + accid.toLower();
}

std::optional<QString> usableP2pName(const ConversationSummary &row)
{
    const QString nickname = row.peer.nickname.value_or(QString()).trimmed();
    if (nickname.isEmpty() || trimmedNameRepeatsAccid(nickname, row.peer.accid.trimmed()))
        return std::nullopt;
    return nickname;
}

QList<ConversationSummary> fillPeerNamesFromCore(const QList<ConversationSummary> &coreRows,
                                                 const QList<ConversationSummary> &rows)
{
    const QHash<PeerNameKey, QString> names = corePeerNames(
        coreRows.size(), [&coreRows](qsizetype i) -> const ConversationSummary & { return coreRows.at(i); });
    if (names.isEmpty())
        return rows;

    QList<ConversationSummary> filled;
    bool changed = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ConversationSummary &row = rows[i];
        const std::optional<QString> name = missingNameFrom(names, row);
        if (!name) {
            if (changed)
                filled.append(row);
            continue;
        }
        if (!changed) {
            // Copies are made only from the first replaced row on.
            filled.reserve(rows.size());
            filled.append(rows.first(i));
            changed = true;
        }
        ConversationSummary named = row;
        named.peer.nickname = *name;
        filled.append(named);
    }
    return changed ? filled : rows;
}

ConversationRows fillPeerNamesFromCoreRows(const ConversationRows &coreRows, const ConversationRows &rows)
{
    const QHash<PeerNameKey, QString> names = corePeerNames(
        coreRows.size(), [&coreRows](qsizetype i) -> const ConversationSummary & { return *coreRows.at(i); });
    if (names.isEmpty())
        return rows;
    ConversationRows filled = rows;
    bool changed = false;
    for (ConversationRow &row : filled) {
        const std::optional<QString> name = missingNameFrom(names, *row);
        if (!name)
            continue;
        ConversationSummary named = *row;
        named.peer.nickname = *name;
        row = shareConversationRow(std::move(named));
        changed = true;
    }
    return changed ? filled : rows;
}

} // namespace orvane
