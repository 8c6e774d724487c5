#pragma once

#include "core/records/chat_media.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// What a media send knows beyond its bytes and payload.
struct ChatMediaSendOptions
{
    std::optional<QString> reuseId;
    // Media already uploaded: nothing is uploaded again.
    std::optional<ChatMedia> existingMedia;
    std::optional<QByteArray> localPreview;
    // A file sent from disk; empty otherwise.
    QString sourcePath;
    qint64 byteSize = 0;
    std::optional<int> durationSeconds;
};

// What a chat page keeps of its outgoing media sends: which are running (the cancel token of
// each send), which have left the upload and are being delivered, the bytes and paths that
// make a failed message retryable, and the messages whose original is gone. Lives as long as
// its conversation's lane, for the run; nothing is stored.
class ChatMediaCopies
{
public:
    // Byte lists up to this size are copied; larger ones are shared with the caller.
    static constexpr qsizetype kCopyUpToBytes = 1048576;

    // The send's bubble is staged and its bytes are being prepared (compressed) before the upload.
    void prepare(const QString &clientId) { preparing_.insert(clientId); }
    bool preparing(const QString &clientId) const { return preparing_.contains(clientId); }
    void startUpload(const QString &clientId);
    bool uploading(const QString &clientId) const { return uploading_.contains(clientId); }
    // The id leaves the running set; false when it was not there.
    bool stopUpload(const QString &clientId);
    // The upload is done and delivery begins: a cancel can no longer stop the message.
    void handOver(const QString &clientId) { handedOver_.insert(clientId); }
    bool handedOver(const QString &clientId) const { return handedOver_.contains(clientId); }
    // The send ended, in whatever way.
    void endSend(const QString &clientId);

    void keepBytes(const QString &clientId, const QByteArray &bytes);
    void keepPath(const QString &clientId, const QString &path);
    QByteArray bytesOf(const QString &clientId) const { return bytes_.value(clientId); }
    // A message that arrived whole needs no retry copy; its bytes go.
    void dropBytes(const QString &clientId) { bytes_.remove(clientId); }
    QString pathOf(const QString &clientId) const { return paths_.value(clientId); }
    // The copies follow a message whose client id the IM service replaced.
    void retarget(const QString &oldId, const QString &newId);

    void closeRetry(const QString &clientId) { retryClosed_.insert(clientId); }
    bool retryClosed(const QString &clientId) const { return retryClosed_.contains(clientId); }

private:
    QSet<QString> preparing_;
    QSet<QString> uploading_;
    QSet<QString> handedOver_;
    QHash<QString, QByteArray> bytes_;
    QHash<QString, QString> paths_;
    QSet<QString> retryClosed_;
};

} // namespace orvane
