#include "chat/screens/chat_page_state.h"

#include "chat/composer/clipboard_image_size.h"
#include "chat/composer/file_dialog_port.h"
#include "chat/rows/chat_message_kind.h"
#include "chat/screens/chat_message_list_model.h"
#include "core/core_client.h"
#include "core/core_failures.h"
#include "core/debug_log.h"
#include "core/errors.h"
#include "core/image_dimensions.h"
#include "core/message_body.h"
#include "core/redact.h"
#include "im/send/direct_send.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_session.h"
#include "media/chat_file_cache.h"
#include "media/chat_image_cache.h"
#include "media/image_compress.h"
#include "media/media_limits.h"
#include "media/media_workers.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace orvane {

const QString ChatPageState::kMediaGoneText = QStringLiteral("原文件已不在本地，请重新选择文件发送");
const QString ChatPageState::kRecordPendingText = QStringLiteral("已发出，消息记录还没写上");
const QString ChatPageState::kStickerInvalidText = QStringLiteral("表情图片无效");

namespace {

const QString kPathUploadUnavailable = QStringLiteral("按路径上传不可用");
const QString kNoDurationText = QStringLiteral("无法读取时长");

// The last part of a name that may carry a Windows or POSIX folder.
QString mediaFileNamePart(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

QString mediaExtensionOf(const QString &name)
{
    const QString part = mediaFileNamePart(name);
    const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == part.size() - 1)
        return {};
    return part.mid(dot + 1).toLower();
}

bool mediaLooksLikePng(const QByteArray &bytes) { return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)); }

bool mediaHttpsUrl(const std::optional<ChatMedia> &media)
{
    return media && media->url.trimmed().startsWith(QLatin1String("https://"));
}

// The user text of a failed pick: a platform failure about size (or without text) is the
// file limit's.
QString mediaPickFailureText(const std::exception_ptr &failure)
{
    const QString text = presentError(failure);
    if (text.trimmed().isEmpty() || text.contains(QLatin1String("size"), Qt::CaseInsensitive))
        return QStringLiteral("文件过大（>100MB）");
    return text;
}

} // namespace

ChatHistory ChatPageState::fillFileMemory(const ChatHistory &list)
{
    ChatHistory filled;
    filled.reserve(list.size());
    for (const SharedChatMessage &message : list) {
        if (!message->isFile()) {
            filled.append(message);
            continue;
        }
        const ChatMessage restored = fileMemory_.fill(*message);
        fileMemory_.note(restored);
        filled.append(restored == *message ? message : shareChatMessage(restored));
    }
    return filled;
}

void ChatPageState::setMediaCaches(media::ChatImageCache *images, media::ChatFileCache *files)
{
    imageCache_ = images;
    fileCache_ = files;
}

QCoro::Task<void> ChatPageState::sendImageBytes(QByteArray bytes, QString name, bool original,
                                                std::optional<QString> reuseId, bool skipCompress)
{
    if (refusedByWriteGate())
        co_return;
    if (original) {
        if (const auto hit = media::checkMediaLimit(QStringLiteral("image"), bytes.size(), true)) {
            Q_EMIT snack(hit->message());
            co_return;
        }
    }
    QPointer<ChatPageState> self(this);
    const QString clientId = reuseId.value_or(newClientId());
    const QString shownName = mediaFileNamePart(name);
    const QString ext = mediaExtensionOf(name).isEmpty() ? QStringLiteral("jpg") : mediaExtensionOf(name);
    stagePending(clientId, ext, QStringLiteral("image"), shownName, bytes.size());
    mediaCopies_.prepare(clientId);
    // The bubble is painted before the heavy work starts.
    auto paint = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await paint;
    if (gone(self))
        co_return;

    media::CompressedImage payload;
    if (skipCompress) {
        const std::optional<ImageSize> size = mediaLooksLikePng(bytes) ? imageDimensions(bytes) : std::nullopt;
        if (!size) {
            dropPending(clientId);
            throw StateError(kStickerInvalidText);
        }
        if (const auto hit = media::checkCompressedImageLimit(bytes.size())) {
            dropPending(clientId);
            Q_EMIT snack(hit->message());
            co_return;
        }
        payload.bytes = bytes;
        payload.width = size->width;
        payload.height = size->height;
        payload.ext = QStringLiteral("png");
        payload.name = shownName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
                           ? shownName
                           : shownName + QStringLiteral(".png");
    } else {
        try {
            auto compress = media::compressChatImage(bytes, name, original);
            payload = co_await compress;
        } catch (...) {
            if (!gone(self))
                dropPending(clientId);
            throw;
        }
        if (gone(self))
            co_return;
        if (!original) {
            if (const auto hit = media::checkCompressedImageLimit(payload.bytes.size())) {
                dropPending(clientId);
                Q_EMIT snack(hit->message());
                co_return;
            }
        }
    }
    ChatMediaSendOptions options;
    options.reuseId = clientId;
    options.localPreview = bytes;
    const QByteArray payloadBytes = payload.bytes;
    auto send = sendMedia(payloadBytes, payload, QStringLiteral("image"), options);
    co_await send;
}

