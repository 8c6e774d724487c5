/*
 * Sends pictures, files and clips of a chat and holds their outgoing bubbles until they are
 * delivered. A send stages a pending bubble under a client id, uploads the bytes or reuses an
 * earlier upload, then delivers through the NIM SDK with a record posted to the product server
 * afterwards, or through that server alone. The bytes, source path and running state of a send sit
 * in copies_ under its client id, and cancel, progress and retry all go through that. The
 * coroutines work on a copy of the context and watch the lane with a QPointer, because either may
 * change while they are suspended.
 */
#include "chat/sending/chat_media_lane.h"

#include "chat/sending/chat_lane_names.h"
#include "chat/composer/clipboard_image_size.h"
#include "chat/rows/chat_message_kind.h"
#include "core/async/sleep.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/image_dimensions.h"
#include "core/records/message_body.h"
#include "core/base/redact.h"
#include "core/base/time_source.h"
#include "im/read/read_sync.h"
#include "im/send/direct_send.h"
#include "im/send/direct_send_switch.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_support.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "media/files/file_bubble_memory.h"
#include "media/pictures/image_compress.h"
#include "media/media_limits.h"
#include "media/media_workers.h"
#include "media/files/picked_file_reading.h"

#include <QPointer>
#include <QRandomGenerator>
#include <chrono>

namespace orvane {

const QString ChatMediaLane::kMediaGoneText = QStringLiteral("原文件已不在本地，请重新选择文件发送");
// Shown after a direct delivery whose record could not be posted: the message is out, so this is a
// notice and not a failure.
const QString ChatMediaLane::kRecordPendingText = QStringLiteral("已发出，消息记录还没写上");
const QString ChatMediaLane::kStickerInvalidText = QStringLiteral("表情图片无效");

namespace {

// Raised for a new upload without an uploader, whether its bytes come from a path or from memory.
const QString kLanePathUploadUnavailable = QStringLiteral("按路径上传不可用");
const QString kLaneNoDurationText = QStringLiteral("无法读取时长");
const QString kLaneNimNotReady = QStringLiteral("云信会话还没准备好");

// Judges by the eight signature bytes and not by the name; shorter input is simply no PNG.
bool laneLooksLikePng(const QByteArray &bytes) { return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)); }

// Tells whether the media already has a remote copy that a retry can reuse. An empty or local
// address does not count.
bool laneHttpsUrl(const std::optional<ChatMedia> &media)
{
    return media && media->url.trimmed().startsWith(QLatin1String("https://"));
}

// Needs both the team mark and an id: a team peer without an id is handled like a person by the
// callers.
bool laneIsTeam(const ConversationSummary &conversation)
{
    return conversation.peer.isTeam() && conversation.peer.teamId.has_value();
}

// A switch set in the context takes precedence; without one directSendApplies falls back on its
// own default.
bool laneWantsP2pSdk(const ChatSendContext &context, const QString &kind)
{
    const bool team = laneIsTeam(context.conversation);
    return context.directSend ? directSendApplies(team, kind, *context.directSend) : directSendApplies(team, kind);
}

// The product server's id of the conversation; nothing of a page is needed.
QCoro::Task<qint64> laneCoreConversation(ChatSendContext context)
{
    const ConversationSummary &conversation = context.conversation;
    // A known id (1 or more) costs no request. Otherwise a team is looked up by its team id, and
    // anything else is opened by the peer's accid.
    if (conversation.id >= 1)
        co_return conversation.id;
    const QString token = context.session.token;
    const QString teamId = conversation.peer.teamId.value_or(QString()).trimmed();
    if (laneIsTeam(conversation) && !teamId.isEmpty()) {
        auto read = context.client->getTeam(token, teamId);
        const TeamProfile team = co_await read;
        co_return team.conversationId;
    }
    auto open = context.client->openConversation(token, conversation.peer.accid.trimmed());
    const ConversationSummary row = co_await open;
    co_return row.id;
}

