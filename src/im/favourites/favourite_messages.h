#pragma once

#include "core/records/chat_message.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;

// Which of the two places accepted a favourited message.
struct FavoriteOutcome
{
    bool sdkSaved = false;  // the IM service's collection of the account
    bool coreSaved = false; // the product server's favourites

    bool operator==(const FavoriteOutcome &) const = default;
};

// What a message becomes on the product server.
struct FavoriteCorePayload
{
    QString favType;
    QString source; // "group" or "chat"
    std::optional<QString> content;
    std::optional<QString> url;

    bool operator==(const FavoriteCorePayload &) const = default;
};

// The body kept with a favourite: its first 4000 characters.
inline constexpr qsizetype kFavoriteBodyLimit = 4000;

// The IM collection's item type of a message kind.
int collectionTypeOf(const QString &kind);
// An image or file whose media the server can reach is kept as such; anything else as text.
FavoriteCorePayload favoriteCorePayload(const ChatMessage &message, const QString &source);
// The key both places know the favourite by: the client id, else the IM server id, else
// "m" and the product-server id.
QString favoriteUniqueKey(const ChatMessage &message);
// The collection item's JSON text.
QString favoriteCollectionData(const ChatMessage &message, bool placeholder);
// The text the chat page shows for an outcome; `placeholder` is messageIsPlaceholder of the
// favourited message.
QString favoriteSnack(FavoriteOutcome outcome, bool placeholder);

// Saves a message in the IM collection and on the product server, each independently;
// never fails: each side's failure is logged under "收藏" and shows in the outcome.
// `source` is "group" for a team conversation, `sourceName` the conversation's title
// (remembered for the new favourite when not blank), `messageAt` the message's send time.
// `sdk` is never null and outlives the call.
QCoro::Task<FavoriteOutcome> favoriteMessage(NimSdk *sdk, QString token, std::shared_ptr<CoreClient> client,
                                             ChatMessage message, std::optional<Instant> messageAt, QString source,
                                             QString sourceName);

} // namespace orvane
