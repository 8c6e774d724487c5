#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

struct ConversationSummary;

// Where the hidden set of an account lives: on this device only, or also on the product
// server, so that every device of the account sees one set.
enum class HiddenStorageMode { device, cloud };

// "cloud" for exactly "cloud"; anything else, an absent text included, is `device`.
HiddenStorageMode decodeHiddenMode(const std::optional<QString> &text);
QString encodeHiddenMode(HiddenStorageMode mode);

// A hidden key is "p2p:" and an account id or "team:" and a team id, the id 1 to 128
// characters of letters, digits and "_.:@-". Keys compare as exact texts.
bool isHiddenConversationKey(const QString &text);
// "team:" or "p2p:" and the trimmed id when that forms a valid key; none otherwise.
std::optional<QString> hiddenConversationKeyForPeer(const QString &id, bool isTeam);
// The key of a conversation row: its team for a team row, its peer account otherwise.
std::optional<QString> hiddenConversationKeyOf(const ConversationSummary &row);

// The valid keys in ascending text order, joined by ","; an empty set is an empty text.
QString encodeHiddenKeys(const QSet<QString> &keys);
// The valid trimmed pieces of a ","-separated text; an absent or blank text is no keys.
QSet<QString> decodeHiddenKeys(const std::optional<QString> &text);
// The valid keys in ascending text order.
QStringList sortedHiddenKeys(const QSet<QString> &keys);

} // namespace orvane
