#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_friends_store.h"

#include "core/base/time_source.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <optional>

namespace orvane {

namespace {

// The radar page tells people "100 米内": nobody farther is answered.
constexpr qint64 kRadarRadiusM = 100;
constexpr qint64 kRadarTtlSeconds = 30;
constexpr qint64 kRadarMinGapMicros = 2'000'000;
constexpr int kRadarItemsMax = 50;
// Distances are shown in steps: exact metres from a few made-up positions would give a
// person's position away. Ten steps across the radius still order people on the disc.
constexpr qint64 kRadarStepM = 10;
constexpr double kEarthRadiusM = 6'371'008.8;

struct RadarPoint
{
    double lat = 0;
    double lng = 0;
};

double radarDistanceM(const RadarPoint &a, const RadarPoint &b)
{
    constexpr double rad = std::numbers::pi / 180.0;
    const double dLat = (b.lat - a.lat) * rad;
    const double dLng = (b.lng - a.lng) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(a.lat * rad) * std::cos(b.lat * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

qint64 radarShownDistance(double metres)
{
    return std::max<qint64>(1, qint64(std::ceil(metres / double(kRadarStepM)))) * kRadarStepM;
}

// A coordinate of the query: a finite decimal within [-limit, limit], none otherwise.
std::optional<double> radarCoordinate(const DevRequest &request, const char *key, double limit)
{
    bool ok = false;
    const double value = request.queryText(QString::fromLatin1(key)).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < -limit || value > limit)
        return std::nullopt;
    return value;
}

// Who is on the radar: kept in memory only, since a presence lives for seconds.
class RadarDesk
{
public:
    explicit RadarDesk(DevContext &context) : context(context) {}

    struct Seat
    {
        std::optional<RadarPoint> at; // the presence, when one is kept
        qint64 presenceSince = 0;     // micros
        qint64 lastQuery = 0;         // micros; 0 before the first
    };

    bool fresh(const Seat &seat, qint64 now) const
    {
        // A clock set back cannot tell a presence's age: it waits for its next query.
        return seat.at && seat.presenceSince <= now && now - seat.presenceSince < kRadarTtlSeconds * 1'000'000;
    }

    void prune(qint64 now)
    {
        for (auto it = seats.begin(); it != seats.end();) {
            const bool throttling = it->lastQuery <= now && now - it->lastQuery < kRadarMinGapMicros;
            it = fresh(*it, now) || throttling ? std::next(it) : seats.erase(it);
        }
    }

    DevContext &context;
    QHash<QString, Seat> seats;
};

DevReply radarNearby(RadarDesk &desk, DevRequest &request)
{
    DevContext &context = desk.context;
    const auto lat = radarCoordinate(request, "lat", 90);
    const auto lng = radarCoordinate(request, "lng", 180);
    if (!lat || !lng)
        return DevReply::fail(400, 400, QStringLiteral("位置参数不正确"));
    const qint64 now = context.clock.nowMicros();
    desk.prune(now);
    RadarDesk::Seat &mine = desk.seats[request.account];
    if (mine.lastQuery != 0 && mine.lastQuery <= now && now - mine.lastQuery < kRadarMinGapMicros)
        return DevReply::fail(429, 429, QStringLiteral("刷新太频繁，请稍后再试"));
    mine.lastQuery = now;
    mine.at = RadarPoint{*lat, *lng};
    mine.presenceSince = now;

    struct Near
    {
        QString accid;
        double metres = 0;
    };
    QList<Near> near;
    for (auto it = desk.seats.cbegin(); it != desk.seats.cend(); ++it) {
        if (it.key() == request.account || !desk.fresh(*it, now))
            continue;
        const double metres = radarDistanceM(*mine.at, *it->at);
        if (metres > double(kRadarRadiusM) || devHasBlocked(context.db, request.account, it.key())
            || devHasBlocked(context.db, it.key(), request.account))
            continue;
        near.append(Near{it.key(), metres});
    }
    std::sort(near.begin(), near.end(),
              [](const Near &a, const Near &b) { return std::tie(a.metres, a.accid) < std::tie(b.metres, b.accid); });
    Json items = Json::array();
    for (const Near &person : std::as_const(near)) {
        if (qsizetype(items.size()) >= kRadarItemsMax)
            break;
        const auto account = context.accounts.byAccid(person.accid);
        if (!account || account->banned)
            continue;
        Json item = Json::object();
        item["accid"] = utf8(person.accid);
        item["name"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            item["avatar"] = utf8(account->avatar);
        item["distance_m"] = radarShownDistance(person.metres);
        items.push_back(std::move(item));
    }
    Json data = Json::object();
    data["radius"] = kRadarRadiusM;
    data["ttl"] = kRadarTtlSeconds;
    data["items"] = std::move(items);
    return DevReply::ok(std::move(data));
}

DevReply radarPresenceDelete(RadarDesk &desk, DevRequest &request)
{
    // The time of the last query stays: withdrawing does not open the way to the next one.
    if (const auto seat = desk.seats.find(request.account); seat != desk.seats.end())
        seat->at.reset();
    return DevReply::ok();
}

} // namespace

void addRadarRoutes(DevRouter &router, DevContext &context)
{
    const auto desk = std::make_shared<RadarDesk>(context);
    addDeskRoute(router, desk, "GET", "/api/v1/radar/nearby", radarNearby);
    addDeskRoute(router, desk, "DELETE", "/api/v1/radar/presence", radarPresenceDelete);
}

} // namespace orvane
