/*
 * Prepares a chat picture for upload within the compressed-size limit and the long-edge cap.
 * compressChatImage tries its routes in a fixed order: the untouched input if the original is
 * wanted, the host's compressor, the input if compressPlan finds that it fits, and finally PNG
 * rounds at shrinking sizes. Every route ends in a CompressedImage whose extension and dimensions
 * belong to the bytes it carries, as far as they could be learned. An output above the limit from
 * the host or the rounds ends in a StateError.
 */
#include "media/pictures/image_compress.h"

#include "core/transport/errors.h"
#include "core/base/file_names.h"
#include "media/host_channel.h"
#include "media/media_labels.h"
#include "media/media_limits.h"

#include <QVariantMap>
#include <cmath>

namespace orvane::media {
namespace {

class OffMainPngEncoder final : public PngEncoder
{
public:
    QCoro::Task<EncodedImage> encode(QByteArray bytes, int width, int height) override
    {
        return encodePngOffMain(std::move(bytes), width, height);
    }
};

int compressRoundHalfAway(double x) { return int(std::lround(x)); }

// The integer part of a reply number; none when absent, a failure when of another type.
std::optional<int> compressReplyInt(const QVariantMap &reply, const QString &key)
{
    const auto it = reply.constFind(key);
    if (it == reply.constEnd() || it->isNull())
        return std::nullopt;
    bool ok = false;
    const double v = it->toDouble(&ok);
    if (!ok || it->typeId() == QMetaType::QString || it->typeId() == QMetaType::QByteArray)
        throw FormatException(QStringLiteral("compressChatImage: %1 is not a number").arg(key));
    return int(std::trunc(v));
}

CompressedImage compressKeepInput(const QByteArray &bytes, ImageSize size, const QString &name)
{
    // The bytes are not re-encoded, so the name stays as it is and the extension is read from it,
    // with jpg as the fallback.
    return CompressedImage{bytes, size.width, size.height, fileExtOf(name, QStringLiteral("jpg")), name};
}

// The native compressor's answer; none when there is no usable answer and the local fallback
// should run. Other failures pass on.
QCoro::Task<std::optional<CompressedImage>> compressViaHost(QByteArray bytes, QString name, HostChannel *photo)
{
    QVariant reply;
    try {
        QVariantMap args;
        args.insert(QStringLiteral("bytes"), bytes);
        args.insert(QStringLiteral("max_bytes"), kCompressedImageMaxBytes);
        args.insert(QStringLiteral("long_edge"), kImageLongEdge);
        args.insert(QStringLiteral("quality"), 0.82);
        auto call = photo->invoke(QStringLiteral("compressChatImage"), args);
        reply = co_await call;
    } catch (const HostChannelMissing &) {
        co_return std::nullopt;
    } catch (const HostChannelException &) {
        co_return std::nullopt;
    }
    // toMap() gives an empty map for a reply of another type, so `out` is then null and the check
    // below turns the reply down.
    const QVariantMap map = reply.toMap();
    const QVariant out = map.value(QStringLiteral("bytes"));
    if (reply.typeId() != QMetaType::QVariantMap || out.typeId() != QMetaType::QByteArray || out.toByteArray().isEmpty())
        co_return std::nullopt;
    const QByteArray compressed = out.toByteArray();
    // An answer above the limit fails the whole call; the PNG rounds are not tried after it. The
    // throw stands outside the try block, so the handlers above cannot turn it into "no answer".
    if (auto hit = checkCompressedImageLimit(compressed.size()))
        throw StateError(hit->message());
    int width = compressReplyInt(map, QStringLiteral("width")).value_or(0);
    int height = compressReplyInt(map, QStringLiteral("height")).value_or(0);
    QString ext = QStringLiteral("jpg");
    const QVariant extValue = map.value(QStringLiteral("ext"));
    if (!extValue.isNull()) {
        if (extValue.typeId() != QMetaType::QString)
            throw FormatException(QStringLiteral("compressChatImage: ext is not a text"));
        ext = extValue.toString();
    }
    // The host may leave out the size or send one below 1. It is then measured from the compressed
    // bytes, not from the input, whose size may differ; 1×1 stands in when the header cannot be
    // read.
    if (width < 1 || height < 1) {
        auto measure = imageDimensionsOffMain(compressed);
        const std::optional<ImageSize> measured = co_await measure;
        width = measured ? measured->width : 1;
        height = measured ? measured->height : 1;
    }
    co_return CompressedImage{compressed, width, height, ext, replaceExt(name, ext)};
}

} // namespace

// With a cap of 2560, 4000×3000 is scaled by 0.64 to 2560×1920. The lower bound of 1 matters for
// very thin pictures: 10000×1 would otherwise round to a height of 0. A size within the cap comes
// back exactly as given, and callers compare for equality to see whether anything shrank.
ImageSize fitLongEdge(int width, int height, int longEdge)
{
    if (width < 1 || height < 1)
        return {1, 1};
    const int larger = qMax(width, height);
    if (longEdge >= larger)
        return {width, height};
    const double scale = double(longEdge) / double(larger);
    return {qMax(1, compressRoundHalfAway(width * scale)), qMax(1, compressRoundHalfAway(height * scale))};
}

CompressPlan compressPlan(int width, int height, qint64 byteSize)
{
    const ImageSize fitted = fitLongEdge(width, height);
    // Empty input is never kept, and neither is a size with a missing side, because fitLongEdge
    // turns that into 1×1 and the comparison fails.
    const bool keep = byteSize >= 1 && byteSize <= kCompressedImageMaxBytes && fitted == ImageSize{width, height};
    return {fitted.width, fitted.height, keep};
}

PngEncoder &defaultPngEncoder()
{
    static OffMainPngEncoder encoder; // stateless
    return encoder;
}

QCoro::Task<CompressedImage> compressChatImage(QByteArray bytes, QString name, bool original)
{
    return compressChatImage(std::move(bytes), std::move(name), original, desktopPhotoChannel(),
                             defaultPngEncoder());
}

QCoro::Task<CompressedImage> compressChatImage(QByteArray bytes, QString name, bool original,
                                               HostChannel &photo, PngEncoder &encoder)
{
    name = fileNameOnly(name);
    auto headerTask = imageDimensionsOffMain(bytes);
    std::optional<ImageSize> size = co_await headerTask;
    if (original) {
        // The header readers may not know the format; decodeImageSize tries further ways and
        // throws if none works. No size limit is applied on this route.
        if (!size) {
            auto decode = decodeImageSize(bytes);
            size = co_await decode;
        }
        co_return compressKeepInput(bytes, *size, name);
    }
    // The host comes before the keep test, so its answer is used whenever there is one. The fuller
    // size decoding below is put off until then because the host does not need it.
    auto viaHost = compressViaHost(bytes, name, &photo);
    if (std::optional<CompressedImage> done = co_await viaHost)
        co_return *done;

    if (!size) {
        auto decode = decodeImageSize(bytes);
        size = co_await decode;
    }
    if (compressPlan(size->width, size->height, bytes.size()).keepOriginal)
        co_return compressKeepInput(bytes, *size, name);
    int longEdge = kImageLongEdge;
    EncodedImage last;
    ImageSize target{1, 1};
    // Always encodes from the input. `target` and `last` are set together, so after the loop they
    // describe the same round.
    for (int round = 0; round < kCompressRounds; ++round) {
        target = fitLongEdge(size->width, size->height, longEdge);
        auto encode = encoder.encode(bytes, target.width, target.height);
        last = co_await encode;
        if (last.bytes.size() <= kCompressedImageMaxBytes)
            break;
        // Cuts the cap by 15% a round: 2560, 2176, 1850 and so on. Twelve rounds end above 400, so
        // the floor of 320 only comes into play if the constants change.
        longEdge = qBound(320, compressRoundHalfAway(longEdge * 0.85), kImageLongEdge);
    }
    // Needed because the loop can also end by running out of rounds with an output that is still
    // too large.
    if (auto hit = checkCompressedImageLimit(last.bytes.size()))
        throw StateError(hit->message());
    if (!last.isPng) {
        // No encoder could re-encode it: what goes out is the input, so it says so.
        co_return compressKeepInput(bytes, *size, name);
    }
    co_return CompressedImage{last.bytes, target.width, target.height, QStringLiteral("png"),
                              replaceExt(name, QStringLiteral("png"))};
}

} // namespace orvane::media