// Finds the NIM conversation id for a direct send. A missing session and a blank id end in the
// same error, and a failed login is passed on, so the caller never sends without a target.
QCoro::Task<QString> laneP2pConversation(ChatSendContext context)
{
    std::shared_ptr<NimSession> nim = context.nim;
    if (!nim)
        throw StateError(kLaneNimNotReady);
    auto login = nim->ensureLoggedIn(context.session.accid, context.session.token, context.client,
                                     nimClientTypeFor(currentPlatformTag()));
    co_await login;
    // The lookup holds its own share of the session, so the session stays alive while the lookup
    // waits.
    NimConversationIdLookup lookup = [nim](QString target, int type) {
        return nim->conversationIds().officialNimConversationId(std::move(target), type);
    };
    auto resolve = nimConversationIdForMark(context.conversation, lookup);
    const std::optional<QString> id = co_await resolve;
    const QString trimmed = id.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        throw StateError(kLaneNimNotReady);
    co_return trimmed;
}

// Logs in ahead of the upload as a best effort. A failure is only logged, because the route over
// the product server may still work; the direct route logs in again in laneP2pConversation and
// fails there.
QCoro::Task<void> laneEnsureNim(ChatSendContext context)
{
    if (!context.nim)
        co_return;
    try {
        auto login = context.nim->ensureLoggedIn(context.session.accid, context.session.token, context.client,
                                                 nimClientTypeFor(currentPlatformTag()));
        co_await login;
    } catch (...) {
        debugLog(QStringLiteral("云信登录失败 ") + redact(failureText(std::current_exception())));
    }
}

// Makes sure the media has a valid md5 before it is delivered. Media that has one passes
// unchanged, even without bytes; otherwise it is rebuilt from the bytes. An empty result means
// there were no bytes or the rebuild gave nothing.
QCoro::Task<std::optional<ChatMedia>> laneReadyToSend(QByteArray bytes, QString kind, ChatMedia media)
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
    // The known size and duration go in as inputs, so the rebuild can use what the first attempt
    // already found.
    auto rebuild = media::rebuildMediaForRetryOffMain(bytes, media, inputs);
    const std::optional<ChatMedia> rebuilt = co_await rebuild;
    co_return rebuilt;
}

} // namespace

// Opens the lookup of this file to other callers; the context is taken by value because the task
// may outlive the caller's copy.
QCoro::Task<qint64> chatLaneCoreConversation(ChatSendContext context)
{
    return laneCoreConversation(std::move(context));
}

QString newChatClientId()
{
    // A fresh draw each time: ids made within one microsecond must still differ.
    const quint32 draw = QRandomGenerator::system()->bounded(999999u);
    // The draw is padded to six digits so that the tail has a fixed width: at 1500 microseconds a
    // draw of 42 gives "c1500000042".
    return QStringLiteral("c") + QString::number(systemClock().nowMicros())
           + QStringLiteral("%1").arg(draw, 6, 10, QLatin1Char('0'));
}

ChatMediaLane::ChatMediaLane(QObject *parent) : QObject(parent) {}

// Fills the fields that all outgoing media share; the callers add body, media and progress.
ChatMessage ChatMediaLane::outgoingBase(const ChatSendContext &context, const QString &clientId,
                                        const QString &kind) const
{
    ChatMessage message;
    // -1 marks a message without a server id; ids from the server start at 1.
    message.id = -1;
    message.senderAccid = context.session.accid;
    const PeerInfo &peer = context.conversation.peer;
    // For a team the receiver field carries the team id, not an accid.
    message.receiverAccid = laneIsTeam(context.conversation) ? peer.teamId.value_or(QString()) : peer.accid;
    message.clientMsgId = clientId;
    message.sentAt = (context.clock ? *context.clock : systemClock()).nowMicros();
    message.status = QStringLiteral("pending");
    message.kind = kind;
    message.coreBacked = true;
    return message;
}

// Puts a bubble at the end of the list and takes out an older one with the same client id. Staging
// b into a, b, c gives a, c, b, so a retried message moves to the bottom and never shows twice.
void ChatMediaLane::stage(const ChatMessage &pending)
{
    ChatHistory list;
    for (const SharedChatMessage &bubble : std::as_const(bubbles_))
        if (bubble->clientMsgId != pending.clientMsgId)
            list.append(bubble);
    list.append(shareChatMessage(pending));
    bubbles_ = list;
    Q_EMIT changed();
}

