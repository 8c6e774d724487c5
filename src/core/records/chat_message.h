#pragma once

#include "core/records/chat_card.h"
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/records/chat_mention.h"
#include "core/records/chat_quote.h"
#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One message as every screen sees it.
struct ChatMessage
{
    // The server's message id (0 when it gave none), a stable positive id for IM messages,
    // or -1 for a local copy that has no id of its own yet.
    qint64 id = 0;
    QString senderAccid;
    QString receiverAccid; // the receiver, or the target of the conversation
    QString clientMsgId;
    std::optional<QString> serverMsgId; // the IM service's id
    std::optional<QString> senderNickname;
    QString body; // media, location and card messages carry a one-line placeholder
    Instant sentAt = 0;
    QString status = QStringLiteral("sent"); // "pending", "sent", "failed", "recalled" or the server's
    QString kind = QStringLiteral("text");
    std::optional<ChatMedia> media;
    std::optional<ChatLocation> location;
    std::optional<ChatCard> card;
    std::optional<double> uploadProgress; // 0.0 to 1.0 while a media message uploads
    bool videoProcessing = false;
    bool videoUntranscoded = false;
    std::optional<QByteArray> localPreview; // the picked image of an image sent from here
    bool recalled = false;
    std::optional<QString> recalledBy;
    bool coreBacked = false; // belongs to the product server's conversation
    bool readAvailable = false;
    int readCount = 0;
    int readTotal = 0;
    bool allRead = false;
    std::optional<ChatQuote> quote;
    QList<ChatMention> mentions;

    bool isImage() const { return kind == QLatin1String("image"); }
    bool isAudio() const { return kind == QLatin1String("audio"); }
    bool isVideo() const { return kind == QLatin1String("video"); }
    bool isCard() const { return kind == QLatin1String("card"); }
    bool isLocation() const { return kind == QLatin1String("location"); }
    bool isFile() const { return kind == QLatin1String("file"); }

    // The fields a copy may replace; everything else is always copied.
    struct Changes
    {
        std::optional<bool> allRead;
        std::optional<QString> body;
        bool clearProgress = false; // drops uploadProgress, whatever uploadProgress says
        std::optional<bool> coreBacked;
        std::optional<qint64> id;
        std::optional<QByteArray> localPreview;
        std::optional<ChatLocation> location;
        std::optional<ChatMedia> media;
        std::optional<QList<ChatMention>> mentions;
        std::optional<bool> readAvailable;
        std::optional<int> readCount;
        std::optional<int> readTotal;
        std::optional<bool> recalled;
        std::optional<QString> serverMsgId;
        std::optional<QString> status;
        std::optional<double> uploadProgress;
        std::optional<bool> videoUntranscoded;
    };
    ChatMessage copyWith(const Changes &changes) const;

    bool operator==(const ChatMessage &) const = default;
};

// A message object of the product server. A text key holding another JSON type, a number
// key holding a non-number, or a malformed media object fails with JsonParseError. A
// message without a usable "sent_at" is dated now by the clock.
ChatMessage parseChatMessage(const Json &map, const std::optional<QString> &fallbackBody = std::nullopt,
                             const std::optional<QString> &fallbackClientMsgId = std::nullopt,
                             const Clock &clock = systemClock());

} // namespace orvane
