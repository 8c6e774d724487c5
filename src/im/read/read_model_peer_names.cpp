#include "im/read/read_model_peer_names.h"

#include "core/records/conversation_summary.h"
#include "core/records/person_names.h"

#include <QHash>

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
bool trimmedNameRepeatsAccid(QStringView name, QStringView accid)
{
    return name.size() == accid.size() && name.compare(accid, Qt::CaseInsensitive) == 0
        && nameIsAccid(name.toString(), accid.toString());
}

QStringView trimmedNickname(const ConversationSummary &row)
{
    return row.peer.nickname ? QStringView(*row.peer.nickname).trimmed() : QStringView();
}

char16_t foldedAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// The trimmed account id of a one-to-one row, viewed in place, compared and hashed ignoring
// case. The merge looks up every row of two long lists, so neither a trimmed nor a
// lower-cased copy is made, and the hash is worked out once per row.
struct PeerNameKey
{
    QStringView accid; // empty for a team or a blank id
    size_t hash = 0;

    bool operator==(const PeerNameKey &other) const
    {
        if (hash != other.hash || accid.size() != other.accid.size())
            return false;
        for (qsizetype i = 0; i < accid.size(); ++i) {
            const char16_t a = accid[i].unicode();
            const char16_t b = other.accid[i].unicode();
            if (a >= 0x80 || b >= 0x80)
                return accid.compare(other.accid, Qt::CaseInsensitive) == 0;
            if (foldedAscii(a) != foldedAscii(b))
                return false;
        }
        return true;
    }
};

size_t qHash(const PeerNameKey &key, size_t seed = 0)
{
    return key.hash ^ seed;
}

PeerNameKey peerNameKey(const ConversationSummary &row)
{
    if (row.peer.isTeam())
        return {};
    const QStringView accid = QStringView(row.peer.accid).trimmed();
    size_t h = 0;
    for (const QChar c : accid) {
        const char16_t u = c.unicode();
        h = h * 31 + (u < 0x80 ? foldedAscii(u) : c.toCaseFolded().unicode());
    }
    return {accid, h};
}

std::optional<QStringView> usableP2pNameView(const ConversationSummary &row)
{
    const QStringView nickname = trimmedNickname(row);
    if (nickname.isEmpty() || trimmedNameRepeatsAccid(nickname, QStringView(row.peer.accid).trimmed()))
        return std::nullopt;
    return nickname;
}

// The usable server name of each one-to-one peer (the first one wins). Keys and names view
// the server's rows, which outlive the merge.
using CorePeerNames = QHash<PeerNameKey, QStringView>;

template<typename RowAt>
CorePeerNames corePeerNames(qsizetype count, RowAt rowAt)
{
    CorePeerNames names;
    names.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const ConversationSummary &row = rowAt(i);
        const PeerNameKey key = peerNameKey(row);
        if (key.accid.isEmpty() || names.contains(key))
            continue;
        if (const std::optional<QStringView> name = usableP2pNameView(row))
            names.insert(key, *name);
    }
    return names;
}

// The server's name for a row whose own is missing; none otherwise.
std::optional<QString> missingNameFrom(const CorePeerNames &names, const ConversationSummary &row)
{
    if (!conversationPeerNameMissing(row))
        return std::nullopt;
    const PeerNameKey key = peerNameKey(row);
    const auto name = key.accid.isEmpty() ? names.cend() : names.constFind(key);
    if (name == names.cend())
        return std::nullopt;
    return name->toString();
}

} // namespace

bool conversationPeerNameMissing(const ConversationSummary &row)
{
    if (row.peer.isTeam())
        return false;
    const QStringView nickname = trimmedNickname(row);
    if (nickname.isEmpty())
        return true;
    return trimmedNameRepeatsAccid(nickname, QStringView(row.peer.accid).trimmed());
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
    if (const std::optional<QStringView> name = usableP2pNameView(row))
        return name->toString();
    return std::nullopt;
}

QList<ConversationSummary> fillPeerNamesFromCore(const QList<ConversationSummary> &coreRows,
                                                 const QList<ConversationSummary> &rows)
{
    const CorePeerNames names =
        corePeerNames(coreRows.size(), [&coreRows](qsizetype i) -> const ConversationSummary & { return coreRows.at(i); });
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
    const CorePeerNames names =
        corePeerNames(coreRows.size(), [&coreRows](qsizetype i) -> const ConversationSummary & { return *coreRows.at(i); });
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
