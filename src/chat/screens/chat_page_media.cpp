/*
 * Carries pictures, files, videos and voice clips from the page's pickers to the conversation's
 * media lane, and folds the lane's bubbles back into the shown history. Each send road asks the
 * write gate, refreshes the lane's context through `laneWithContext()`, then awaits the lane,
 * which may outlive the page. The way back runs over the lane's signals: a change rebuilds the
 * list from `messages_` plus the bubbles, a delivery swaps the replaced rows for the final
 * message. `laneShown_` links one merge to the next, and `fileMemory_` gives file messages back
 * what this device knows of them.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/composer/clipboard_image_size.h"
#include "chat/chat_run_services.h"
#include "chat/composer/chat_draft_store.h"
#include "chat/composer/file_dialog_port.h"
#include "chat/composer/pick_local_file.h"
#include "chat/sending/chat_media_lane.h"
#include "chat/sending/chat_outbox.h"
#include "chat/rows/chat_message_kind.h"
#include "chat/screens/chat_message_list_model.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/image_dimensions.h"
#include "core/records/message_body.h"
#include "core/base/redact.h"
#include "im/send/direct_send.h"
#include "im/send/nim_uploader.h"
#include "im/session/nim_session.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "media/pictures/image_compress.h"
#include "media/media_limits.h"
#include "media/media_labels.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/photo_pickers.h"
#include "media/video/video_temp_files.h"
#include "media/media_workers.h"
#include "media/av/voice_recorder.h"
#include "media/files/picked_file_reading.h"
#include "media/voice/voice_file_player.h"
#include "media/voice/voice_playback.h"
#include "chat/rows/chat_audio_playback.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace orvane {

// The lane's texts; spelt out here, since statics of two files have no order between them.
const QString ChatPageState::kMediaGoneText = QStringLiteral("原文件已不在本地，请重新选择文件发送");
const QString ChatPageState::kRecordPendingText = QStringLiteral("已发出，消息记录还没写上");
const QString ChatPageState::kStickerInvalidText = QStringLiteral("表情图片无效");

namespace {

// The user text of a failed pick: a platform failure about size (or without text) is the
// file limit's.
QString mediaPickFailureText(const std::exception_ptr &failure)
{
    const QString text = presentError(failure);
    if (text.trimmed().isEmpty() || text.contains(QLatin1String("size"), Qt::CaseInsensitive))
        return QStringLiteral("文件过大（>100MB）");
    return text;
}

// A coroutine rather than a plain value, so that both arms of the conditional in `audioPlayback()`
// answer with a task.
QCoro::Task<media::VoicePlaybackReady> voiceLandingWithoutCache()
{
    co_return media::VoicePlaybackReady::failed(QString());
}

} // namespace

ChatHistory ChatPageState::fillFileMemory(const ChatHistory &list)
{
    // The list this filled last, while the memory has learned nothing since (that pass
    // included), comes out the same: an idle poll of a long history is not walked again.
    const quint64 before = fileMemory_.revision();
    if (fileFilledSettled_ && before == fileFilledRevision_ && sameChatHistory(fileFilled_, list))
        return list;
    // The list itself while nothing is filled in: an unchanged history stays the same list,
    // which the poll tells from a changed one without comparing its messages.
    ChatHistory filled = list;
    // Only file messages are looked at. A row is replaced by a new shared message just where the
    // memory added something, so the other rows keep their pointers.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const SharedChatMessage &message = list.at(i);
        if (!message->isFile())
            continue;
        const ChatMessage restored = fileMemory_.fill(*message);
        fileMemory_.note(restored);
        if (!(restored == *message))
            filled[i] = shareChatMessage(restored);
    }
    // The filled list is remembered, not the one passed in: the shortcut above hits when the
    // caller comes back with the result of the previous pass.
    fileFilled_ = filled;
    fileFilledRevision_ = fileMemory_.revision();
    // A pass that taught the memory something is not settled, since rows walked earlier in it were
    // filled from the older state. Example: it starts at revision 7 and ends at 8, so the next
    // call walks again; that one starts and ends at 8, and the call after it returns at once.
    fileFilledSettled_ = fileFilledRevision_ == before;
    return filled;
}

// Both pointers are borrowed and may be null. They are read anew at each send and each voice
// landing, so a later call takes effect from the next one on; the caller keeps the caches alive
// meanwhile.
void ChatPageState::setMediaCaches(media::ChatImageCache *images, media::ChatFileCache *files)
{
    imageCache_ = images;
    fileCache_ = files;
}

// Resolved on first use and then kept, so the signals are connected once. The key joins account
// and conversation, which is how pages on the same chat reach the same lane of the run's outbox.
ChatMediaLane &ChatPageState::lane()
{
    if (!lane_) {
        const QString key = chatDraftKeyOf(params_.session.accid, params_.conversation);
        if (!services_.run || !services_.run->outbox) {
            // A page alone (a test, a host without the run's services): its sends go with it.
            ownOutbox_ = std::make_unique<ChatOutbox>();
            lane_ = &ownOutbox_->lane(key);
        } else {
            lane_ = &services_.run->outbox->lane(key);
        }
        // The page is the receiver of each connection, so they end with it while a lane of the
        // run's outbox lives on.
        connect(lane_, &ChatMediaLane::changed, this, &ChatPageState::mergeLane);
        connect(lane_, &ChatMediaLane::delivered, this, &ChatPageState::onLaneDelivered);
        connect(lane_, &ChatMediaLane::notice, this, [this](const QString &text) {
            if (mounted())
                Q_EMIT snack(text);
        });
    }
    return *lane_;
}

// Reading the copies can be the first use of the lane, which then has to be looked up and
// connected; that is why the const is cast away.
const ChatMediaCopies &ChatPageState::mediaCopies() const
{
    return const_cast<ChatPageState *>(this)->lane().copies();
}

// Every road that sends goes through here rather than `lane()`: client, conversation and caches
// can have changed since the last send, and the lane works with the context set last.
ChatMediaLane &ChatPageState::laneWithContext()
{
    ChatSendContext context;
    context.client = client();
    context.session = params_.session;
    context.conversation = historyConversation();
    context.nim = params_.nim;
    context.uploader = params_.uploader;
    context.clock = &clock();
    context.desktop = params_.desktop;
    context.directSend = services_.directSend;
    context.images = imageCache_;
    context.files = fileCache_;
    context.paintSoon = hooks_.paintSoon;
    context.timers = &timers_;
    context.videoChannel = videoChannel_;
    ChatMediaLane &target = lane();
    target.setContext(std::move(context));
    return target;
}

// Merges by client id, with the lane's rows placed last. Example: the list holds A sent, B
// pending, C failed; the lane has B and D; `laneShown_` is {B, C}. A stays, the list's B gives way
// to the lane's, C goes because the lane dropped it, and the result is A, B, D with `laneShown_`
// now {B, D}.
ChatHistory ChatPageState::withLaneBubbles(const ChatHistory &list)
{
    const ChatHistory &bubbles = lane().bubbles();
    QSet<QString> now;
    for (const SharedChatMessage &bubble : bubbles)
        now.insert(bubble->clientMsgId);
    ChatHistory merged;
    QSet<QString> sentIds;
    for (const SharedChatMessage &message : list) {
        const bool sent = message->status == QLatin1String("sent");
        // The lane's copy is the current one; one the lane dropped (cancelled, forgotten) goes.
        if (!sent && (now.contains(message->clientMsgId) || laneShown_.contains(message->clientMsgId)))
            continue;
        if (sent)
            sentIds.insert(message->clientMsgId);
        merged.append(message);
    }
    // A message already in the list as sent wins over a bubble with the same id, or it would show
    // twice.
    for (const SharedChatMessage &bubble : bubbles) {
        if (sentIds.contains(bubble->clientMsgId))
            continue;
        fileMemory_.note(*bubble);
        merged.append(bubble);
    }
    // Replaced only after the loops: the first one needs the ids of the previous merge to
    // recognise rows the lane has dropped since.
    laneShown_ = now;
    return merged;
}

// Appends to a freshly loaded history the pending and failed rows on screen that it lacks. A row
// whose id was loaded is not added again, and one with an empty id is left out, since it could not
// be matched. Example: loaded a, b; on screen a sent, c failed; the result is a, b, c.
ChatHistory ChatPageState::withUnsentKept(const ChatHistory &loaded) const
{
    QSet<QString> loadedIds;
    for (const SharedChatMessage &message : loaded)
        loadedIds.insert(message->clientMsgId);
    ChatHistory kept = loaded;
    for (const SharedChatMessage &message : messages_) {
        const bool unsent = message->status == QLatin1String("pending") || message->status == QLatin1String("failed");
        if (unsent && !message->clientMsgId.isEmpty() && !loadedIds.contains(message->clientMsgId))
            kept.append(message);
    }
    return kept;
}

void ChatPageState::mergeLane()
{
    if (!mounted())
        return;
    const ChatHistory merged = withLaneBubbles(messages_);
    // The flag is set only when the merge made the list longer while the view was pinned to the
    // latest. Mere progress on a bubble keeps the length and leaves it false.
    showMessages(merged, merged.size() > messages_.size() && pinnedToLatest());
}

void ChatPageState::onLaneDelivered(const ChatMessage &message, const QStringList &replaced)
{
    if (!mounted())
        return;
    fileMemory_.note(message);
    // The replaced ids leave both the memory of lane rows and the list, so neither the old bubble
    // nor a stale id affects the next merge.
    for (const QString &id : replaced)
        laneShown_.remove(id);
    ChatHistory list = historyWithout(messages_, replaced);
    list.append(shareChatMessage(message));
    showMessages(list, false);
    // Emitted after the list is shown, and whether or not the view was pinned, unlike in
    // `mergeLane()`.
    Q_EMIT stickToLatest();
    syncReadState();
}

QCoro::Task<void> ChatPageState::sendImageBytes(QByteArray bytes, QString name, bool original,
                                                std::optional<QString> reuseId, bool skipCompress)
{
    if (refusedByWriteGate())
        co_return;
    // The lane runs the send to its end, also when this page goes meanwhile.
    auto send = laneWithContext().sendImageBytes(std::move(bytes), std::move(name), original, std::move(reuseId),
                                                 skipCompress);
    co_await send;
}

QCoro::Task<void> ChatPageState::sendPickedFile(PickedLocalFile file)
{
    if (refusedByWriteGate())
        co_return;
    auto send = laneWithContext().sendPickedFile(std::move(file));
    co_await send;
}

QCoro::Task<void> ChatPageState::pickAndSendFile()
{
    QPointer<ChatPageState> self(this);
    // A borrowed dialog port is handed on without ownership; else the composer's dialogs.
    std::shared_ptr<FileDialogPort> dialogs =
        fileDialogs_ ? std::shared_ptr<FileDialogPort>(std::shared_ptr<void>(), fileDialogs_) : draftDialogs();
    // Covers the pick and the send alike, so a failure of either reaches the user through
    // `mediaPickFailureText()`. The write gate is asked in `sendPickedFile()`, after the dialog.
    try {
        auto picking = pickLocalFile(std::move(dialogs), std::nullopt);
        const std::optional<PickedLocalFile> file = co_await picking;
        if (gone(self) || !file)
            co_return;
        auto send = self->sendPickedFile(*file);
        co_await send;
    } catch (...) {
        if (!gone(self))
            Q_EMIT self->snack(mediaPickFailureText(std::current_exception()));
    }
}

QCoro::Task<void> ChatPageState::pickAndSendVideo()
{
    QPointer<ChatPageState> self(this);
    if (refusedByWriteGate())
        co_return;
    // The picker runs on the composer's dialogs, which the coroutine keeps alive.
    media::DesktopPhotoChannel photo(draftDialogs());
    try {
        auto pick = pickVideoFile(photo, QStringLiteral("video/*,.mp4,.mov,.m4v,.webm,.3gp,.avi,.mkv"));
        const std::optional<PickedVideoFile> video = co_await pick;
        if (gone(self) || !video)
            co_return;
        const QString mime = video->mime.value_or(QString());
        // Refused only when it looks like audio and not also like video: a file that matches both
        // goes on as a video.
        if (media::looksLikeAudio(video->name, mime) && !media::looksLikeVideo(video->name, mime)) {
            media::deleteVideoTemp(video->path);
            Q_EMIT snack(ChatMediaLane::kPickVideoText);
            co_return;
        }
        // Asked a second time because the chat may have stopped taking messages while the dialog
        // was open.
        if (refusedByWriteGate())
            co_return;
        auto send = laneWithContext().sendVideoFromPath(video->name, video->path, video->size);
        co_await send;
    } catch (...) {
        if (!gone(self))
            Q_EMIT snack(presentError(std::current_exception()));
    }
}

QCoro::Task<void> ChatPageState::sendPickedAv(std::optional<int> durationSeconds, QString kind, PickedLocalFile file,
                                              std::optional<QString> reuseId)
{
    if (refusedByWriteGate())
        co_return;
    auto send = laneWithContext().sendPickedAv(durationSeconds, std::move(kind), std::move(file), std::move(reuseId));
    co_await send;
}

QCoro::Task<void> ChatPageState::sendHoldToTalk(media::VoiceResult clip)
{
    // The recorded clip is a temp file owned by whoever holds the result: each road that ends
    // without sending has to delete it, here and in the two methods below.
    if (refusedByWriteGate()) {
        media::deleteVoiceTemp(clip.path);
        co_return;
    }
    auto send = sendHoldToTalkAsAudio(std::move(clip));
    co_await send;
}

QCoro::Task<void> ChatPageState::sendHoldToTalkAsAudio(media::VoiceResult result)
{
    if (!mounted()) {
        media::deleteVoiceTemp(result.path);
        co_return;
    }
    // The clip belongs to the conversation once recorded: the lane sends it also when this
    // page goes while the file is read.
    auto send = sendClipAway(QPointer<ChatMediaLane>(&laneWithContext()), std::move(result));
    co_await send;
}

// Uses its arguments alone and no member of the page, because the page may be gone once the read
// completes. The lane is held weakly and checked after that wait.
QCoro::Task<void> ChatPageState::sendClipAway(QPointer<ChatMediaLane> lane, media::VoiceResult result)
{
    QByteArray bytes;
    try {
        PickedLocalFile source;
        source.path = result.path;
        auto read = readPickedBytes(source, QStringLiteral("audio"));
        bytes = co_await read;
    } catch (...) {
        // A failed read is turned into an empty one, so both end in the same branch below.
        bytes.clear();
    }
    // The clip is deleted in either case; the notice needs a lane that is still there to carry it.
    if (!lane || bytes.isEmpty()) {
        media::deleteVoiceTemp(result.path);
        if (lane)
            Q_EMIT lane->notice(QStringLiteral("无法读取语音"));
        co_return;
    }
    PickedLocalFile file;
    // The name comes from the clock in microseconds: at 1700000000000000 it is
    // v_1700000000000000.m4a.
    file.name = QStringLiteral("v_") + QString::number(systemClock().nowMicros()) + QStringLiteral(".m4a");
    file.bytes = bytes;
    file.mime = QStringLiteral("audio/mp4");
    const int seconds = media::voiceDurationSeconds(result.milliseconds);
    // Held back until the temp file is deleted, then thrown on to the caller, so the clip goes
    // after a failed send too. The lane was given the bytes, not the path.
    std::exception_ptr failure;
    try {
        auto send = lane->sendPickedAv(seconds, QStringLiteral("audio"), file);
        co_await send;
    } catch (...) {
        failure = std::current_exception();
    }
    media::deleteVoiceTemp(result.path);
    if (failure)
        std::rethrow_exception(failure);
}

// Made on first use and owned by the page as its QObject parent. The landing reads `fileCache_`
// each time it runs, so a cache set after the store was made is still used.
ChatAudioPlayback &ChatPageState::audioPlayback()
{
    if (!audio_) {
        // The cache is the run's and outlives every page; without one nothing can be landed.
        // The store is this page's child, so the page is there whenever it asks.
        ChatAudioPlayback::Landing landing = [this](ChatMessage message) {
            const bool own = message.senderAccid == params_.session.accid;
            return fileCache_ ? media::landVoiceForPlayback(*fileCache_, message.media, own)
                              : voiceLandingWithoutCache();
        };
        audio_ = new ChatAudioPlayback(std::move(landing), [] { return media::createVoiceFilePlayer(); }, timers_, this);
    }
    return *audio_;
}

// Needs neither the write gate nor a fresh context, as it starts no send.
void ChatPageState::cancelUpload(const QString &clientId) { lane().cancelUpload(clientId); }

// Sends again by the route the message's kind asks for, without waiting for the end. Text and
// location pass on the old client id, so the retry keeps its identity instead of getting a new
// one. A location message without a location does nothing.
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
        if (message.location)
            sendLocation(*message.location, message.clientMsgId);
        return;
    case ChatRetryRoute::media:
        retryMedia(message);
        return;
    }
}

// Takes the message by value: `retryFailed()` does not await it, so a reference to the caller's
// message could end before the retry does.
QCoro::Task<void> ChatPageState::retryMedia(ChatMessage message)
{
    if (refusedByWriteGate())
        co_return;
    auto retry = laneWithContext().retry(std::move(message));
    co_await retry;
}

} // namespace orvane
