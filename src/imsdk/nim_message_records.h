#pragma once

#include "imsdk/nim_message.h"

#include <QString>
#include <optional>

namespace orvane {

enum class NimQueryDirection { Descending, Ascending };

// A history query: messages of one conversation between the two times (0 = open end),
// at most `limit`, newest first when descending; from the local database only when asked.
struct NimMessageListOption
{
    QString conversationId;
    qint64 beginTime = 0; // inclusive, milliseconds
    qint64 endTime = 0;   // inclusive, milliseconds
    int limit = 100;
    NimQueryDirection direction = NimQueryDirection::Descending;
    bool onlyLocal = false;
};

struct NimSendMessageResult
{
    NimMessage message;
};

struct NimMessageRevokeNotification
{
    NimMessageRefer messageRefer;
    QString revokeAccountId;
    std::optional<QString> postscript;

    bool operator==(const NimMessageRevokeNotification &) const = default;
};

struct NimModifyMessageParams
{
    std::optional<QString> text;
    std::optional<QString> serverExtension;
    bool clientAntispamEnabled = false;
};

// The modify answer's data: its own error code (200 when the service took the change).
struct NimModifyMessageResult
{
    int errorCode = 200;
    std::optional<NimMessage> message;
};

struct NimMessageDeletedNotification
{
    NimMessageRefer messageRefer;
    qint64 deleteTime = 0;
};

enum class NimClearHistoryMode { All, LocalOnly };

struct NimClearHistoryOption
{
    QString conversationId;
    bool deleteRoam = false;  // also clear the service's roaming copy for this account
    bool onlineSync = false;  // tell the account's other online clients
    NimClearHistoryMode clearMode = NimClearHistoryMode::All;
};

struct NimClearHistoryNotification
{
    QString conversationId;
    qint64 deleteTime = 0;
};

struct NimVoiceToTextParams
{
    std::optional<QString> voicePath;
    std::optional<QString> voiceUrl;
    QString mimeType;
    QString sampleRate;
    qint64 duration = 0; // milliseconds
    std::optional<QString> sceneName;
};

struct NimAddCollectionParams
{
    int collectionType = 0;
    QString collectionData;
    std::optional<QString> uniqueId;
    std::optional<QString> serverExtension;
};

// One item of the account's collection.
struct NimCollection
{
    QString collectionId;
    int collectionType = 0;
    QString collectionData;
    std::optional<QString> uniqueId;
    std::optional<QString> serverExtension;
    qint64 createTime = 0;
    qint64 updateTime = 0;

    bool operator==(const NimCollection &) const = default;
};

} // namespace orvane