// Ends the send's running state and removes its bubble. Listeners are told only if a bubble really
// went, so dropping an unknown id is silent.
void ChatMediaLane::drop(const QString &clientId)
{
    copies_.endSend(clientId);
    const qsizetype before = bubbles_.size();
    bubbles_.removeIf([&clientId](const SharedChatMessage &bubble) { return bubble->clientMsgId == clientId; });
    if (bubbles_.size() != before)
        Q_EMIT changed();
}

// Removes a bubble that is no longer needed, but leaves it alone while its send is being prepared
// or uploaded, since that send still updates it.
void ChatMediaLane::forget(const QString &clientId)
{
    if (copies_.uploading(clientId) || copies_.preparing(clientId))
        return;
    drop(clientId);
}

// Edits the bubbles with this client id that pass the test. The signal goes out once at the end,
// and not at all if nothing matched.
void ChatMediaLane::change(const QString &clientId, const std::function<void(ChatMessage &)> &edit,
                           const std::function<bool(const ChatMessage &)> &applies)
{
    bool touched = false;
    for (SharedChatMessage &bubble : bubbles_) {
        if (bubble->clientMsgId != clientId || !applies(*bubble))
            continue;
        // Bubbles are shared with whoever took the list, so the edit goes into a copy that
        // replaces the pointer; a row holding the old one sees no change under its hands.
        ChatMessage copy = *bubble;
        edit(copy);
        bubble = shareChatMessage(copy);
        touched = true;
    }
    if (touched)
        Q_EMIT changed();
}

// Takes an upload's progress, held to 0 to 1. Reports that arrive after a cancel or after the end
// find the id no longer running and are ignored.
void ChatMediaLane::setProgress(const QString &clientId, double fraction)
{
    if (!copies_.uploading(clientId))
        return;
    change(
        clientId, [fraction](ChatMessage &m) { m.uploadProgress = std::clamp(fraction, 0.0, 1.0); },
        [](const ChatMessage &m) { return m.status == QLatin1String("pending"); });
}

// Turns a bubble to failed and clears its progress. One already sent is left as it is, so a late
// error cannot take back a delivered message.
void ChatMediaLane::markFailed(const QString &clientId)
{
    change(
        clientId,
        [](ChatMessage &m) {
            m.status = QStringLiteral("failed");
            m.uploadProgress.reset();
        },
        [](const ChatMessage &m) { return m.status != QLatin1String("sent"); });
}

// Ends the chance to retry a message whose content can no longer be found; a later retry() sees
// the closed mark and comes straight back here.
void ChatMediaLane::closeRetry(const QString &clientId)
{
    copies_.closeRetry(clientId);
    markFailed(clientId);
    // The rows read the closed set: they are rebuilt even when no status changed.
    Q_EMIT changed();
    Q_EMIT notice(kMediaGoneText);
}

// Stops a send and removes its bubble; false means there was nothing left to stop. The suspended
// sendMedia is not broken off: at its next check it finds the id no longer running and ends
// itself.
bool ChatMediaLane::cancelUpload(const QString &clientId)
{
    if (cancelVideoJob(clientId))
        return true;
    // Once delivery has begun the message may already be out: a cancel then would only hide
    // a message that the next poll brings back.
    if (copies_.handedOver(clientId) || !copies_.stopUpload(clientId))
        return false;
    if (std::shared_ptr<NimUploader> uploader = context_.uploader) {
        // The uploader logs its own refusals and never fails.
        uploader->cancel(clientId);
    }
    drop(clientId);
    return true;
}

