#include "media/host_channel.h"

#include "media/location/desktop_location_channel.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/video/video_transcoder.h"

#include <QVariantList>

namespace orvane::media {

HostChannelMissing::HostChannelMissing(const QString &channel, const QString &method)
    : Failure(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel))
{
}

QCoro::Task<QVariant> AbsentHostChannel::invoke(QString method, QVariantMap arguments)
{
    Q_UNUSED(arguments);
    throw HostChannelMissing(name_, method);
    co_return QVariant();
}

bool channelInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<QByteArray> channelBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList items = value.toList();
    QByteArray bytes;
    bytes.reserve(items.size());
    for (const QVariant &item : items) {
        if (!channelInteger(item))
            return std::nullopt;
        bytes.append(char(item.toLongLong() & 0xFF));
    }
    return bytes;
}

HostChannel &desktopPhotoChannel()
{
    return desktopPhotoSide();
}

DesktopPhotoChannel &desktopPhotoSide()
{
    // The Pictures folder as library and album; the pickers open once the entry point has
    // handed in the dialogs.
    static DesktopPhotoChannel channel;
    return channel;
}

namespace {

DesktopVideoChannel &desktopVideoSide()
{
    // Transcodes run in an ffmpeg child, so a hostile file cannot take the client down.
    static DesktopVideoChannel channel;
    return channel;
}

} // namespace

HostChannel &desktopVideoChannel() { return desktopVideoSide(); }

void endDesktopVideoTranscodes() { desktopVideoSide().cancelAll(); }

HostChannel &desktopLocationChannel()
{
    // Positions come from Qt Positioning (or the NMEA file the start options name).
    static DesktopLocationChannel channel(systemPositionSources());
    return channel;
}

HostChannel &desktopKeepAliveChannel()
{
    static AbsentHostChannel channel(QStringLiteral("ovix/keepalive"));
    return channel;
}

} // namespace orvane::media
