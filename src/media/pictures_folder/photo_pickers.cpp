/*
 * Asks the host's photo channel for a file or a video and turns its untyped reply into a checked
 * value. Each picker coroutine names a channel method, awaits the reply and hands it to its
 * parser, which keeps no state and can be called alone. A parser gives none for a cancelled or
 * unusable reply, but throws StateError when bytes come where only a path may. That error and the
 * channel's own exceptions pass through the coroutine to its caller.
 */
#include "media/pictures_folder/photo_pickers.h"

#include "core/transport/errors.h"
#include "media/host_channel.h"
#include "media/pictures/avatar_tiers.h"

#include <QVariantMap>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// A missing key, a value of another type and an empty text all come out as none. The text is not
// trimmed, so a single space counts as present.
std::optional<QString> nonEmptyText(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!isText(value) || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// A whole number as is, another number truncated toward zero, anything else (texts
// included) 0.
qint64 channelInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        // A value above the signed range is held at the maximum; a plain cast would turn 2^63
        // negative, and the size checks below would take it for malformed.
        const qulonglong whole = value.toULongLong();
        return whole > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                       : qint64(whole);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 2^63 itself does not fit; NaN and infinities have no whole part.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2233720368547758e18)
            return 0;
        // The range check above keeps this cast defined: 1536.9 gives 1536, -0.5 gives 0.
        return qint64(std::trunc(number));
    }
    default:
        return 0;
    }
}

bool isAbsent(const QVariant &reply)
{
    return !reply.isValid() || reply.isNull();
}

QVariantMap acceptArguments(const std::optional<QString> &accept)
{
    // The key is sent even without an accept text, then with an invalid variant as its value.
    return {{QStringLiteral("accept"), accept ? QVariant(*accept) : QVariant()}};
}

} // namespace

std::optional<PickedLocalFile> pickedFileFromChannel(const QVariant &reply)
{
    if (isAbsent(reply) || reply.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    // Both forms need a name, so it is checked before the reply is told apart as path or bytes.
    const std::optional<QString> name = nonEmptyText(map, QStringLiteral("name"));
    if (!name)
        return std::nullopt;
    PickedLocalFile file;
    file.name = *name;
    file.mime = nonEmptyText(map, QStringLiteral("mime"));
    // An empty path, or one that is not text, does not reject the reply; it falls through to the
    // bytes form.
    if (const std::optional<QString> path = nonEmptyText(map, QStringLiteral("path"))) {
        // A large file travels by path only; bytes beside it would put the whole file in memory.
        if (map.contains(QStringLiteral("bytes")))
            throw StateError(kPickedFileBytesRefused);
        // A missing or non-numeric size reads as 0 and so rejects the reply.
        const qint64 size = channelInteger(map.value(QStringLiteral("size")));
        if (size <= 0)
            return std::nullopt;
        file.path = *path;
        file.size = size;
        return file;
    }
    const QVariant bytes = map.value(QStringLiteral("bytes"));
    // The type must match exactly, so a text is not converted to bytes. An empty byte array is
    // accepted, and a "size" in the reply is ignored in this form.
    if (bytes.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    file.bytes = bytes.toByteArray();
    return file;
}

std::optional<PickedVideoFile> pickedVideoFromChannel(const QVariant &reply)
{
    if (isAbsent(reply))
        return std::nullopt;
    if (reply.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    // The key alone refuses the reply, even with a null value under it. This comes before the name
    // and path checks, so a malformed reply that holds bytes throws instead of giving none.
    if (map.contains(QStringLiteral("bytes")))
        throw StateError(kPickedVideoBytesRefused);
    const QVariant name = map.value(QStringLiteral("name"));
    const QVariant path = map.value(QStringLiteral("path"));
    if (!isText(name) || !isText(path))
        return std::nullopt;
    PickedVideoFile video;
    video.name = name.toString().trimmed();
    video.path = path.toString().trimmed();
    video.size = channelInteger(map.value(QStringLiteral("size")));
    // Tested after trimming, so a name of spaces only is refused as well.
    if (video.name.isEmpty() || video.path.isEmpty() || video.size <= 0)
        return std::nullopt;
    video.mime = nonEmptyText(map, QStringLiteral("mime"));
    return video;
}

QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(media::HostChannel &photo, std::optional<QString> accept)
{
    // The accept text only selects the method here; it is passed on to the channel in both cases.
    const QString method = isImageAccept(accept) ? QStringLiteral("pickPhoto") : QStringLiteral("pickFile");
    auto picking = photo.invoke(method, acceptArguments(accept));
    const QVariant reply = co_await std::move(picking);
    co_return pickedFileFromChannel(reply);
}

QCoro::Task<std::optional<PickedVideoFile>> pickVideoFile(media::HostChannel &photo, std::optional<QString> accept)
{
    auto picking = photo.invoke(QStringLiteral("pickVideo"), acceptArguments(accept));
    const QVariant reply = co_await std::move(picking);
    co_return pickedVideoFromChannel(reply);
}

} // namespace orvane
