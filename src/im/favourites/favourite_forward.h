#pragma once

#include "core/records/chat_media.h"
#include "core/records/favourite_records.h"
#include "core/transport/public_download.h"
#include "im/favourites/favourite_forward_media.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CoreClient;
class NimStorageService;

// Media larger than these go out as text; a size equal to the limit passes.
inline constexpr qint64 kForwardImageMaxBytes = 31457280; // 30 MiB
inline constexpr qint64 kForwardFileMaxBytes = 104857600; // 100 MiB

// The message a favourite becomes when it is sent into a conversation.
struct FavoriteForwardDraft
{
    QString kind; // "text", "image" or "file"
    std::optional<QString> text;
    std::optional<ChatMedia> media;
    bool fallback = false;         // a media favourite that goes out as text
    std::optional<QString> reason; // why it fell back

    bool operator==(const FavoriteForwardDraft &) const = default;
};

// Marks a finished send; carries nothing.
struct FavoriteForwardReceipt
{
};

// The core client's completion of a server-relative address.
using FavoriteUrlCompletion = std::function<QString(const QString &path)>;

// The name a re-sent file carries: the favourite's title when it is a plain name (given
// the address's extension when it has none of its own), else the last segment of the url.
QString forwardFileName(const FavoriteItem &favourite, const QString &url);

// Turns a favourite into a message draft. `bytes` are the downloaded media, none when they
// could not be had. Media that cannot be re-sent as such (not allowed, no bytes, too large,
// a bad extension, an image without a readable size) fall back to a text with the title
// and address. Fails with StateError when there is nothing to send.
FavoriteForwardDraft buildFavoriteForward(const FavoriteUrlCompletion &absoluteUrl,
                                          const std::optional<QByteArray> &bytes, const FavoriteItem &favourite,
                                          const ChatMediaUrlCheck &mediaUrlAllowed = {});

struct FavoriteForwardOptions
{
    ChatMediaUrlCheck mediaUrlAllowed; // chatMediaUrlAllowed when empty
    PublicDownloadOptions download;    // the brand's redirect rule when empty
    const Clock *clock = nullptr;      // the system clock when none
    // The signed-in IM SDK's storage: media at an address it handed out are fetched through it
    // and go out under that address. None leaves only the allow rule.
    QPointer<NimStorageService> storage;
};

// Sends a favourite into a product-server conversation (id above 0). The media of an image
// or file favourite are downloaded first when their address is the IM storage's own or is
// allowed. Failures of the draft, of the download and of the send reach the caller; nothing
// is retried.
QCoro::Task<FavoriteForwardReceipt> sendFavoriteForward(QString token, qint64 conversationId,
                                                        std::shared_ptr<CoreClient> client, FavoriteItem favourite,
                                                        FavoriteForwardOptions options = {});

} // namespace orvane