QCoro::Task<void> ChatPageState::sendPickedFile(PickedLocalFile file)
{
    if (!mounted())
        co_return;
    const qint64 count = file.bytes ? file.bytes->size() : std::max<qint64>(file.size, 0);
    if (const auto hit = media::checkMediaLimit(QStringLiteral("file"), count)) {
        Q_EMIT snack(hit->message());
        co_return;
    }
    const QString name = mediaFileNamePart(file.name);
    const QString ext = mediaExtensionOf(file.name);
    const QString path = file.path.trimmed();
    if (!path.isEmpty() && !file.bytes && media::preferPathUpload(path, count)) {
        media::CompressedImage payload;
        payload.ext = ext;
        payload.name = name;
        ChatMediaSendOptions options;
        options.sourcePath = path;
        options.byteSize = count;
        auto send = sendMedia(QByteArray(), payload, QStringLiteral("file"), options);
        co_await send;
        co_return;
    }
    QByteArray bytes;
    if (file.bytes) {
        bytes = *file.bytes;
    } else if (!path.isEmpty()) {
        QFile source(path);
        if (source.open(QIODevice::ReadOnly))
            bytes = source.readAll();
    }
    if (!mounted())
        co_return;
    media::CompressedImage payload;
    payload.bytes = bytes;
    payload.ext = ext;
    payload.name = name;
    auto send = sendMedia(bytes, payload, QStringLiteral("file"), ChatMediaSendOptions());
    co_await send;
}

QCoro::Task<void> ChatPageState::pickAndSendFile()
{
    QPointer<ChatPageState> self(this);
    static QtFileDialogPort programDialogs;
    FileDialogPort &dialogs = fileDialogs_ ? *fileDialogs_ : programDialogs;
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("选择文件");
        request.allowMultiple = false;
        auto open = dialogs.open(request);
        const QStringList paths = co_await open;
        if (gone(self) || paths.isEmpty() || paths.first().trimmed().isEmpty())
            co_return;
        const QFileInfo info(paths.first().trimmed());
        PickedLocalFile file;
        file.name = info.fileName();
        file.path = info.filePath();
        file.size = info.size();
        auto send = sendPickedFile(file);
        co_await send;
    } catch (...) {
        if (!gone(self))
            Q_EMIT snack(mediaPickFailureText(std::current_exception()));
    }
}

std::function<void(double)> ChatPageState::uploadProgressFor(const QString &clientId)
{
    QPointer<ChatPageState> self(this);
    return [self, clientId](double fraction) {
        if (self)
            self->setUploadProgress(clientId, fraction);
    };
}

void ChatPageState::setUploadProgress(const QString &clientId, double fraction)
{
    if (!mounted() || !mediaCopies_.uploading(clientId))
        return;
    ChatMessage::Changes changes;
    changes.uploadProgress = std::clamp(fraction, 0.0, 1.0);
    changeMediaCopies(clientId, changes, [](const ChatMessage &message) {
        return message.status == QLatin1String("pending");
    });
}

void ChatPageState::markMediaFailed(const QString &clientId)
{
    if (!mounted())
        return;
    ChatMessage::Changes changes;
    changes.status = QStringLiteral("failed");
    changes.clearProgress = true;
    changeMediaCopies(clientId, changes, [](const ChatMessage &message) {
        return message.status != QLatin1String("sent");
    });
}

