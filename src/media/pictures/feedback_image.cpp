/*
 * Gets a picture for a feedback report under 10 MiB where it can. compressFeedbackImage returns a
 * small enough input as it came, then asks the host's compressor, and only when that gives no
 * usable answer encodes PNGs itself. Each PNG round feeds its output size to
 * nextFeedbackCompressStep, which accepts it, names a smaller size or reports that no smaller size
 * is left. Both routes record their rounds as the same attempt type, from which
 * feedbackImageOverLimitMessage builds its text. The result can still be too large, so callers
 * have to check its size.
 */
#include "media/pictures/feedback_image.h"

#include "core/base/file_names.h"
#include "core/transport/errors.h"
#include "media/host_channel.h"
#include "media/media_labels.h"
#include "media/pictures/image_codec.h"
#include "media/pictures/image_compress.h"

#include <QVariantMap>
#include <cmath>
#include <limits>

namespace orvane::media {
namespace {

bool feedbackIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number of the native reply; `absent` when the key is missing or null. Anything else that
// is not a finite number is a malformed reply.
double feedbackNumber(const QVariantMap &map, const QString &key, double absent)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || it->isNull())
        return absent;
    const double v = it->toDouble();
    // The finite check also protects feedbackWhole: NaN would fail both of its range comparisons
    // and reach the integer cast, which is undefined for it.
    if (!feedbackIsNumber(*it) || !std::isfinite(v))
        throw FormatException(QStringLiteral("compressChatImage: attempts.%1 is not a number").arg(key));
    return v;
}

// The integer part, held inside the target type so that a wild native value cannot overflow.
template<typename T>
T feedbackWhole(double v)
{
    // Examples for int: 3e9 becomes 2147483647 and -1.9 becomes -1. The comparison with the
    // maximum must include equality, since for qint64 the maximum rounds up to 2^63 as a double, a
    // value that the cast could not hold.
    const double t = std::trunc(v);
    if (t <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(t);
}

// The native compressor's result; none when the host has none or answered nothing usable, so
// the PNG rounds run. Other failures pass on.
QCoro::Task<std::optional<FeedbackImageFile>> feedbackViaHost(QByteArray bytes, QString name, HostChannel *photo)
{
    QVariant reply;
    try {
        QVariantMap args;
        args.insert(QStringLiteral("bytes"), bytes);
        args.insert(QStringLiteral("max_bytes"), kFeedbackImageMaxBytes);
        args.insert(QStringLiteral("long_edge"), kFeedbackLongEdge);
        args.insert(QStringLiteral("quality"), kFeedbackQuality);
        args.insert(QStringLiteral("min_quality"), 0.35);
        args.insert(QStringLiteral("quality_step"), 0.08);
        args.insert(QStringLiteral("resume_quality"), 0.5);
        args.insert(QStringLiteral("edge_scale"), kFeedbackEdgeScale);
        args.insert(QStringLiteral("min_long_edge"), kFeedbackMinLongEdge);
        args.insert(QStringLiteral("max_rounds"), kFeedbackMaxRounds);
        auto call = photo->invoke(QStringLiteral("compressChatImage"), args);
        reply = co_await call;
    } catch (const HostChannelMissing &) {
        co_return std::nullopt;
    } catch (const HostChannelException &) {
        co_return std::nullopt;
    }
    // An empty or oddly typed reply counts as no answer, not as an error, so the caller goes on to
    // the PNG rounds.
    if (reply.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = reply.toMap();
    const QVariant out = map.value(QStringLiteral("bytes"));
    if (out.typeId() != QMetaType::QByteArray || out.toByteArray().isEmpty())
        co_return std::nullopt;
    QString ext = QStringLiteral("jpg");
    const QVariant extValue = map.value(QStringLiteral("ext"));
    if (!extValue.isNull()) {
        // An absent or null extension means jpg, but one of another type is an error that ends the
        // whole compression.
        if (extValue.typeId() != QMetaType::QString)
            throw FormatException(QStringLiteral("compressChatImage: ext is not a text"));
        ext = extValue.toString();
    }
    // The size is not compared with the limit here; the caller takes the bytes as they are.
    // Parsing the attempts happens outside the try block, so a malformed number in them fails the
    // call instead of starting the PNG rounds.
    co_return FeedbackImageFile{out.toByteArray(), replaceExt(name, ext),
                                feedbackAttemptsFromChannel(map.value(QStringLiteral("attempts")))};
}

} // namespace

ImageSize feedbackFitLongEdge(int width, int height, int longEdge) { return fitLongEdge(width, height, longEdge); }

// Takes three quarters of the long edge, but at least 320: 2560×1920 leads to 1920×1440, and
// 400×300 to 320×240 rather than 300×225. At 320×240 the fitted size equals the current one, which
// is how exhaustion is recognised. A picture that starts below 320 is exhausted at once, because
// fitting never enlarges. The quality passes through unchanged.
FeedbackCompressStep nextFeedbackCompressStep(qint64 byteCount, int width, int height, double quality)
{
    if (byteCount <= kFeedbackImageMaxBytes)
        return {width, height, quality, true, false};
    const int longEdge = qMax(kFeedbackMinLongEdge, int(std::lround(qMax(width, height) * kFeedbackEdgeScale)));
    const ImageSize next = feedbackFitLongEdge(width, height, longEdge);
    if (next == ImageSize{width, height})
        return {width, height, quality, false, true};
    return {next.width, next.height, quality, false, false};
}

QList<FeedbackCompressAttempt> feedbackAttemptsFromChannel(const QVariant &value)
{
    QList<FeedbackCompressAttempt> attempts;
    if (value.typeId() != QMetaType::QVariantList)
        return attempts;
    // Elements that are not maps are skipped, so the list can be shorter than the host's; a
    // missing number inside a map becomes 0.
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = element.toMap();
        attempts.append({feedbackWhole<int>(feedbackNumber(m, QStringLiteral("width"), 0)),
                         feedbackWhole<int>(feedbackNumber(m, QStringLiteral("height"), 0)),
                         feedbackNumber(m, QStringLiteral("quality"), 0),
                         feedbackWhole<qint64>(feedbackNumber(m, QStringLiteral("bytes"), 0))});
    }
    return attempts;
}