// Shows a placeholder bubble, prepares the picture and passes it to sendMedia under the same
// client id. A limit that is exceeded gives a notice and a normal return, while a failed
// compression or an invalid sticker removes the bubble and throws to the caller.
QCoro::Task<void> ChatMediaLane::sendImageBytes(QByteArray bytes, QString name, bool original,
                                                std::optional<QString> reuseId, bool skipCompress)
{
    // An original keeps its size, so it can be refused before a bubble appears. Other pictures are
    // measured after compression, when their final size is known.
    if (original) {
        if (const auto hit = media::checkMediaLimit(QStringLiteral("image"), bytes.size(), true)) {
            Q_EMIT notice(hit->message());
            co_return;
        }
    }
    QPointer<ChatMediaLane> self(this);
    // The copy keeps this send on the session and conversation it started with, even if context_
    // is replaced while it waits.
    const ChatSendContext context = context_;
    const QString clientId = reuseId.value_or(newChatClientId());
    const QString shownName = chatLaneFileNamePart(name);
    const QString ext = chatLaneExtensionOf(name).isEmpty() ? QStringLiteral("jpg") : chatLaneExtensionOf(name);
    ChatMessage pending = outgoingBase(context, clientId, QStringLiteral("image"));
    pending.body = mediaBodyPlaceholder(QStringLiteral("image"), shownName);
    ChatMedia staged;
    staged.name = shownName;
    staged.size = bytes.size();
    staged.ext = ext;
    pending.media = staged;
    pending.uploadProgress = 0.0;
    stage(pending);
    // Marks the id as busy before the first suspension; retry() and forget() look at this mark and
    // leave the send alone.
    copies_.prepare(clientId);
    // The bubble is painted before the heavy work starts; with no page to paint it, its
    // listeners still see it first, a turn of the loop ahead of the work.
    auto paint = context.paintSoon ? context.paintSoon() : sleepFor(systemTimers(), std::chrono::milliseconds(0));
    co_await paint;
    if (!self)
        co_return;

    media::CompressedImage payload;
    // A sticker goes out byte for byte, so it must be a PNG whose size can be read here: no
    // compression step follows that would find the width and height.
    if (skipCompress) {
        const std::optional<ImageSize> size = laneLooksLikePng(bytes) ? imageDimensions(bytes) : std::nullopt;
        if (!size) {
            drop(clientId);
            throw StateError(kStickerInvalidText);
        }
        if (const auto hit = media::checkCompressedImageLimit(bytes.size())) {
            drop(clientId);
            Q_EMIT notice(hit->message());
            co_return;
        }
        payload.bytes = bytes;
        payload.width = size->width;
        payload.height = size->height;
        payload.ext = QStringLiteral("png");
        // The name has to match the PNG content: "smile" becomes "smile.png", while "A.PNG" stays
        // as it is.
        payload.name = shownName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? shownName
                                                                                       : shownName + QStringLiteral(".png");
    } else {
        try {
            auto compress = media::compressChatImage(bytes, name, original);
            payload = co_await compress;
        } catch (...) {
            // The lane may have gone during the compression, so the bubble is dropped only if it
            // is still there; the error goes on in both cases.
            if (self)
                drop(clientId);
            throw;
        }
        if (!self)
            co_return;
        // An original has passed its own limit at the top and is not held to the compressed one.
        if (!original) {
            if (const auto hit = media::checkCompressedImageLimit(payload.bytes.size())) {
                drop(clientId);
                Q_EMIT notice(hit->message());
                co_return;
            }
        }
    }
    ChatMediaSendOptions options;
    // With the same id, sendMedia's own bubble replaces the placeholder instead of joining it.
    options.reuseId = clientId;
    // The preview shows the bytes as they were given, not the compressed ones.
    options.localPreview = bytes;
    const QByteArray payloadBytes = payload.bytes;
    auto send = sendMedia(payloadBytes, payload, QStringLiteral("image"), options);
    co_await send;
}

