/*
 * Converts a team exit ledger to and from the text that is stored for an account, and trims its
 * history. Encoding and decoding mirror each other: both bring ids to canonical form and drop
 * those that have none, both leave Left entries out of the history, and both pass names through
 * cleanName, which removes the characters the format uses as separators. Times are microseconds in
 * memory and whole milliseconds in the text.
 */
#include "im/teams/team_exit_ledger.h"

#include "core/transport/errors.h"
#include "im/read/nim_conversation_mapping.h"
#include "platform/store_key.h"

#include <QStringList>
#include <algorithm>

namespace orvane {
namespace {

// Times within this bound can be multiplied by 1000 in decodeTeamExitLedger without overflowing 64
// bits.
constexpr qint64 kLedgerMaxMillis = 8'640'000'000'000'000LL;

// Rounds down for negative times too, where plain division would round toward zero: -1 gives -1,
// -1001 gives -2 and 1999 gives 1.
qint64 ledgerFloorMillis(Instant micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QString ledgerCanonical(const QString &id) { return canonicalTeamId(id).value_or(QString()); }

QStringList ledgerSorted(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

namespace team_exit {

QString cleanName(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return QStringLiteral("群聊");
    // Cut after trimming, so leading blanks do not use up the limit.
    return cleaned.left(64);
}

QString historyName(const QString &name, const QString &teamId)
{
    const QString id = teamId.trimmed();
    if (!id.isEmpty() && name.trimmed() == id)
        return QStringLiteral("群聊");
    return cleanName(name);
}

} // namespace team_exit

QString teamExitStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("team_exit"), accountId);
}

QString encodeTeamExitLedger(const TeamExitLedger &ledger)
{
    const QChar tab = QLatin1Char('\t');
    QStringList lines;
    // A QSet has no fixed order; sorting makes the same set give the same lines.
    for (const QString &id : ledgerSorted(QStringList(ledger.retired.cbegin(), ledger.retired.cend()))) {
        if (const QString canonical = ledgerCanonical(id); !canonical.isEmpty())
            lines.append(QStringLiteral("R") + tab + canonical);
    }
    for (const QString &id : ledgerSorted(ledger.pendingNames.keys())) {
        if (const QString canonical = ledgerCanonical(id); !canonical.isEmpty())
            lines.append(QStringLiteral("W") + tab + canonical + tab + team_exit::cleanName(ledger.pendingNames.value(id)));
    }
    if (ledger.seenMark)
        lines.append(QStringLiteral("S") + tab + QString::number(*ledger.seenMark));
    QList<TeamHistoryEntry> history = ledger.history;
    // Entries of equal time are ordered by team id and then by kind, rather than by when they were
    // added.
    std::stable_sort(history.begin(), history.end(), [](const TeamHistoryEntry &a, const TeamHistoryEntry &b) {
        if (a.time != b.time)
            return a.time < b.time;
        if (a.teamId != b.teamId)
            return a.teamId < b.teamId;
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    for (const TeamHistoryEntry &entry : history) {
        const QString canonical = ledgerCanonical(entry.teamId);
        if (entry.kind == TeamExitKind::Left || canonical.isEmpty())
            continue;
        lines.append(QStringList{QStringLiteral("H"), teamExitKindName(entry.kind), canonical,
                                 QString::number(ledgerFloorMillis(entry.time)), team_exit::cleanName(entry.name)}
                         .join(tab));
    }
    return lines.join(QLatin1Char('\n'));
}

TeamExitLedger decodeTeamExitLedger(const std::optional<QString> &text)
{
    TeamExitLedger ledger;
    if (!text || text->trimmed().isEmpty())
        return ledger;
    const QChar tab = QLatin1Char('\t');
    for (const QString &line : text->split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(tab);
        const QString &tag = fields[0];
        if (tag == QLatin1String("R") && fields.size() >= 2) {
            if (const QString id = ledgerCanonical(fields[1]); !id.isEmpty())
                ledger.retired.insert(id);
        } else if (tag == QLatin1String("W") && fields.size() >= 2) {
            const QString id = ledgerCanonical(fields[1]);
            // A W line without a name field still counts. With more tabs than expected the rest is
            // joined again, and cleanName turns those tabs into blanks.
            if (!id.isEmpty())
                ledger.pendingNames.insert(id, fields.size() == 2 ? QStringLiteral("群聊")
                                                                  : team_exit::cleanName(fields.mid(2).join(tab)));
        } else if (tag == QLatin1String("S") && fields.size() >= 2) {
            bool ok = false;
            const qint64 mark = fields[1].trimmed().toLongLong(&ok);
            // The last S line decides: an unreadable one clears a mark read before it.
            ledger.seenMark = ok ? std::optional<qint64>(mark) : std::nullopt;
        } else if (tag == QLatin1String("H") && fields.size() >= 5) {
            const auto kind = teamExitKindFromName(fields[1]);
            const QString id = ledgerCanonical(fields[2]);
            bool ok = false;
            const qint64 millis = fields[3].trimmed().toLongLong(&ok);
            if (!kind || *kind == TeamExitKind::Left || id.isEmpty() || !ok)
                continue;
            // Unlike the bad lines skipped above, this one gives up the whole text; TeamExitLog
            // then leaves the stored text untouched, because it saves nothing until a read
            // succeeds.
            if (millis > kLedgerMaxMillis || millis < -kLedgerMaxMillis)
                throw FormatException(QStringLiteral("team history time out of range: ") + fields[3]);
            ledger.history.append(TeamHistoryEntry{id, *kind, team_exit::cleanName(fields.mid(4).join(tab)), millis * 1000});
        }
    }
    return ledger;
}

QList<TeamHistoryEntry> capTeamHistory(const QList<TeamHistoryEntry> &entries)
{
    // A short list comes back in its own order, so callers that need newest first must sort for
    // themselves. The sort below is stable: among equal times at the cut, entries earlier in the
    // list stay.
    if (entries.size() <= kTeamHistoryCap)
        return entries;
    QList<TeamHistoryEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TeamHistoryEntry &a, const TeamHistoryEntry &b) { return a.time > b.time; });
    return sorted.mid(0, kTeamHistoryCap);
}

} // namespace orvane