QString feedbackImageOverLimitMessage(const QList<FeedbackCompressAttempt> &attempts)
{
    QString text = QStringLiteral("图片压缩后仍超过 10MiB，未加入");
    if (attempts.isEmpty())
        return text;
    const FeedbackCompressAttempt *smallest = &attempts.first();
    for (const FeedbackCompressAttempt &a : attempts) {
        if (a.bytes < smallest->bytes) // strictly: the earlier of equal sizes stays
            smallest = &a;
    }
    const FeedbackCompressAttempt &last = attempts.last();
    // The size shown is the smallest of all rounds, while the dimensions and quality are those of
    // the last one, so they may describe different rounds. Bytes are divided by 1048576: 12582912
    // reads as 12.0.
    text += QStringLiteral("（已试 %1 轮，最小 %2MiB，末轮 %3×%4 质量 %5）")
                .arg(attempts.size())
                .arg(QString::number(double(smallest->bytes) / 1048576.0, 'f', 1))
                .arg(last.width)
                .arg(last.height)
                .arg(QString::number(last.quality, 'f', 2));
    return text;
}

QCoro::Task<FeedbackImageFile> compressFeedbackImage(QByteArray bytes, QString name)
{
    return compressFeedbackImage(std::move(bytes), std::move(name), desktopPhotoChannel(), defaultPngEncoder());
}

QCoro::Task<FeedbackImageFile> compressFeedbackImage(QByteArray bytes, QString name, HostChannel &photo,
                                                     PngEncoder &encoder)
{
    name = fileNameOnly(name);
    // Exactly 10 MiB still passes. The empty attempts list tells that nothing was tried.
    if (bytes.size() <= kFeedbackImageMaxBytes)
        co_return FeedbackImageFile{bytes, name, {}};
    auto viaHost = feedbackViaHost(bytes, name, &photo);
    if (std::optional<FeedbackImageFile> done = co_await viaHost)
        co_return std::move(*done);

    auto measure = decodeImageSize(bytes);
    const ImageSize measured = co_await measure;
    // The first round already applies the long-edge cap: 4000×3000 starts at 2560×1920.
    ImageSize size = feedbackFitLongEdge(measured.width, measured.height, kFeedbackLongEdge);
    // PNG has no quality: it is carried along so the attempts read like the native ones.
    const double quality = kFeedbackQuality;
    QList<FeedbackCompressAttempt> attempts;
    std::optional<QByteArray> best;
    for (int round = 0; round < kFeedbackMaxRounds; ++round) {
        // Each round encodes the input again, not the previous output, so scaling losses do not
        // add up.
        auto encode = encoder.encode(bytes, size.width, size.height);
        EncodedImage out = co_await encode;
        attempts.append({size.width, size.height, quality, out.bytes.size()});
        // Remembers the smallest output, which is what goes out if no round gets under the limit.
        if (!best || out.bytes.size() < best->size())
            best = out.bytes;
        const FeedbackCompressStep step = nextFeedbackCompressStep(out.bytes.size(), size.width, size.height, quality);
        if (step.done) {
            best = out.bytes;
            break;
        }
        // From a long edge of 2560 the rounds use 2560, 1920, 1440, 1080, 810, 608, 456, 342 and
        // 320, then stop here. With the present constants this happens before the round limit is
        // reached.
        if (step.exhausted)
            break;
        size = {step.width, step.height};
    }
    co_return FeedbackImageFile{best.value_or(bytes), replaceExt(name, QStringLiteral("png")), attempts};
}

} // namespace orvane::media
