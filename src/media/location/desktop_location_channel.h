#pragma once

#include "media/host_channel.h"
#include "media/location/position_source.h"

namespace orvane::media {

// "ovix/location" on the desktop: getCurrentPosition asks a position source for one update
// and answers {lat, lng, title "我的位置", accuracy?}; failures are native errors with the
// codes "unsupported", "denied", "location_off", "timeout" and "unavailable". Every other
// method is missing, so links open through the system handler and there are no settings
// to open.
class DesktopLocationChannel final : public HostChannel
{
public:
    explicit DesktopLocationChannel(PositionSourceFactory sources);
    QString name() const override { return QStringLiteral("ovix/location"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

private:
    PositionSourceFactory sources_;
};

// The reply for a fix: "precise" within 100 m, "approximate" beyond, no mark when unknown.
QVariantMap positionReply(const PositionFix &fix);

} // namespace orvane::media