// Sends a picked file from its path if the upload can stream it, otherwise from memory. The limit
// is checked first on the size the pick reported, before anything is read.
QCoro::Task<void> ChatMediaLane::sendPickedFile(PickedLocalFile file)
{
    // Bytes in hand count by their real length. Without them the reported size is used, and a
    // negative one counts as 0.
    const qint64 count = file.bytes ? file.bytes->size() : std::max<qint64>(file.size, 0);
    if (const auto hit = media::checkMediaLimit(QStringLiteral("file"), count)) {
        Q_EMIT notice(hit->message());
        co_return;
    }
    const QString name = chatLaneFileNamePart(file.name);
    const QString ext = chatLaneExtensionOf(file.name);
    const QString path = file.path.trimmed();
    // On this route the file is never loaded here, so the payload stays empty and the size has to
    // travel in byteSize.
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
        // Off the window's thread and never past the file limit, whatever the pick said.
        QPointer<ChatMediaLane> self(this);
        PickedLocalFile onDisk;
        onDisk.path = path;
        std::optional<QString> refusal;
        try {
            auto reading = readPickedBytes(onDisk, QStringLiteral("file"));
            bytes = co_await reading;
        } catch (const StateError &tooLarge) {
            // Only noted here: the lane may be gone after the read, so the notice waits for the
            // check below.
            refusal = tooLarge.message();
        } catch (const std::exception &) {
            bytes.clear(); // unreadable: sent as it always was, empty
        }
        if (!self)
            co_return;
        if (refusal) {
            Q_EMIT notice(*refusal);
            co_return;
        }
    }
    media::CompressedImage payload;
    payload.bytes = bytes;
    payload.ext = ext;
    payload.name = name;
    // Default options carry no id, so sendMedia draws a new one and the file gets a bubble of its
    // own.
    auto send = sendMedia(bytes, payload, QStringLiteral("file"), ChatMediaSendOptions());
    co_await send;
}

