#pragma once

#include "chat/screens/chat_media_copies.h"
#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "im/send/message_merge.h"
#include "media/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CoreClient;
class NimSession;
class NimUploader;
namespace media {
struct AvProbeResult;
class ChatFileCache;
class ChatImageCache;
struct CompressedImage;
} // namespace media

// "c", the UTC time in microseconds and six random digits.
QString newChatClientId();

// What a media send of a conversation goes out with; the page that starts it hands it in.
struct ChatSendContext
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // With the IM conversation id the page has found, when it has.
    ConversationSummary conversation;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    const Clock *clock = nullptr;
    bool desktop = false;
    std::optional<bool> directSend;
    media::ChatImageCache *images = nullptr;
    media::ChatFileCache *files = nullptr;
    // Completes once the sending page has painted a staged bubble; empty: no page paints it.
    std::function<QCoro::Task<void>()> paintSoon;
    // Reads a clip's duration from its bytes and name; empty: the program's probe.
    std::function<QCoro::Task<media::AvProbeResult>(QByteArray bytes, QString name)> probeAv;
};

// The outgoing media of one conversation: compress, upload, deliver and record run here and
// not in a page, since the desktop drops the page on every switch of conversation. It keeps
// the bubbles of sends that are running or failed (with what a retry needs); any page of the
// conversation shows them and follows them.
class ChatMediaLane : public QObject
{
    Q_OBJECT
public:
    explicit ChatMediaLane(QObject *parent = nullptr);

    void setContext(ChatSendContext context) { context_ = std::move(context); }
    // The pending and failed media bubbles, oldest first.
    const ChatHistory &bubbles() const { return bubbles_; }
    const ChatMediaCopies &copies() const { return copies_; }

    QCoro::Task<void> sendImageBytes(QByteArray bytes, QString name, bool original, std::optional<QString> reuseId,
                                     bool skipCompress);
    QCoro::Task<void> sendPickedFile(PickedLocalFile file);
    // A voice clip or audio file ("audio"): staged, its duration probed when none is given (or
    // below 1 s), held to the audio limits and sent. A refusal drops the bubble and becomes a
    // notice. Video files have their own road; "video" sends nothing here.
    QCoro::Task<void> sendPickedAv(std::optional<int> durationSeconds, QString kind, PickedLocalFile file,
                                   std::optional<QString> reuseId = std::nullopt);
    QCoro::Task<void> retry(ChatMessage message);
    // The user's cancel of a running upload; false when it can no longer be stopped.
    bool cancelUpload(const QString &clientId);
    // A failed bubble the user deleted.
    void forget(const QString &clientId);

    static const QString kMediaGoneText;
    static const QString kRecordPendingText;
    static const QString kStickerInvalidText;
    static const QString kPickAudioText;
    static const QString kPickVideoText;

Q_SIGNALS:
    // The bubbles changed.
    void changed();
    // A message went out: it replaces the bubbles of these client ids.
    void delivered(const orvane::ChatMessage &message, const QStringList &replaced);
    // A snack bar for the page that shows the conversation, if any.
    void notice(const QString &text);

private:
    ChatMessage outgoingBase(const ChatSendContext &context, const QString &clientId, const QString &kind) const;
    void stage(const ChatMessage &pending);
    void drop(const QString &clientId);
    void change(const QString &clientId, const std::function<void(ChatMessage &)> &edit,
                const std::function<bool(const ChatMessage &)> &applies);
    void markFailed(const QString &clientId);
    void setProgress(const QString &clientId, double fraction);
    void closeRetry(const QString &clientId);
    QCoro::Task<void> sendMedia(QByteArray bytes, media::CompressedImage payload, QString kind,
                                ChatMediaSendOptions options);
    static QCoro::Task<void> persistImage(media::ChatImageCache *cache, QByteArray bytes, QString clientId,
                                          ChatMedia media);
    static QCoro::Task<void> cacheFile(media::ChatFileCache *cache, ChatMedia media, QByteArray bytes,
                                       QString sourcePath);

    ChatSendContext context_;
    ChatHistory bubbles_;
    ChatMediaCopies copies_;
};

} // namespace orvane
