/*
 * Drives one transcode attempt over a host channel: it builds the request, sends it, checks the
 * reply and the output file, then logs size, bit rate and H.264 label. Failures found on the way
 * become a GiveUp, which is logged once and turned into the state or timeout error. A cancel and a
 * wrongly typed reply bypass that path and reach the caller without a failure line. Cancelling is
 * a separate call on the same channel.
 */
#include "media/video/video_transcode.h"

#include "core/base/debug_log.h"
#include "core/records/chat_media.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane::media {
namespace {

// Carries a failed attempt to the outer handler in transcodeVideoForSend, which catches it, so it
// does not reach the caller. The code is logged and picks the exception; the detail goes to the
// log alone.
struct GiveUp
{
    QString code;
    QString detail;
};

QString noSpace(const QString &text)
{
    // Log fields are separated by spaces, so whitespace inside a value is removed and an empty
    // value becomes "-", which keeps the line splittable.
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("\\s")));
    return out.isEmpty() ? QStringLiteral("-") : out;
}

void logFailure(const QString &code, const QString &label, int edge, qint64 inputSize, int duration,
                const QString &detail)
{
    // Negative sizes and durations are written as 0, and simplified() folds line breaks in the
    // detail so the entry stays on one line.
    debugLog(QStringLiteral("video_transcode_fail code=%1 attempt=%2 edge=%3 in=%4b dur=%5s err=%6")
                 .arg(code, label)
                 .arg(edge)
                 .arg(std::max<qint64>(inputSize, 0))
                 .arg(std::max(duration, 0))
                 .arg(detail.simplified()));
}

[[noreturn]] void raiseGiveUp(const QString &code)
{
    // A timeout gets its own exception type and text, so it is not taken for the failure that lets
    // the pipeline try its next attempt.
    if (code == QLatin1String("timeout"))
        throw TimeoutException(QString::fromUtf16(kVideoProcessTimeoutText));
    throw StateError(QString::fromUtf16(kVideoProcessFailedText));
}

// A reply number truncated to a whole value; 0 when absent.
int replyInt(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    if (!value.isValid() || value.isNull())
        return 0;
    if (channelInteger(value))
        return int(value.toLongLong());
    // Truncation goes toward zero: a duration of 12.9 becomes 12.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return int(std::trunc(value.toDouble()));
    throw VideoReplyTypeError(QStringLiteral("reply \"%1\" is not a number").arg(key));
}

QString replyText(const QVariantMap &reply, const QString &key)
{
    const QVariant value = reply.value(key);
    // An absent or null value reads as empty text, for which the caller picks a default or fails;
    // a value of another type throws.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() != QMetaType::QString)
        throw VideoReplyTypeError(QStringLiteral("reply \"%1\" is not a text").arg(key));
    return value.toString();
}

QFuture<H264ProfileLevelLabel> labelInWorker(const QString &path)
{
    // The label needs the file's bytes in memory, so for a large output both the read and the
    // parse leave the calling thread.
    noteWorkerStarted(QStringLiteral("h264Label"));
    return QtConcurrent::run(&h264LabelOfFile, path);
}

} // namespace

QList<std::pair<QString, QVariant>> videoTranscodeRequest(const QString &inputPath, bool applyEncoderSettings,
                                                          const QString &attemptLabel, int durationSeconds,
                                                          int longEdge, bool setBitrate, bool setCbr)
{
    // A zero or negative edge becomes 1920, which also selects level 41 below.
    const int edge = longEdge > 0 ? longEdge : 1920;
    const QString label = !attemptLabel.isEmpty() ? attemptLabel
                          : applyEncoderSettings  ? QStringLiteral("with_settings")
                                                  : QStringLiteral("plain");
    // The order is relied on in code: transcodeVideoForSend reads "long_edge" at index 3 and
    // "attempt" at index 8, so a key inserted before them breaks it. The level switches just above
    // 1280: an edge of 1280 asks for 31, 1281 for 41.
    return {{QStringLiteral("path"), inputPath},
            {QStringLiteral("bitrate"), videoTargetBitrate(durationSeconds)},
            {QStringLiteral("max_bytes"), videoTranscodeMaxBytes(durationSeconds)},
            {QStringLiteral("long_edge"), edge},
            {QStringLiteral("apply_encoder_settings"), applyEncoderSettings},
            {QStringLiteral("set_bitrate"), setBitrate},
            {QStringLiteral("set_cbr"), setCbr},
            {QStringLiteral("h264_level"), edge > 1280 ? 41 : 31},
            {QStringLiteral("attempt"), label},
            {QStringLiteral("dur"), durationSeconds}};
}

H264ProfileLevelLabel h264LabelOfFile(const QString &path)
{
    QByteArray bytes;
    // A failed read is handled like an empty file, because the label serves the log and must not
    // fail an attempt whose output already exists.
    try {
        bytes = readFileBytesSync(path);
    } catch (const Failure &) {
    }
    if (bytes.isEmpty())
        return {QStringLiteral("-"), QStringLiteral("-")};
    return h264ProfileLevelLabel(bytes);
}

