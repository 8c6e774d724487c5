/*
 * Serves position requests by running one PositionSource per call and turning its outcome into a
 * reply map or a native error. invoke refuses other methods, gets a source from the stored
 * factory, awaits one reading, then passes a fix to positionReply or the error to positionErrorOf.
 * locateFailureOf in the location services matches the same error codes by text, so both must
 * change together.
 */
#include "media/location/desktop_location_channel.h"

#include "core/records/chat_location.h"
#include "media/location/location_services.h"

namespace orvane::media {

namespace {

// Above this the position is too coarse to stand for the spot the user is at.
constexpr double kPreciseWithinMetres = 100.0;

HostChannelException positionErrorOf(PositionError error)
{
    switch (error) {
    case PositionError::access:
        return HostChannelException(QStringLiteral("denied"), QStringLiteral("access to the position was refused"));
    case PositionError::closed:
        return HostChannelException(QStringLiteral("location_off"), QStringLiteral("the position service is off"));
    case PositionError::updateTimeout:
        return HostChannelException(QStringLiteral("timeout"), QStringLiteral("no position in time"));
    // A PositionError without a case of its own is reported as "unavailable".
    default:
        return HostChannelException(QStringLiteral("unavailable"), QStringLiteral("the position source failed"));
    }
}

} // namespace

DesktopLocationChannel::DesktopLocationChannel(PositionSourceFactory sources) : sources_(std::move(sources)) {}

QVariantMap positionReply(const PositionFix &fix)
{
    QVariantMap reply{{QStringLiteral("lat"), fix.lat},
                      {QStringLiteral("lng"), fix.lng},
                      {QStringLiteral("title"), kDefaultLocationTitle}};
    // The limit itself is precise: 100.0 m gives "precise", 100.1 m "approximate".
    if (fix.horizontalAccuracy)
        reply.insert(QStringLiteral("accuracy"), *fix.horizontalAccuracy <= kPreciseWithinMetres
                                                     ? QStringLiteral("precise")
                                                     : QStringLiteral("approximate"));
    return reply;
}

QCoro::Task<QVariant> DesktopLocationChannel::invoke(QString method, QVariantMap arguments)
{
    Q_UNUSED(arguments);
    if (method != QLatin1String("getCurrentPosition"))
        throw HostChannelMissing(name(), method);
    // The source is this call's own: a caller that stopped waiting leaves it to finish here.
    std::unique_ptr<PositionSource> source = sources_ ? sources_() : nullptr;
    // An empty factory and a factory that returns null both end here.
    if (!source)
        throw HostChannelException(QStringLiteral("unsupported"), QStringLiteral("no position source on this system"));
    // The source stays in this coroutine's frame until the reading arrives, so it outlives the
    // request.
    const PositionReading reading = co_await source->requestOne(kLocateLimit);
    if (!reading.fix)
        throw positionErrorOf(reading.error);
    co_return positionReply(*reading.fix);
}

} // namespace orvane::media
