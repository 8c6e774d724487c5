#pragma once

#include "chat/screens/chat_media_copies.h"
#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "im/send/message_merge.h"
#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QHash>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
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
class TimerSource;
namespace media {
class HostChannel;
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
    // Reads a video file's duration and frame size; empty: the program's probe.
    std::function<QCoro::Task<media::AvProbeResult>(QString name, QString path)> probeVideoPath;
    // The transcoder ("ovix/video"); none: the program's.
    media::HostChannel *videoChannel = nullptr;
    // The 180 s bound of a transcode runs on these; none: the system's.
    TimerSource *timers = nullptr;
};

// The product server's id of the send's conversation (looked up when the summary has none).
QCoro::Task<qint64> chatLaneCoreConversation(ChatSendContext context);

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
    // A voice clip or audio file ("audio") or a video ("video"): staged, probed when its
    // duration is not known (a video always, for its frame size), held to the limits and sent;
    // a video is transcoded first. A refusal drops the bubble and becomes a notice.
    QCoro::Task<void> sendPickedAv(std::optional<int> durationSeconds, QString kind, PickedLocalFile file,
                                   std::optional<QString> reuseId = std::nullopt);
    // A video file on disk: staged, probed, checked, transcoded and sent. The file is the
    // user's own and stays where it is.
    QCoro::Task<void> sendVideoFromPath(QString name, QString path, qint64 size,
                                        std::optional<QString> reuseId = std::nullopt);
    // The user's cancel of a video still being probed or transcoded; false when there is none.
    bool cancelVideoJob(const QString &clientId);
    // How many videos are being made ready.
    qsizetype videoJobs() const { return videoJobs_.size(); }
    QCoro::Task<void> retry(ChatMessage message);
    // A location under this client id: its pending bubble, the post to the product server,
    // then the stored message, or the bubble failed with a notice. A send of the same id that
    // still runs makes this a no-op.
    QCoro::Task<void> sendLocation(ChatLocation location, QString clientId);
    bool sendingLocation(const QString &clientId) const { return locationSends_.contains(clientId); }
    // The user's cancel of a running upload; false when it can no longer be stopped.
    bool cancelUpload(const QString &clientId);
    // A failed bubble the user deleted.
    void forget(const QString &clientId);

    static const QString kMediaGoneText;
    static const QString kRecordPendingText;
    static const QString kStickerInvalidText;
    static const QString kPickAudioText;
    static const QString kPickVideoText;
    static const QString kVideoProcessingText;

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

    // A video being made ready, under its client id: each runs to its own end or cancel, and
    // one started later never stops one started earlier.
    struct VideoJob
    {
        quint64 serial = 0;
        QString heldPath;    // the picked file while it is probed
        bool inUse = false;  // the transcoder has the held file
    };
    quint64 beginVideoJob(const QString &clientId, const QString &path);
    bool videoJobLive(const QString &clientId, quint64 serial) const;
    // Ends the job: its held file is forgotten, never deleted.
    void releaseVideoJob(const QString &clientId, quint64 serial);
    // Ends the job and deletes its held file unless the transcoder has it.
    void dropVideoJob(const QString &clientId, quint64 serial);
    QCoro::Task<void> transcodeThenSend(quint64 serial, QString name, media::AvProbeResult probe, QString clientId,
                                        qint64 size, QByteArray bytes, QString path);
    ChatMessage processingBubble(const ChatSendContext &context, const QString &clientId, const QString &name,
                                 qint64 size, const media::AvProbeResult &probe) const;

    QHash<QString, VideoJob> videoJobs_;
    QSet<QString> locationSends_;
    quint64 nextVideoSerial_ = 0;
    ChatSendContext context_;
    ChatHistory bubbles_;
    ChatMediaCopies copies_;
};

} // namespace orvane