// Runs one send from the bubble to delivery. Each wait may outlast the lane, so self is checked
// before members are used again, and the running mark is checked for a cancel before and after the
// media is made ready. Errors do not leave this method: they end as a failed bubble with a notice.
QCoro::Task<void> ChatMediaLane::sendMedia(QByteArray bytes, media::CompressedImage payload, QString kind,
                                           ChatMediaSendOptions options)
{
    QPointer<ChatMediaLane> self(this);
    const ChatSendContext context = context_;
    const QString clientId = options.reuseId.value_or(newChatClientId());
    const QString sourcePath = options.sourcePath.trimmed();
    // Kept before anything can fail, because retry() reads the content back from here under the
    // same id.
    copies_.keepBytes(clientId, bytes);
    copies_.keepPath(clientId, sourcePath);
    const bool image = kind == QLatin1String("image");
    const bool video = kind == QLatin1String("video");
    const bool av = video || kind == QLatin1String("audio");
    const bool file = kind == QLatin1String("file");

    ChatMessage pending = outgoingBase(context, clientId, kind);
    pending.body = mediaBodyPlaceholder(kind, payload.name);
    if (options.existingMedia) {
        pending.media = options.existingMedia;
    } else {
        ChatMedia fresh;
        fresh.name = payload.name;
        fresh.ext = payload.ext;
        // An upload from a path has an empty payload, so a positive byteSize wins: 5000 with no
        // bytes shows 5000, and 0 with 300 bytes in memory shows 300.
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
    // Media that is already uploaded has no upload to wait for and starts at full progress.
    pending.uploadProgress = options.existingMedia ? 1.0 : 0.0;
    if (image)
        pending.localPreview = options.localPreview.value_or(payload.bytes);
    // The id must be running before the upload starts: setProgress ignores ids that are not, and
    // the checks below would take it for cancelled.
    copies_.startUpload(clientId);
    stage(pending);

    // Own shares of the client and uploader keep both alive through the waits, even if the lane
    // goes.
    std::shared_ptr<CoreClient> client = context.client;
    std::shared_ptr<NimUploader> uploader = context.uploader;
    const QString token = context.session.token;
    std::optional<ChatMessage> sent;
    bool recordPending = false;
    std::exception_ptr failure;
    try {
        auto nim = laneEnsureNim(context);
        co_await nim;
        if (!self)
            co_return;
        ChatMedia media;
        if (options.existingMedia) {
            media = *options.existingMedia;
        } else {
            if (!uploader)
                throw StateError(kLanePathUploadUnavailable);
            // The uploader may still report after the lane is gone, so the callback goes through
            // the guarded pointer.
            NimUploadProgress progress = [self, clientId](double fraction) {
                if (self)
                    self->setProgress(clientId, fraction);
            };
            NimUploadMeta meta;
            if (!sourcePath.isEmpty()) {
                auto upload = uploader->uploadFromPath(sourcePath, payload.name, clientId, progress);
                meta = co_await upload;
            } else {
                auto upload = uploader->upload(payload.bytes, payload.name, image, clientId, progress);
                meta = co_await upload;
            }
            media = meta.toChatMedia(options.durationSeconds, kind);
            // The size known from the prepared video replaces the uploaded one, but only if both
            // sides are positive.
            if (video && payload.width >= 1 && payload.height >= 1) {
                media.width = payload.width;
                media.height = payload.height;
            }
            // A sound clip has no picture, so whatever size or thumbnail the upload result carries
            // is cleared.
            if (kind == QLatin1String("audio")) {
                media.width.reset();
                media.height.reset();
                media.thumbUrl.reset();
            }
        }
        if (!self)
            co_return;
        // A cancel ends the send here, before anything is delivered.
        if (!copies_.uploading(clientId)) {
            copies_.endSend(clientId);
            co_return;
        }
        setProgress(clientId, 1.0);

        // A retry may come with an empty payload; the copy kept under the id then stands in.
        const QByteArray readyBytes = !payload.bytes.isEmpty() ? payload.bytes : copies_.bytesOf(clientId);
        auto ready = laneReadyToSend(readyBytes, kind, media);
        const std::optional<ChatMedia> readyMedia = co_await ready;
        if (!self)
            co_return;
        // Without bytes there is nothing left to try again with, so the retry is closed. With
        // bytes the message only fails and can still be retried.
        if (!readyMedia) {
            copies_.endSend(clientId);
            if (readyBytes.isEmpty()) {
                closeRetry(clientId);
            } else {
                markFailed(clientId);
                Q_EMIT notice(kLaneNoDurationText);
            }
            co_return;
        }
        media = *readyMedia;
        // On the desktop a picture without a usable width and height is completed from its bytes
        // and the payload's size; a payload size of 0 counts as unknown.
        if (context.desktop && image && !(media.width.value_or(0) > 0 && media.height.value_or(0) > 0)) {
            const auto width = payload.width > 0 ? std::optional<int>(payload.width) : std::nullopt;
            const auto height = payload.height > 0 ? std::optional<int>(payload.height) : std::nullopt;
            media = desktopImageReadyToSend(readyBytes, height, width, media);
        }
        // The last point where a cancel can stop the message: from here it is delivered.
        if (!copies_.uploading(clientId)) {
            copies_.endSend(clientId);
            co_return;
        }
        // From this mark on cancelUpload answers false.
        copies_.handOver(clientId);
        // A fresh copy of the bubble, so that its row drops the cancel control.
        change(
            clientId, [](ChatMessage &m) { m.uploadProgress = 1.0; },
            [](const ChatMessage &m) { return m.status == QLatin1String("pending"); });

        // Built from the pending message, so fields that the server leaves empty keep their local
        // values.
        ChatMessage done = pending;
        done.media = media;
        done.uploadProgress.reset();
        if (image)
            done.localPreview = readyBytes.isEmpty() ? pending.localPreview : std::optional<QByteArray>(readyBytes);
        // The direct route delivers first and records afterwards; the other route has the product
        // server do both in one request.
        if (laneWantsP2pSdk(context, kind)) {
            auto conversation = laneP2pConversation(context);
            const QString conversationId = co_await conversation;
            // The session cannot be null here: laneP2pConversation has thrown without one.
            NimDirectSender sender(context.nim->sdk(), context.clock ? *context.clock : systemClock());
            auto direct = sender.sendUploadedP2pMedia(conversationId, kind, media, clientId);
            const NimDirectReceipt receipt = co_await direct;
            // The receipt may carry another client id. The copies follow it, because the kept
            // bytes are read and dropped under the new id below.
            if (self)
                copies_.retarget(clientId, receipt.clientMsgId);
            // Set before the record is tried, so that a failed post still leaves a complete, sent
            // message.
            done.clientMsgId = receipt.clientMsgId;
            done.serverMsgId = receipt.serverMsgId;
            done.sentAt = receipt.sentAt;
            done.status = QStringLiteral("sent");
            try {
                auto resolve = laneCoreConversation(context);
                const qint64 coreConversation = co_await resolve;
                SendMessageOptions record;
                record.media = media;
                record.serverMsgId = receipt.serverMsgId;
                // Tells the server that the message is already out and only needs its record.
                record.delivered = true;
                auto post = client->sendMessage(token, receipt.clientMsgId, coreConversation, kind, record);
                const ChatMessage reply = co_await post;
                done.id = reply.id;
                // The receipt has already given a server id, so a blank one in the reply must not
                // wipe it. The same holds for the other fields that are tested before they are
                // taken.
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
                // Without a record there is no server id to go by, so the message must not pass
                // for one the server holds.
                done.id = -1;
                done.coreBacked = false;
                recordPending = true;
            }
        } else {
            auto resolve = laneCoreConversation(context);
            const qint64 coreConversation = co_await resolve;
            SendMessageOptions record;
            record.media = media;
            auto post = client->sendMessage(token, clientId, coreConversation, kind, record);
            const ChatMessage reply = co_await post;
            done.id = reply.id;
            // No receipt came before on this route, so the reply is the only source and its server
            // id, time and status are taken as they are.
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
        // Set only once delivery has succeeded; an empty value below therefore means the send
        // failed.
        sent = done;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!sent) {
        // After a cancel the id is no longer running, and an error from the stopped upload stays
        // silent.
        if (copies_.uploading(clientId)) {
            markFailed(clientId);
            Q_EMIT notice(presentError(failure));
        }
        copies_.endSend(clientId);
        co_return;
    }
    // Only a send still in the running set may show its message.
    if (!copies_.uploading(clientId)) {
        copies_.endSend(clientId);
        co_return;
    }
    copies_.endSend(clientId);
    ChatMessage result = *sent;
    const QByteArray sentBytes = !payload.bytes.isEmpty() ? payload.bytes : copies_.bytesOf(result.clientMsgId);
    // Not awaited: writing the cache must not hold up the message. The method uses only its
    // arguments, so it can finish without the lane.
    if (image && !sentBytes.isEmpty() && result.media)
        persistImage(context.images, sentBytes, result.clientMsgId, *result.media);
    if (file && result.media) {
        // Takes the first size that is known: the one from the path, then the bytes passed in,
        // then the payload.
        const qint64 size = options.byteSize > 0 ? options.byteSize
                            : !bytes.isEmpty()  ? bytes.size()
                                                : payload.bytes.size();
        result = media::restoreFileBubble(result, payload.name, size, result.media->url, result.media->ext,
                                         result.media->md5);
    }
    // A direct send may have changed the client id, so the bubble is looked for under both, and
    // both go out with the signal so that listeners can match either. The pending bubble is gone
    // before the sent one is announced.
    bubbles_.removeIf([&](const SharedChatMessage &bubble) {
        return bubble->clientMsgId == clientId || bubble->clientMsgId == result.clientMsgId;
    });
    Q_EMIT delivered(result, QStringList{clientId, result.clientMsgId});
    Q_EMIT changed();
    if (recordPending)
        Q_EMIT notice(kRecordPendingText);
    // Also not awaited; a file sent from a path has no bytes here and is copied from that path.
    if (file && result.media)
        cacheFile(context.files, *result.media, sentBytes, sourcePath);
    // The lane lives for the run: only a message whose record is still missing keeps its bytes.
    if (!recordPending)
        copies_.dropBytes(result.clientMsgId);
}

// Stores a sent picture under its thumbnail and full address, so that showing it needs no
// download.
QCoro::Task<void> ChatMediaLane::persistImage(media::ChatImageCache *cache, QByteArray bytes, QString clientId,
                                              ChatMedia media)
{
    if (!cache)
        co_return;
    // Blank and repeated addresses are left out: if the thumbnail and the picture share one, it is
    // written once.
    QStringList urls;
    for (const QString &url : {media.thumbUrl.value_or(QString()).trimmed(), media.url.trimmed()})
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    // The cache is the run's: it outlives every page.
    for (const QString &url : std::as_const(urls)) {
        // Each address has its own try, so one failed write does not stop the next.
        try {
            auto store = cache->storeBytes(bytes, clientId, url);
            co_await store;
        } catch (...) {
            debugLog(QStringLiteral("chat image cache write: ") + redact(failureText(std::current_exception())));
        }
    }
}

// Puts a sent file in the cache, from its path if it has one, otherwise from the bytes. A failure
// is only logged, since the message is already delivered.
QCoro::Task<void> ChatMediaLane::cacheFile(media::ChatFileCache *cache, ChatMedia media, QByteArray bytes,
                                           QString sourcePath)
{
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

// Sends a failed message again under its old client id, so its bubble is replaced. The route
// depends on what is left: a path, kept bytes, an uploaded copy, or nothing, which closes the
// retry.
QCoro::Task<void> ChatMediaLane::retry(ChatMessage message)
{
    const QString id = message.clientMsgId;
    if (copies_.retryClosed(id)) {
        closeRetry(id);
        co_return;
    }
    // A retry tapped twice while its send runs starts nothing new.
    if (copies_.uploading(id) || copies_.preparing(id))
        co_return;
    const QByteArray kept = copies_.bytesOf(id);
    const QString path = copies_.pathOf(id);
    const bool uploaded = laneHttpsUrl(message.media);
    const ChatMedia m = message.media.value_or(ChatMedia());
    const QString kind = message.kind;
    ChatMediaSendOptions options;
    options.reuseId = id;
    options.durationSeconds = m.dur;

    // A file sent from its path never had bytes to keep, so the path is read again. If the upload
    // had already succeeded, it is reused and only delivery is repeated.
    if (kept.isEmpty() && !path.isEmpty() && kind == QLatin1String("file")) {
        media::CompressedImage payload;
        payload.ext = m.ext.isEmpty() ? chatLaneExtensionOf(m.name) : m.ext;
        payload.name = m.name.isEmpty() ? QStringLiteral("file") : chatLaneFileNamePart(m.name);
        options.sourcePath = path;
        options.byteSize = m.size > 0 ? m.size : 0;
        if (uploaded)
            options.existingMedia = m;
        auto send = sendMedia(QByteArray(), payload, QStringLiteral("file"), options);
        co_await send;
        co_return;
    }
    if (kept.isEmpty()) {
        // Without bytes only a finished upload can be sent, and it needs a valid md5, because
        // laneReadyToSend could not rebuild one.
        if (!uploaded || !isValidMd5(m.md5)) {
            closeRetry(id);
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
    // The upload had succeeded and only delivery failed: the remote copy is reused, and the bytes
    // go along for the preview, the cache and a missing md5.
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
        QPointer<ChatMediaLane> self(this);
        try {
            auto send = sendImageBytes(kept, name, true, id, false);
            co_await send;
        } catch (...) {
            // sendImageBytes throws when the picture cannot be prepared, and here the error
            // becomes a notice.
            if (self)
                Q_EMIT notice(presentError(std::current_exception()));
        }
        co_return;
    }
    if (kind == QLatin1String("audio") || kind == QLatin1String("video")) {
        // A clip goes again the way a picked one goes: checked against its limits, a voice
        // clip probed only when its duration is not known, a video made ready again.
        PickedLocalFile file;
        // The clip needs a name with an extension: an unnamed video with ext "mp4" becomes
        // "video.mp4".
        file.name = !m.name.isEmpty() ? m.name : kind;
        if (chatLaneExtensionOf(file.name).isEmpty() && !m.ext.isEmpty())
            file.name += QLatin1Char('.') + m.ext;
        file.bytes = kept;
        file.size = kept.size();
        auto send = sendPickedAv(m.dur, kind, file, id);
        co_await send;
        co_return;
    }
    // Whatever is left goes as a plain file, and a file carries no duration.
    media::CompressedImage payload;
    payload.bytes = kept;
    payload.ext = m.ext;
    payload.name = m.name.isEmpty() ? QStringLiteral("file") : m.name;
    options.durationSeconds.reset();
    auto send = sendMedia(kept, payload, QStringLiteral("file"), options);
    co_await send;
}

} // namespace orvane

#include "moc_chat_media_lane.cpp"
