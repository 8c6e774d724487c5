/*
 * Builds, checks and converts the text forms of hidden conversation keys and of the storage mode.
 * One pattern decides what a valid key is, and the building, sorting and decoding functions all go
 * through it, so invalid entries are dropped rather than reported. The functions keep no state
 * besides that pattern, compiled once on first use.
 */
#include "im/hidden/hidden_keys.h"

#include "core/records/conversation_summary.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvane {
namespace {

const QRegularExpression &hiddenKeyPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(p2p|team):[A-Za-z0-9_.:@-]{1,128}$"));
    return pattern;
}

} // namespace

HiddenStorageMode decodeHiddenMode(const std::optional<QString> &text)
{
    // The match is exact and case-sensitive: "Cloud" gives `device`.
    return text && *text == QLatin1String("cloud") ? HiddenStorageMode::cloud : HiddenStorageMode::device;
}

QString encodeHiddenMode(HiddenStorageMode mode)
{
    return mode == HiddenStorageMode::cloud ? QStringLiteral("cloud") : QStringLiteral("device");
}

bool isHiddenConversationKey(const QString &text)
{
    return hiddenKeyPattern().match(text.trimmed()).hasMatch();
}

std::optional<QString> hiddenConversationKeyForPeer(const QString &id, bool isTeam)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString key = (isTeam ? QStringLiteral("team:") : QStringLiteral("p2p:")) + trimmed;
    if (!isHiddenConversationKey(key))
        return std::nullopt;
    return key;
}

std::optional<QString> hiddenConversationKeyOf(const ConversationSummary &row)
{
    // A team row without a team id becomes an empty id and so has no key.
    if (row.peer.isTeam())
        return hiddenConversationKeyForPeer(row.peer.teamId.value_or(QString()), true);
    return hiddenConversationKeyForPeer(row.peer.accid, false);
}

QStringList sortedHiddenKeys(const QSet<QString> &keys)
{
    QStringList sorted;
    sorted.reserve(keys.size());
    for (const QString &key : keys)
        if (isHiddenConversationKey(key))
            sorted.append(key);
    // QSet has no fixed order; sorting gives equal sets the same text.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The pattern admits no comma inside a key, so decodeHiddenKeys() can split the text without
// ambiguity.
QString encodeHiddenKeys(const QSet<QString> &keys) { return sortedHiddenKeys(keys).join(QLatin1Char(',')); }

QSet<QString> decodeHiddenKeys(const std::optional<QString> &text)
{
    QSet<QString> keys;
    if (!text || text->trimmed().isEmpty())
        return keys;
    // " p2p:a ,x,p2p:a" gives just {"p2p:a"}: blanks are trimmed, "x" fails the pattern and the
    // set absorbs the duplicate.
    for (const QString &piece : text->split(QLatin1Char(','))) {
        const QString key = piece.trimmed();
        if (isHiddenConversationKey(key))
            keys.insert(key);
    }
    return keys;
}

} // namespace orvane