void ChatPageState::changeMediaCopies(const QString &clientId, const ChatMessage::Changes &changes,
                                      const std::function<bool(const ChatMessage &)> &applies)
{
    ChatHistory list = messages_;
    bool touched = false;
    for (SharedChatMessage &message : list) {
        if (message->clientMsgId != clientId || !applies(*message))
            continue;
        message = shareChatMessage(message->copyWith(changes));
        touched = true;
    }
    if (touched)
        showMessages(list, false);
}

void ChatPageState::closeMediaRetry(const QString &clientId)
{
    if (!mounted())
        return;
    mediaCopies_.closeRetry(clientId);
    markMediaFailed(clientId);
    // The rows read the closed set: they are rebuilt even when no status changed.
    Q_EMIT changed();
    Q_EMIT snack(kMediaGoneText);
}

void ChatPageState::cancelUpload(const QString &clientId)
{
    // Once delivery has begun the message may already be out: a cancel then would only hide
    // a message that the next poll brings back. The row shows no cancel control by then.
    if (mediaCopies_.handedOver(clientId) || !mediaCopies_.stopUpload(clientId))
        return;
    if (std::shared_ptr<NimUploader> uploader = params_.uploader) {
        // The uploader logs its own refusals and never fails.
        uploader->cancel(clientId);
    }
    if (!mounted())
        return;
    const ChatHistory kept = historyWithout(messages_, {clientId});
    if (kept.size() != messages_.size())
        showMessages(kept, false);
}

QCoro::Task<std::optional<ChatMedia>> ChatPageState::mediaReadyToSend(QByteArray bytes, QString kind, ChatMedia media)
{
    if (isValidMd5(media.md5))
        co_return media;
    if (bytes.isEmpty())
        co_return std::nullopt;
    RetryMediaInputs inputs;
    inputs.kind = kind;
    inputs.width = media.width;
    inputs.height = media.height;
    inputs.dur = media.dur;
    auto rebuild = media::rebuildMediaForRetryOffMain(bytes, media, inputs);
    const std::optional<ChatMedia> rebuilt = co_await rebuild;
    co_return rebuilt;
}

