#include "media/host_channel.h"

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

HostChannel &desktopPhotoChannel()
{
    static AbsentHostChannel channel(QStringLiteral("ovix/photo"));
    return channel;
}

HostChannel &desktopVideoChannel()
{
    static AbsentHostChannel channel(QStringLiteral("ovix/video"));
    return channel;
}

HostChannel &desktopLocationChannel()
{
    static AbsentHostChannel channel(QStringLiteral("ovix/location"));
    return channel;
}

} // namespace orvane::media
