#include "im/read/read_model_peer_names.h"

#include "core/conversation_summary.h"
#include "core/person_names.h"

#include <QHash>

namespace orvane {

QString readModelConversationKey(const ConversationSummary &row)
{
    if (row.nimConversationId)
        return *row.nimConversationId;
    return QStringLiteral("core:") + QString::number(row.id);
}

bool conversationPeerNameMissing(const ConversationSummary &row)
{
    if (row.peer.isTeam())
        return false;
    const QString nickname = row.peer.nickname.value_or(QString()).trimmed();
    if (nickname.isEmpty())
        return true;
    return nameIsAccid(nickname, row.peer.accid);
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
    if (nickname.isEmpty() || nameIsAccid(nickname, row.peer.accid))
        return std::nullopt;
    return nickname;
}

QList<ConversationSummary> fillPeerNamesFromCore(const QList<ConversationSummary> &coreRows,
                                                 const QList<ConversationSummary> &rows)
{
    QHash<QString, QString> names;
    for (const ConversationSummary &row : coreRows) {
        const std::optional<QString> key = p2pNameKey(row);
        if (!key || names.contains(*key))
            continue;
        if (const std::optional<QString> name = usableP2pName(row))
            names.insert(*key, *name);
    }
    if (names.isEmpty())
        return rows;

    QList<ConversationSummary> filled;
    bool changed = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ConversationSummary &row = rows[i];
        std::optional<QString> key;
        if (conversationPeerNameMissing(row))
            key = p2pNameKey(row);
        const auto name = key ? names.constFind(*key) : names.cend();
        if (name == names.cend()) {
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

} // namespace orvane
