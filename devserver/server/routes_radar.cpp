#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_friends_store.h"

#include "core/base/time_source.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace orvane {

namespace {

// The radar page tells people "100 米内", and that is all anyone is told: every person shown is
// "100" metres away. A distance of any finer grain, or a range judged on exact positions, would
// let a few made-up positions place a person (three distances are a position).
constexpr qint64 kRadarRadiusM = 100;
constexpr qint64 kRadarTtlSeconds = 30;
constexpr qint64 kRadarMinGapMicros = 2'000'000;
constexpr int kRadarItemsMax = 50;
// Positions are snapped to cells of 0.001° (about 100 m north to south); two people are near
// when their cells are the same or touch. A move inside a cell changes no answer.
constexpr double kRadarCellsPerDegree = 1000.0;
constexpr qint64 kRadarLngCells = 360 * 1000;

struct RadarCell
{
    qint64 lat = 0;
    qint64 lng = 0;
};

RadarCell radarCellOf(double lat, double lng)
{
    return RadarCell{qint64(std::floor(lat * kRadarCellsPerDegree)), qint64(std::floor(lng * kRadarCellsPerDegree))};
}

bool radarNear(const RadarCell &a, const RadarCell &b)
{
    const qint64 lngGap = std::llabs(a.lng - b.lng);
    // Across the antimeridian, -180° and 179.999° touch.
    return std::llabs(a.lat - b.lat) <= 1 && std::min(lngGap, kRadarLngCells - lngGap) <= 1;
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
        std::optional<RadarCell> at; // the presence (its cell, never the position), when one is kept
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
    mine.at = radarCellOf(*lat, *lng);
    mine.presenceSince = now;

    QStringList near;
    for (auto it = desk.seats.cbegin(); it != desk.seats.cend(); ++it) {
        if (it.key() == request.account || !desk.fresh(*it, now) || !radarNear(*mine.at, *it->at)
            || devHasBlocked(context.db, request.account, it.key())
            || devHasBlocked(context.db, it.key(), request.account))
            continue;
        near.append(it.key());
    }
    // An order by account: one by closeness would tell what the distances do not.
    near.sort();
    Json items = Json::array();
    for (const QString &accid : std::as_const(near)) {
        if (qsizetype(items.size()) >= kRadarItemsMax)
            break;
        const auto account = context.accounts.byAccid(accid);
        if (!account || account->banned)
            continue;
        Json item = Json::object();
        item["accid"] = utf8(accid);
        item["name"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            item["avatar"] = utf8(account->avatar);
        item["distance_m"] = kRadarRadiusM;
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
