/*
 * Sends the keep-alive calls to the native host by method name and turns the status reply into two
 * flags.
 */
#include "phone/settings/keepalive_gateway.h"

#include "media/host_channel.h"

#include <QVariantMap>

namespace orvane {

KeepAliveStatus keepAliveStatusFrom(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = reply.toMap();
    // The type is tested because QVariant would convert other values: the number 1 or the text
    // "true" counts as false here. A missing key gives an invalid variant and so false too.
    auto exactlyTrue = [&map](const char *key) {
        const QVariant value = map.value(QLatin1String(key));
        return value.typeId() == QMetaType::Bool && value.toBool();
    };
    return {exactlyTrue("ignoringBatteryOptimizations"), exactlyTrue("canScheduleExactAlarms")};
}

// Only a reference is kept, so the channel must outlive the gateway.
MethodKeepAliveGateway::MethodKeepAliveGateway(media::HostChannel &channel) : channel_(channel) {}

QCoro::Task<KeepAliveStatus> MethodKeepAliveGateway::status()
{
    const QVariant reply = co_await channel_.invoke(QStringLiteral("status"), {});
    co_return keepAliveStatusFrom(reply);
}

QCoro::Task<void> MethodKeepAliveGateway::openBatteryExemption()
{
    co_await channel_.invoke(QStringLiteral("openBatteryExemption"), {});
}

QCoro::Task<void> MethodKeepAliveGateway::openExactAlarmSettings()
{
    co_await channel_.invoke(QStringLiteral("openExactAlarmSettings"), {});
}

} // namespace orvane
