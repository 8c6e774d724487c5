#include "im/read/unread_hold.h"

#include "core/base/instant_millis.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {

const QString kHoldIdPrefix = QStringLiteral("id:");
const QString kHoldNimPrefix = QStringLiteral("nim:");
const QString kHoldPeerPrefix = QStringLiteral("peer:");

bool holdTextHasLineBreakOrTab(const QString &text)
{
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n'));
}

std::optional<qint64> holdDecimal(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool holdTextHasSpace(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QString holdIdKey(qint64 id) { return kHoldIdPrefix + QString::number(id); }

QString trimmedHoldNimId(const ConversationSummary &row) { return row.nimConversationId.value_or(QString()).trimmed(); }

// Rounded down, also before the epoch.
qint64 holdMillis(Instant micros) { return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000); }

} // namespace

bool isValidUnreadHoldKey(const QString &key)
{
    if (holdTextHasLineBreakOrTab(key))
        return false;
    if (key.startsWith(kHoldIdPrefix)) {
        const auto id = holdDecimal(key.mid(kHoldIdPrefix.size()));
        return id && *id != 0;
    }
    if (key.startsWith(kHoldNimPrefix)) {
        const QString nim = key.mid(kHoldNimPrefix.size());
        return !nim.isEmpty() && !holdTextHasSpace(nim);
    }
    for (const QLatin1String kind : {QLatin1String("peer:p2p:"), QLatin1String("peer:team:")}) {
        if (key.startsWith(kind))
            return key.size() > kind.size();
    }
    return false;
}

std::optional<QString> unreadHoldPeerKey(const ConversationSummary &row)
{
    const bool team = row.peer.isTeam();
    const QString id = team ? row.peer.teamId.value_or(QString()).trimmed() : row.peer.accid.trimmed().toLower();
    if (id.isEmpty() || holdTextHasLineBreakOrTab(id))
        return std::nullopt;
    return (team ? QStringLiteral("team:") : QStringLiteral("p2p:")) + id;
}

std::optional<QString> webUnreadPeerKey(const ConversationSummary &row)
{
    const bool team = row.peer.isTeam();
    const QString id = team ? row.peer.teamId.value_or(QString()).trimmed() : row.peer.accid.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return (team ? QStringLiteral("team:") : QStringLiteral("p2p:")) + id;
}

void rememberUnreadClear(UnreadHoldMap &holds, qint64 coreConversationId, const std::optional<Instant> &clearedAt,
                         const std::optional<QString> &nimConversationId, const std::optional<QString> &peerKey)
{
    const auto put = [&](const QString &key) {
        if (!isValidUnreadHoldKey(key))
            return;
        const auto held = holds.constFind(key);
        if (held != holds.cend() && held->clearedAt && !(clearedAt && *clearedAt > *held->clearedAt))
            return;
        holds.insert(key, UnreadHold{clearedAt});
    };
    if (coreConversationId != 0)
        put(holdIdKey(coreConversationId));
    if (const QString nim = nimConversationId.value_or(QString()).trimmed(); !nim.isEmpty())
        put(kHoldNimPrefix + nim);
    if (const QString peer = peerKey.value_or(QString()).trimmed(); !peer.isEmpty())
        put(kHoldPeerPrefix + peer);
}

bool sameConversationRow(const ConversationSummary &row, qint64 coreConversationId,
                         const std::optional<QString> &nimConversationId)
{
    if (coreConversationId != 0 && coreConversationId == row.id)
        return true;
    const QString nim = nimConversationId.value_or(QString()).trimmed();
    return !nim.isEmpty() && nim == trimmedHoldNimId(row);
}

QList<ConversationSummary> clearUnreadWhere(const QList<ConversationSummary> &rows, qint64 coreConversationId,
                                            const std::optional<QString> &nimConversationId)
{
    QList<ConversationSummary> cleared;
    cleared.reserve(rows.size());
    for (const ConversationSummary &row : rows) {
        if (sameConversationRow(row, coreConversationId, nimConversationId)) {
            ConversationSummary::Changes changes;
            changes.unread = 0;
            cleared.append(row.copyWith(changes));
        } else {
            cleared.append(row);
        }
    }
    return cleared;
}