QCoro::Task<void> ChatPageState::sendMedia(QByteArray bytes, media::CompressedImage payload, QString kind,
                                           ChatMediaSendOptions options)
{
    if (!mounted())
        co_return;
    if (outgoingBlocked()) {
        if (options.reuseId)
            dropPending(*options.reuseId);
        showTeamLockedHint();
        co_return;
    }
    QPointer<ChatPageState> self(this);
    const QString clientId = options.reuseId.value_or(newClientId());
    const QString sourcePath = options.sourcePath.trimmed();
    mediaCopies_.keepBytes(clientId, bytes);
    mediaCopies_.keepPath(clientId, sourcePath);
    const bool image = kind == QLatin1String("image");
    const bool video = kind == QLatin1String("video");
    const bool av = video || kind == QLatin1String("audio");
    const bool file = kind == QLatin1String("file");

    ChatMessage pending = outgoingBase(clientId, kind);
    pending.body = mediaBodyPlaceholder(kind, payload.name);
    if (options.existingMedia) {
        pending.media = options.existingMedia;
    } else {
        ChatMedia fresh;
        fresh.name = payload.name;
        fresh.ext = payload.ext;
        fresh.size = options.byteSize > 0 ? options.byteSize : payload.bytes.size();
        if (image || video) {
            fresh.width = payload.width;
            fresh.height = payload.height;
        }
        if (av)
            fresh.dur = options.durationSeconds;
        pending.media = fresh;
    }
    if (av && options.existingMedia && !options.existingMedia->dur)
        pending.media->dur = options.durationSeconds;
    pending.uploadProgress = options.existingMedia ? 1.0 : 0.0;
    if (image)
        pending.localPreview = options.localPreview.value_or(payload.bytes);
    fileMemory_.note(pending);
    {
        ChatHistory list = historyWithout(messages_, {clientId});
        list.append(shareChatMessage(pending));
        mediaCopies_.startUpload(clientId);
        showMessages(list, pinnedToLatest());
    }

    std::shared_ptr<CoreClient> client = params_.client;
    std::shared_ptr<NimUploader> uploader = params_.uploader;
    const QString token = params_.session.token;
    std::optional<ChatMessage> sent;
    bool recordPending = false;
    std::exception_ptr failure;
    try {
        auto nim = ensureNim();
        co_await nim;
        if (gone(self))
            co_return;
        ChatMedia media;
        if (options.existingMedia) {
            media = *options.existingMedia;
        } else {
            if (!uploader)
                throw StateError(kPathUploadUnavailable);
            const NimUploadProgress progress = uploadProgressFor(clientId);
            NimUploadMeta meta;
            if (!sourcePath.isEmpty()) {
                auto upload = uploader->uploadFromPath(sourcePath, payload.name, clientId, progress);
                meta = co_await upload;
            } else {
                auto upload = uploader->upload(payload.bytes, payload.name, image, clientId, progress);
                meta = co_await upload;
            }
            media = meta.toChatMedia(options.durationSeconds, kind);
            if (video && payload.width >= 1 && payload.height >= 1) {
                media.width = payload.width;
                media.height = payload.height;
            }
            if (kind == QLatin1String("audio")) {
                media.width.reset();
                media.height.reset();
                media.thumbUrl.reset();
            }
        }
        // A cancel or a closed page ends the send here, before anything is delivered.
        if (!self)
            co_return;
        if (!mounted() || !mediaCopies_.uploading(clientId)) {
            mediaCopies_.endSend(clientId);
            co_return;
        }
        setUploadProgress(clientId, 1.0);

        const QByteArray readyBytes = !payload.bytes.isEmpty() ? payload.bytes : mediaCopies_.bytesOf(clientId);
        auto ready = mediaReadyToSend(readyBytes, kind, media);
        const std::optional<ChatMedia> readyMedia = co_await ready;
        if (gone(self))
            co_return;
        if (!readyMedia) {
            mediaCopies_.endSend(clientId);
            if (readyBytes.isEmpty()) {
                closeMediaRetry(clientId);
            } else {
                markMediaFailed(clientId);
                Q_EMIT snack(kNoDurationText);
            }
            co_return;
        }
        media = *readyMedia;
        if (params_.desktop && image && !(media.width.value_or(0) > 0 && media.height.value_or(0) > 0)) {
            const auto width = payload.width > 0 ? std::optional<int>(payload.width) : std::nullopt;
            const auto height = payload.height > 0 ? std::optional<int>(payload.height) : std::nullopt;
            media = desktopImageReadyToSend(readyBytes, height, width, media);
        }
        // The last point where a cancel can stop the message: from here it is delivered.
        if (!mediaCopies_.uploading(clientId)) {
            mediaCopies_.endSend(clientId);
            co_return;
        }
        mediaCopies_.handOver(clientId);
        // A fresh copy of the bubble, so that its row drops the cancel control.
        setUploadProgress(clientId, 1.0);

        ChatMessage done = pending;
        done.media = media;
        done.uploadProgress.reset();
        if (image)
            done.localPreview = readyBytes.isEmpty() ? pending.localPreview : std::optional<QByteArray>(readyBytes);
        if (wantsP2pSdk(kind)) {
            auto conversation = requireP2pNimConversation();
            const QString conversationId = co_await conversation;
            if (gone(self))
                co_return;
            // The sender outlives a page that goes while the message is out.
            std::shared_ptr<NimSession> session = params_.nim;
            NimDirectSender sender(session->sdk(), clock());
            auto direct = sender.sendUploadedP2pMedia(conversationId, kind, media, clientId);
            const NimDirectReceipt receipt = co_await direct;
            if (gone(self))
                co_return;
            mediaCopies_.retarget(clientId, receipt.clientMsgId);
            done.clientMsgId = receipt.clientMsgId;
            done.serverMsgId = receipt.serverMsgId;
            done.sentAt = receipt.sentAt;
            done.status = QStringLiteral("sent");
            try {
                auto resolve = resolveCoreCid();
                const qint64 coreConversation = co_await resolve;
                SendMessageOptions record;
                record.media = media;
                record.serverMsgId = receipt.serverMsgId;
                record.delivered = true;
                auto post = client->sendMessage(token, receipt.clientMsgId, coreConversation, kind, record);
                const ChatMessage reply = co_await post;
                done.id = reply.id;
                if (reply.serverMsgId && !reply.serverMsgId->trimmed().isEmpty())
                    done.serverMsgId = reply.serverMsgId;
                if (!reply.body.isEmpty())
                    done.body = reply.body;
                done.sentAt = reply.sentAt;
                if (!reply.status.isEmpty())
                    done.status = reply.status;
                if (!reply.kind.isEmpty())
                    done.kind = reply.kind;
                if (reply.media)
                    done.media = reply.media;
                done.coreBacked = reply.id >= 1;
            } catch (...) {
                // Delivered already: the bubble stays sent, only the server's copy is missing.
                debugLog(QStringLiteral("直发后落库失败 ") + redact(failureText(std::current_exception())));
                done.id = -1;
                done.coreBacked = false;
                recordPending = true;
            }
        } else {
            auto resolve = resolveCoreCid();
            const qint64 coreConversation = co_await resolve;
            SendMessageOptions record;
            record.media = media;
            auto post = client->sendMessage(token, clientId, coreConversation, kind, record);
            const ChatMessage reply = co_await post;
            done.id = reply.id;
            done.serverMsgId = reply.serverMsgId;
            if (!reply.body.isEmpty())
                done.body = reply.body;
            done.sentAt = reply.sentAt;
            done.status = reply.status;
            if (!reply.kind.isEmpty())
                done.kind = reply.kind;
            if (reply.media)
                done.media = reply.media;
            done.coreBacked = true;
        }
        sent = done;
    } catch (...) {
        failure = std::current_exception();
    }
    if (gone(self))
        co_return;
    if (!sent) {
        if (mediaCopies_.uploading(clientId)) {
            markMediaFailed(clientId);
            Q_EMIT snack(presentError(failure));
        }
        mediaCopies_.endSend(clientId);
        co_return;
    }
    // Only a send still in the running set may show its message.
    if (!mediaCopies_.uploading(clientId)) {
        mediaCopies_.endSend(clientId);
        co_return;
    }
    mediaCopies_.endSend(clientId);
    ChatMessage result = *sent;
    const QByteArray sentBytes = !payload.bytes.isEmpty() ? payload.bytes : mediaCopies_.bytesOf(result.clientMsgId);
    if (image && !sentBytes.isEmpty() && result.media)
        persistOutgoingImage(sentBytes, result.clientMsgId, *result.media);
    if (file && result.media) {
        const qint64 size = options.byteSize > 0 ? options.byteSize
                            : !bytes.isEmpty()  ? bytes.size()
                                                : payload.bytes.size();
        result = media::restoreFileBubble(result, payload.name, size, result.media->url, result.media->ext,
                                         result.media->md5);
    }
    fileMemory_.note(result);
    ChatHistory list = historyWithout(messages_, {clientId, result.clientMsgId});
    list.append(shareChatMessage(result));
    showMessages(list, false);
    Q_EMIT stickToLatest();
    if (recordPending)
        Q_EMIT snack(kRecordPendingText);
    if (file && result.media)
        cacheSentFile(*result.media, sentBytes, sourcePath);
    auto sync = syncReadState();
    co_await sync;
}

