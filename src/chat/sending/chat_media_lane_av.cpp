/*
 * Takes a picked audio or video file from choice to upload. A file of the wrong kind is refused,
 * and a video that comes only as a path goes to sendVideoFromPath. Otherwise the bytes are read, a
 * pending bubble is staged, and the clip is probed where needed and held to the limits. Audio then
 * goes straight to sendMedia, while video passes through transcodeThenSend first. The lane can go
 * away, or a video job can be cancelled, during a co_await, so that is checked again before
 * members are touched.
 */
#include "chat/sending/chat_media_lane.h"

#include "chat/sending/chat_lane_names.h"
#include "core/async/sleep.h"
#include "core/base/time_source.h"
#include "core/records/message_body.h"
#include "media/av/av_probe.h"
#include "media/pictures/image_compress.h"
#include "media/media_labels.h"
#include "media/media_limits.h"
#include "media/files/picked_file_reading.h"
#include "core/transport/errors.h"

#include <QFileInfo>
#include <QPointer>
#include <chrono>

namespace orvane {

const QString ChatMediaLane::kPickAudioText = QStringLiteral("请选择音频文件");
const QString ChatMediaLane::kPickVideoText = QStringLiteral("请选择视频文件");

QCoro::Task<void> ChatMediaLane::sendPickedAv(std::optional<int> durationSeconds, QString kind, PickedLocalFile file,
                                              std::optional<QString> reuseId)
{
    const bool audio = kind == QLatin1String("audio");
    const QString mime = file.mime.value_or(QString());
    // Only a clear mismatch is refused: a file that looks like both kinds, or like neither,
    // passes.
    if (audio && media::looksLikeVideo(file.name, mime) && !media::looksLikeAudio(file.name, mime)) {
        Q_EMIT notice(kPickAudioText);
        co_return;
    }
    if (!audio && media::looksLikeAudio(file.name, mime) && !media::looksLikeVideo(file.name, mime)) {
        Q_EMIT notice(kPickVideoText);
        co_return;
    }
    if (!audio && !file.bytes && !file.path.trimmed().isEmpty()) {
        // sendVideoFromPath ignores sizes below 1, so a size that was not filled in is read from
        // the disk.
        auto send = sendVideoFromPath(file.name, file.path, file.size > 0 ? file.size : QFileInfo(file.path).size(), reuseId);
        co_await send;
        co_return;
    }
    QPointer<ChatMediaLane> self(this);
    QByteArray bytes = file.bytes.value_or(QByteArray());
    if (bytes.isEmpty() && !file.path.trimmed().isEmpty()) {
        // Off the window's thread and never past the kind's limit.
        PickedLocalFile onDisk;
        onDisk.path = file.path.trimmed();
        std::optional<QString> refusal;
        try {
            auto reading = readPickedBytes(onDisk, kind);
            bytes = co_await reading;
        } catch (const StateError &tooLarge) {
            // Kept as text and emitted after the check of self, since the exception can arrive
            // after a suspension.
            refusal = tooLarge.message();
        } catch (const std::exception &) {
            bytes.clear(); // unreadable: the probe below says so
        }
        if (!self)
            co_return;
        if (refusal) {
            Q_EMIT notice(*refusal);
            co_return;
        }
    }
    // A copy, so a setContext during a suspension does not change the session or hooks for the
    // steps below.
    const ChatSendContext context = context_;
    const QString clientId = reuseId.value_or(newChatClientId());
    const QString name = chatLaneFileNamePart(file.name);
    const QString ownExt = chatLaneExtensionOf(file.name);
    const QString ext = !ownExt.isEmpty() ? ownExt : audio ? QStringLiteral("m4a") : QStringLiteral("mp4");
    // Audio has no job. Its 0 matches no video, since beginVideoJob counts up before it hands out
    // a serial. The held path is empty because the bytes are already in memory.
    const quint64 serial = audio ? 0 : beginVideoJob(clientId, QString());
    // self is tested first, so videoJobLive is not called on a lane that is gone.
    auto live = [&] { return self && (audio || videoJobLive(clientId, serial)); };

    ChatMessage pending = outgoingBase(context, clientId, kind);
    pending.body = mediaBodyPlaceholder(kind, name);
    ChatMedia staged;
    staged.name = name;
    staged.size = bytes.size();
    staged.ext = ext;
    // A duration below 1 second counts as unknown; the same test below decides whether audio is
    // probed.
    if (durationSeconds && *durationSeconds >= 1)
        staged.dur = durationSeconds;
    pending.media = staged;
    pending.uploadProgress = 0.0;
    pending.videoProcessing = !audio;
    stage(pending);
    copies_.prepare(clientId);
    // Waits for the staged bubble to be painted before the probe starts; without a page's hook a
    // zero-length sleep takes its place.
    auto paint = context.paintSoon ? context.paintSoon() : sleepFor(systemTimers(), std::chrono::milliseconds(0));
    co_await paint;
    if (!live())
        co_return;

    media::AvProbeResult probe;
    // A video is probed also when its duration is known: its check needs the frame size,
    // which only the file itself tells.
    if (!audio || !durationSeconds || *durationSeconds < 1) {
        try {
            auto probing = context.probeAv ? context.probeAv(bytes, name) : media::probeAvBytes(bytes, name);
            probe = co_await probing;
        } catch (...) {
            // A cancelled job has already dropped its bubble, so its failed probe ends without a
            // notice.
            if (!live())
                co_return;
            if (!audio)
                releaseVideoJob(clientId, serial);
            drop(clientId);
            Q_EMIT notice(QStringLiteral("无法读取时长"));
            co_return;
        }
        if (!live())
            co_return;
        // The picker's duration only fills a gap: with 12 from the picker, a probe of 0 becomes
        // 12, but a probe of 11 stays 11.
        if (!audio && probe.durationSeconds < 1 && durationSeconds && *durationSeconds >= 1)
            probe.durationSeconds = *durationSeconds;
    } else {
        probe.durationSeconds = *durationSeconds;
    }
    if (const auto hit = media::checkAvPreflight(kind, bytes.size(), probe.durationSeconds, probe.width, probe.height)) {
        // Released, not dropped, because this job holds no file on disk.
        if (!audio)
            releaseVideoJob(clientId, serial);
        drop(clientId);
        Q_EMIT notice(hit->message());
        co_return;
    }
    if (!audio) {
        // The serial goes along, so a cancel during the transcode still ends this same job.
        auto send = transcodeThenSend(serial, name, probe, clientId, bytes.size(), bytes, QString());
        co_await send;
        co_return;
    }
    media::CompressedImage payload;
    payload.bytes = bytes;
    payload.ext = ext;
    payload.name = name;
    ChatMediaSendOptions options;
    options.reuseId = clientId;
    options.durationSeconds = probe.durationSeconds;
    auto send = sendMedia(bytes, payload, kind, options);
    co_await send;
}

} // namespace orvane
