#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>

namespace orvane {

namespace media {
class HostChannel;
}

// Whether the system leaves the IM connection alone in the background.
struct KeepAliveStatus
{
    bool ignoringBatteryOptimizations = false;
    bool canScheduleExactAlarms = false;

    bool operator==(const KeepAliveStatus &) const = default;
};

// A flag counts only when it is exactly true; anything but a map gives both false.
KeepAliveStatus keepAliveStatusFrom(const QVariant &reply);

// The native host's side of keeping the connection alive: the state, and the system pages
// that change it.
class KeepAliveGateway
{
public:
    virtual ~KeepAliveGateway() = default;
    virtual QCoro::Task<KeepAliveStatus> status() = 0;
    virtual QCoro::Task<void> openBatteryExemption() = 0;
    virtual QCoro::Task<void> openExactAlarmSettings() = 0;
};

// Over the host channel "ovix/keepalive"; holds nothing but the channel, so one may be made for
// each use. A host without the channel fails every call.
class MethodKeepAliveGateway final : public KeepAliveGateway
{
public:
    explicit MethodKeepAliveGateway(media::HostChannel &channel);

    QCoro::Task<KeepAliveStatus> status() override;
    QCoro::Task<void> openBatteryExemption() override;
    QCoro::Task<void> openExactAlarmSettings() override;

private:
    media::HostChannel &channel_;
};

} // namespace orvane