QCoro::Task<void> ChatPageState::persistOutgoingImage(QByteArray bytes, QString clientId, ChatMedia media)
{
    media::ChatImageCache *cache = imageCache_;
    if (!cache)
        co_return;
    QStringList urls;
    for (const QString &url : {media.thumbUrl.value_or(QString()).trimmed(), media.url.trimmed()})
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    QPointer<ChatPageState> self(this);
    for (const QString &url : std::as_const(urls)) {
        try {
            auto store = cache->storeBytes(bytes, clientId, url);
            co_await store;
        } catch (...) {
            debugLog(QStringLiteral("chat image cache write: ") + redact(failureText(std::current_exception())));
        }
        // The cache belongs to the page's view: it may be gone with the page.
        if (gone(self) || imageCache_ != cache)
            co_return;
    }
}

QCoro::Task<void> ChatPageState::cacheSentFile(ChatMedia media, QByteArray bytes, QString sourcePath)
{
    media::ChatFileCache *cache = fileCache_;
    if (!cache)
        co_return;
    media::ChatFileRef ref;
    ref.url = media.url;
    ref.name = media.name;
    ref.md5 = media.md5;
    ref.size = media.size;
    try {
        if (!sourcePath.isEmpty()) {
            auto copy = cache->cacheOutgoingFromPath(ref, sourcePath);
            co_await copy;
        } else {
            auto copy = cache->cacheOutgoing(bytes, ref);
            co_await copy;
        }
    } catch (...) {
        debugLog(QStringLiteral("缓存发出文件失败 ") + redact(failureText(std::current_exception())));
    }
}

