/*
 * Saves one message in two places, one after the other: the IM collection first, then the product
 * server. Each attempt catches and logs its own failure, so a failed first save does not stop the
 * second. The outcome carries one flag for each.
 */
#include "im/favourites/favourite_messages.h"

#include "core/api/core_client.h"
#include "core/base/text_cut.h"
#include "im/favourites/favourite_source_hints.h"
#include "im/send/message_ops_rules.h"
#include "im/session/nim_session_log.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

#include <exception>

namespace orvane {
namespace {

const QString kFavouriteLogStep = QStringLiteral("收藏");

// Turns an exception into false here, because the caller awaits this outside its own try block;
// one let through would skip the product server.
QCoro::Task<bool> favouriteIntoCollection(NimSdk *sdk, NimAddCollectionParams params)
{
    try {
        const NimResult<NimCollection> answer = co_await sdk->messageService().addCollection(std::move(params));
        // An answer that is ok but has no data counts as a failure and is logged.
        if (answer.ok() && answer.data)
            co_return true;
        logNimFailure(kFavouriteLogStep, answer.code, answer.desc);
    } catch (...) {
        logNimFailure(kFavouriteLogStep, std::nullopt, std::nullopt, std::current_exception());
    }
    co_return false;
}

} // namespace

// Strings, message and client are taken by value, so the coroutine keeps its own copies across the
// awaits.
QCoro::Task<FavoriteOutcome> favoriteMessage(NimSdk *sdk, QString token, std::shared_ptr<CoreClient> client,
                                             ChatMessage message, std::optional<Instant> messageAt, QString source,
                                             QString sourceName)
{
    const QString key = favoriteUniqueKey(message);
    const QString body = cutToCodeUnits(message.body, kFavoriteBodyLimit);

    NimAddCollectionParams params;
    params.collectionType = collectionTypeOf(message.kind);
    params.collectionData = favoriteCollectionData(message, messageIsPlaceholder(message));
    params.uniqueId = key;
    FavoriteOutcome outcome;
    outcome.sdkSaved = co_await favouriteIntoCollection(sdk, std::move(params));

    const FavoriteCorePayload payload = favoriteCorePayload(message, source);
    try {
        // The shared key gets a prefix here: "m42" is sent as "msg-m42". The payload's content is
        // the whole trimmed body, while the separate body argument is cut to the limit, or is the
        // kind when empty.
        const FavoriteItem created = co_await client->favoriteCreate(
            token, QStringLiteral("msg-") + key, payload.content, payload.favType, payload.source,
            body.isEmpty() ? message.kind : body, payload.url, std::nullopt);
        // Set before the source is remembered, so a failure there is logged but the save still
        // counts.
        outcome.coreSaved = true;
        rememberFavoriteSource(created.id, messageAt, sourceName);
    } catch (...) {
        logNimFailure(kFavouriteLogStep, std::nullopt, std::nullopt, std::current_exception());
    }
    co_return outcome;
}

} // namespace orvane
