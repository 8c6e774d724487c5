/*
 * Turns a video into a payload fit to send by looping over encode attempts until one output passes
 * its check. Each pass transcodes the input, reads the output back, builds a payload and has it
 * checked; the verdict either ends the loop or picks the next attempt. Failures travel as
 * exceptions: the inner handler turns the one retryable text into a verdict, and the outer one
 * holds anything else until the temporary files have been dealt with.
 */
#include "media/video/video_prepare.h"

#include "media/video/video_spec_worker.h"
#include "media/video/video_temp_files.h"
#include "media/video/video_transcode.h"

#include <QFileInfo>

namespace orvane::media {

namespace {

[[noreturn]] void failVideo(const QString &text) { throw StateError(text); }

QString failedText() { return QString::fromUtf16(kVideoProcessFailedText); }

// An encoder that reached its byte budget stops there and still ends well, with a valid but
// shorter file: more than a second short of the probed input, it is no usable file.
bool cutShort(int inputSeconds, int outputSeconds)
{
    // For a 30 second input, 29 seconds is accepted and 28 is cut short; an input length of 0 is
    // unknown, so nothing is compared.
    return inputSeconds > 0 && inputSeconds - outputSeconds > 1;
}

// What ended one attempt: a retry reason with the check's text, or nothing when it passed.
struct AttemptVerdict
{
    std::optional<VideoSendPayload> payload;
    VideoTranscodeRetryReason reason = VideoTranscodeRetryReason::exportFailed;
    QString text;
};

} // namespace

QCoro::Task<VideoSendPayload> prepareVideoForSend(HostChannel &channel, QByteArray bytes, int durationSeconds,
                                                  QString name, QString path, QString job)
{
    QString input = path.trimmed();
    if (!input.isEmpty()) {
        const QFileInfo info(input);
        if (!info.isFile() || info.size() < 1)
            failVideo(failedText());
    } else {
        input = writeVideoTemp(bytes, name);
    }
    // The input is on disk from here on, so this reference to the bytes is dropped before the long
    // waits below.
    bytes.clear();

    const VideoEncoderSettingPlan plan = planVideoEncoderSettings(videoTargetBitrate(durationSeconds));
    VideoEncodeAttempt attempt;
    QString lastOutput;
    std::exception_ptr failure;
    std::optional<VideoSendPayload> sent;
    try {
        while (!sent) {
            // The rejected output of the previous pass goes before the next encode, so outputs do
            // not pile up over the attempts.
            if (!lastOutput.isEmpty() && lastOutput != input) {
                deleteVideoTemp(lastOutput);
                lastOutput.clear();
            }
            AttemptVerdict verdict;
            try {
                const VideoAttemptRequest request = videoAttemptRequest(attempt, plan);
                auto transcode = transcodeVideoForSend(channel, input, request.applyEncoderSettings, request.label,
                                                       durationSeconds, request.longEdge, request.setBitrate,
                                                       request.setCbr, job);
                const TranscodedVideo result = co_await transcode;
                lastOutput = result.outputPath;
                auto read = readTranscodedBytes(result.outputPath);
                const QByteArray output = co_await read;
                std::optional<VideoSendPayload> payload = payloadFromTranscode(name, result, output);
                // This throw lands in the handler below, which matches the text and counts it as
                // exportFailed.
                if (!payload || cutShort(durationSeconds, payload->durationSeconds))
                    failVideo(failedText());
                auto check = checkTranscodedVideoOffMain(payload->bytes, payload->durationSeconds, payload->ext,
                                                         payload->width, payload->height, payload->size,
                                                         videoCheckStage(attempt));
                const std::optional<VideoSpecHit> hit = co_await check;
                if (!hit) {
                    verdict.payload = std::move(payload);
                } else if (hit->reason == VideoSpecReason::Bitrate) {
                    verdict.reason = VideoTranscodeRetryReason::bitrateOver;
                    verdict.text = hit->text;
                } else if (hit->reason == VideoSpecReason::Level) {
                    verdict.reason = VideoTranscodeRetryReason::levelOver;
                    verdict.text = hit->text;
                } else {
                    // A text other than failedText() is rethrown by the handler below, so a reason
                    // such as the container ends the run without another attempt.
                    failVideo(hit->text);
                }
            } catch (const StateError &error) {
                // Only "no usable file" moves on to the next encoder; a check's text is final.
                if (error.message() != failedText())
                    throw;
                verdict.reason = VideoTranscodeRetryReason::exportFailed;
                verdict.text = error.message();
            }
            if (verdict.payload) {
                sent = std::move(verdict.payload);
                break;
            }
            // Exports failing throughout go from withSettings at 1920 to plain at 1920, then plain
            // at 1280, then stop; a bit rate or level hit at 1920 goes straight to 1280 in the
            // same mode.
            const std::optional<VideoEncodeAttempt> next = nextVideoEncodeAttempt(attempt, verdict.reason);
            if (!next) {
                failVideo(verdict.reason == VideoTranscodeRetryReason::bitrateOver
                              ? QStringLiteral("视频码率超出上限（已尝试 720p 仍超过 5.6 Mbps）")
                              : verdict.text);
            }
            attempt = *next;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both come through here, which is why the exception was stored and is
    // rethrown only after the deletions.
    deleteVideoTemp(input);
    if (!lastOutput.isEmpty() && lastOutput != input)
        deleteVideoTemp(lastOutput);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*sent);
}

} // namespace orvane::media