void ChatPageState::retryFailed(const ChatMessage &message)
{
    if (!mounted())
        return;
    switch (chatRetryRouteOf(message)) {
    case ChatRetryRoute::none:
        return;
    case ChatRetryRoute::text:
        send(message.body, message.quote, message.clientMsgId);
        return;
    case ChatRetryRoute::location:
        // Location messages are resent by the location road, which this page does not run yet.
        return;
    case ChatRetryRoute::media:
        retryMedia(message);
        return;
    }
}

QCoro::Task<void> ChatPageState::retryMedia(ChatMessage message)
{
    if (refusedByWriteGate())
        co_return;
    const QString id = message.clientMsgId;
    if (mediaCopies_.retryClosed(id)) {
        closeMediaRetry(id);
        co_return;
    }
    // A retry tapped twice while its send runs starts nothing new.
    if (mediaCopies_.uploading(id))
        co_return;
    const QByteArray kept = mediaCopies_.bytesOf(id);
    const QString path = mediaCopies_.pathOf(id);
    const bool uploaded = mediaHttpsUrl(message.media);
    const ChatMedia m = message.media.value_or(ChatMedia());
    const QString kind = message.kind;
    ChatMediaSendOptions options;
    options.reuseId = id;
    options.durationSeconds = m.dur;

    if (kept.isEmpty() && !path.isEmpty() && kind == QLatin1String("file")) {
        media::CompressedImage payload;
        payload.ext = m.ext.isEmpty() ? mediaExtensionOf(m.name) : m.ext;
        payload.name = m.name.isEmpty() ? QStringLiteral("file") : mediaFileNamePart(m.name);
        options.sourcePath = path;
        options.byteSize = m.size > 0 ? m.size : 0;
        if (uploaded)
            options.existingMedia = m;
        auto send = sendMedia(QByteArray(), payload, QStringLiteral("file"), options);
        co_await send;
        co_return;
    }
    if (kept.isEmpty()) {
        if (!uploaded || !isValidMd5(m.md5)) {
            closeMediaRetry(id);
            co_return;
        }
        media::CompressedImage payload;
        payload.width = m.width.value_or(0);
        payload.height = m.height.value_or(0);
        payload.ext = m.ext;
        payload.name = m.name;
        options.existingMedia = m;
        options.localPreview = message.localPreview;
        auto send = sendMedia(QByteArray(), payload, kind, options);
        co_await send;
        co_return;
    }
    if (uploaded) {
        media::CompressedImage payload;
        payload.bytes = kept;
        payload.width = m.width.value_or(0);
        payload.height = m.height.value_or(0);
        payload.ext = m.ext;
        payload.name = m.name;
        options.existingMedia = m;
        options.localPreview = message.localPreview;
        auto send = sendMedia(kept, payload, kind, options);
        co_await send;
        co_return;
    }
    if (kind == QLatin1String("image")) {
        // The kept bytes are the compressed ones already: they go as they are.
        const QString name = m.name.isEmpty() ? QStringLiteral("image.jpg") : m.name;
        QPointer<ChatPageState> self(this);
        try {
            auto send = sendImageBytes(kept, name, true, id);
            co_await send;
        } catch (...) {
            if (!gone(self))
                Q_EMIT snack(presentError(std::current_exception()));
        }
        co_return;
    }
    media::CompressedImage payload;
    payload.bytes = kept;
    payload.ext = m.ext;
    payload.name = m.name.isEmpty() ? QStringLiteral("file") : m.name;
    if (kind == QLatin1String("audio") || kind == QLatin1String("video")) {
        // Voice clips and videos go again under their own kind, with the duration they had.
        auto send = sendMedia(kept, payload, kind, options);
        co_await send;
        co_return;
    }
    options.durationSeconds.reset();
    auto send = sendMedia(kept, payload, QStringLiteral("file"), options);
    co_await send;
}

} // namespace orvane