ConversationSummary applyUnreadHold(const ConversationSummary &row, UnreadHoldMap &holds)
{
    std::optional<UnreadHold> hold;
    if (const auto it = holds.constFind(holdIdKey(row.id)); it != holds.cend())
        hold = *it;
    if (const QString nim = trimmedHoldNimId(row); !hold && !nim.isEmpty()) {
        if (const auto it = holds.constFind(kHoldNimPrefix + nim); it != holds.cend())
            hold = *it;
    }
    if (const auto peer = unreadHoldPeerKey(row); !hold && peer) {
        if (const auto it = holds.constFind(kHoldPeerPrefix + *peer); it != holds.cend())
            hold = *it;
    }
    if (!hold)
        return row;
    if (hold->clearedAt && row.lastAt && *row.lastAt > *hold->clearedAt) {
        // A newer message arrived since the clear: its count is real.
        dropUnreadHold(row, holds);
        return row;
    }
    if (row.unread == 0)
        return row;
    ConversationSummary::Changes changes;
    changes.unread = 0;
    return row.copyWith(changes);
}

void dropUnreadHold(const ConversationSummary &row, UnreadHoldMap &holds)
{
    holds.remove(holdIdKey(row.id));
    if (const QString nim = trimmedHoldNimId(row); !nim.isEmpty())
        holds.remove(kHoldNimPrefix + nim);
    if (const auto peer = unreadHoldPeerKey(row))
        holds.remove(kHoldPeerPrefix + *peer);
}

UnreadHoldIndex::UnreadHoldIndex(const UnreadHoldMap &holds)
{
    for (auto it = holds.cbegin(); it != holds.cend(); ++it) {
        const QString &key = it.key();
        if (key.startsWith(kHoldIdPrefix)) {
            if (const auto id = holdDecimal(key.mid(kHoldIdPrefix.size())))
                ids_.insert(*id);
        } else if (key.startsWith(kHoldNimPrefix)) {
            nims_.insert(key.mid(kHoldNimPrefix.size()));
        } else if (key.startsWith(kHoldPeerPrefix + QStringLiteral("p2p:"))) {
            people_.insert(key.mid(kHoldPeerPrefix.size() + 4));
        } else if (key.startsWith(kHoldPeerPrefix + QStringLiteral("team:"))) {
            teams_.insert(key.mid(kHoldPeerPrefix.size() + 5));
        }
    }
}

bool UnreadHoldIndex::mayHold(const ConversationSummary &row) const
{
    if (ids_.contains(row.id))
        return true;
    if (!nims_.isEmpty() && row.nimConversationId && nims_.contains(row.nimConversationId->trimmed()))
        return true;
    if (row.peer.isTeam())
        return !teams_.isEmpty() && row.peer.teamId && teams_.contains(row.peer.teamId->trimmed());
    return !people_.isEmpty() && people_.contains(row.peer.accid.trimmed().toLower());
}

QString encodeUnreadHolds(const UnreadHoldMap &holds)
{
    QStringList lines;
    for (auto it = holds.cbegin(); it != holds.cend(); ++it) {
        if (!isValidUnreadHoldKey(it.key()))
            continue;
        const QString millis = it->clearedAt ? QString::number(holdMillis(*it->clearedAt)) : QString();
        lines.append(it.key() + QLatin1Char('\t') + millis);
    }
    return lines.join(QLatin1Char('\n'));
}

UnreadHoldMap decodeUnreadHolds(const std::optional<QString> &text)
{
    UnreadHoldMap holds;
    if (!text || text->trimmed().isEmpty())
        return holds;
    const QStringList lines = text->split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        const QString key = line.left(tab).trimmed();
        if (!isValidUnreadHoldKey(key))
            continue;
        const QString value = line.mid(tab + 1).trimmed();
        if (value.isEmpty()) {
            holds.insert(key, UnreadHold{});
            continue;
        }
        const auto millis = holdDecimal(value);
        const std::optional<Instant> at = millis ? instantFromMillis(*millis) : std::nullopt;
        if (!at)
            continue;
        holds.insert(key, UnreadHold{*at});
    }
    return holds;
}

} // namespace orvane