QCoro::Task<TranscodedVideo> transcodeVideoForSend(HostChannel &channel, QString inputPath,
                                                   bool applyEncoderSettings, QString attemptLabel,
                                                   int durationSeconds, int longEdge, bool setBitrate,
                                                   bool setCbr, QString job)
{
    const auto request = videoTranscodeRequest(inputPath, applyEncoderSettings, attemptLabel, durationSeconds,
                                               longEdge, setBitrate, setCbr);
    // Read back from the request so that the log shows the values after defaults, not the raw
    // arguments.
    const int edge = request[3].second.toInt();
    const QString label = request[8].second.toString();
    QVariantMap arguments;
    for (const auto &[key, value] : request)
        arguments.insert(key, value);
    if (!job.isEmpty())
        arguments.insert(QStringLiteral("job"), job);

    // Used for the log alone. A missing input counts as 0 bytes and does not stop the request; the
    // channel gives its own answer to it.
    qint64 inputSize = 0;
    if (const QFileInfo info(inputPath); info.isFile() && info.size() > 0)
        inputSize = info.size();

    QElapsedTimer stopwatch;
    stopwatch.start();
    TranscodedVideo result;
    qint64 elapsed = 0;
    try {
        QVariant replyValue;
        // The inner try translates channel errors; a GiveUp thrown from one of its handlers is
        // then caught by the outer try.
        try {
            replyValue = co_await channel.invoke(QStringLiteral("transcode"), arguments);
        } catch (const HostChannelException &native) {
            // Tested before the GiveUp, so a cancel is neither logged as a failure nor turned into
            // the state error.
            if (native.code() == QLatin1String("cancelled"))
                throw VideoTranscodeCancelled();
            throw GiveUp{native.code().isEmpty() ? QStringLiteral("transcode") : native.code(),
                         videoTranscodeErrText(native)};
        } catch (const HostChannelMissing &missing) {
            // Logged here because the StateError below is no GiveUp and passes the outer handler.
            logFailure(QStringLiteral("transcode"), label, edge, inputSize, durationSeconds,
                       videoTranscodeErrText(missing));
            throw StateError(QString::fromUtf16(kVideoProcessFailedText));
        }
        if (!replyValue.isValid() || replyValue.isNull())
            throw GiveUp{QStringLiteral("transcode"), QStringLiteral("empty result")};
        if (replyValue.typeId() != QMetaType::QVariantMap)
            throw VideoReplyTypeError(QStringLiteral("reply is not a map"));
        const QVariantMap reply = replyValue.toMap();
        // The presence of the key decides, not its content: a reply with an empty "outputPath"
        // fails below even if "path" is filled.
        QString output = reply.contains(QStringLiteral("outputPath")) ? replyText(reply, QStringLiteral("outputPath"))
                                                                      : replyText(reply, QStringLiteral("path"));
        if (output.isEmpty())
            throw GiveUp{QStringLiteral("transcode"), QStringLiteral("empty output path")};
        // The reply alone does not prove success; the output must be a regular file of at least
        // one byte.
        const QFileInfo out(output);
        if (!out.isFile())
            throw GiveUp{QStringLiteral("transcode"), QStringLiteral("output missing")};
        if (out.size() < 1)
            throw GiveUp{QStringLiteral("transcode"), QStringLiteral("empty output")};
        result.outputPath = output;
        const QString ext = replyText(reply, QStringLiteral("ext")).trimmed().toLower();
        result.ext = ext.isEmpty() ? QStringLiteral("mp4") : ext;
        result.durationSeconds = replyInt(reply, QStringLiteral("dur"));
        result.width = replyInt(reply, QStringLiteral("w"));
        result.height = replyInt(reply, QStringLiteral("h"));
        // Taken before the label is read, so elapsed_ms covers the transcode and the reply checks
        // but not the H.264 parsing.
        elapsed = stopwatch.elapsed();
    } catch (const GiveUp &giveUp) {
        logFailure(giveUp.code, label, edge, inputSize, durationSeconds, giveUp.detail);
        raiseGiveUp(giveUp.code);
    }

    const qint64 outputSize = QFileInfo(result.outputPath).size();
    // The reply's duration wins when it is above 0; otherwise the requested one is used for the
    // rate.
    const int logDuration = result.durationSeconds > 0 ? result.durationSeconds : durationSeconds;
    H264ProfileLevelLabel h264;
    if (outputSize > kWorkerAboveBytes)
        h264 = co_await labelInWorker(result.outputPath);
    else
        h264 = h264LabelOfFile(result.outputPath);
    // Adding logDuration - 1 rounds the division up: 1,000,001 bytes over 3 s give 8,000,010 / 3 =
    // 2,666,670 bit/s.
    const qint64 bitrate = (outputSize < 1 || logDuration < 1)
                               ? 4000001
                               : (outputSize * 8 + logDuration - 1) / logDuration;
    debugLog(QStringLiteral("video_transcode_ok edge=%1 attempt=%2 bytes=%3 bitrate=%4Mbps elapsed_ms=%5 "
                            "input_bytes=%6 profile=%7 level=%8")
                 .arg(edge)
                 .arg(label)
                 .arg(std::max<qint64>(outputSize, 0))
                 .arg(QString::number(double(bitrate) / 1000000.0, 'f', 2))
                 .arg(std::max<qint64>(elapsed, 0))
                 .arg(inputSize)
                 .arg(noSpace(h264.profile), noSpace(h264.level)));
    co_return result;
}

QCoro::Task<void> cancelVideoTranscode(HostChannel &channel, QString job)
{
    QVariantMap arguments;
    if (!job.isEmpty())
        arguments.insert(QStringLiteral("job"), job);
    // Just these two types are swallowed; another exception still reaches the caller. The
    // cancelled transcode reports its end through its own invoke, with the code "cancelled".
    try {
        co_await channel.invoke(QStringLiteral("cancel"), arguments);
    } catch (const HostChannelMissing &) {
    } catch (const HostChannelException &) {
    }
}

} // namespace orvane::media
