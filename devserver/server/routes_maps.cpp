// Stand-ins for the outside map services, so that a development run never leaves loopback:
// the static map images and tiles a location bubble shows, and the web marker pages its links
// open. Query values are parsed strictly; nothing of the request is echoed unescaped, and
// the pictures show only numbers the server formatted itself.
#include "devserver/server/dev_map_image.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace orvane {

namespace {

constexpr int kDevMapMaxSide = 1024;
constexpr int kDevTileSide = 256;
constexpr int kDevTileMaxZoom = 20;

struct DevMapPoint
{
    double lat = 0;
    double lng = 0;
};

DevReply devMapBadQuery() { return DevReply::fail(400, 400, kDevBadParameterText); }

// "W" and "H" joined by "x" or "*", each clamped to 1..1024.
std::optional<std::pair<int, int>> devMapSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,6})[x*]([0-9]{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(std::clamp(match.captured(1).toInt(), 1, kDevMapMaxSide),
                          std::clamp(match.captured(2).toInt(), 1, kDevMapMaxSide));
}

// Two decimal numbers joined by ",", in the given order, within the earth's ranges.
std::optional<DevMapPoint> devMapPoint(const QString &text, bool latFirst)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(-?[0-9]{1,3}(?:\\.[0-9]{1,12})?),(-?[0-9]{1,3}(?:\\.[0-9]{1,12})?)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double first = match.captured(1).toDouble();
    const double second = match.captured(2).toDouble();
    const DevMapPoint point = latFirst ? DevMapPoint{first, second} : DevMapPoint{second, first};
    if (point.lat < -90 || point.lat > 90 || point.lng < -180 || point.lng > 180)
        return std::nullopt;
    return point;
}

std::optional<qint64> devTileIndex(const QString &text, qint64 below)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,7}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    return value < below ? std::optional<qint64>(value) : std::nullopt;
}

QString devPointCaption(const DevMapPoint &point)
{
    return QString::number(point.lat, 'f', 6) + QStringLiteral(", ") + QString::number(point.lng, 'f', 6);
}

DevReply devMapPng(int width, int height, const QString &caption)
{
    return DevReply::bytes(devMapImagePng(width, height, caption), "image/png");
}

// A static map: `sizeKey` is "WxH" or "W*H", `pointKey` the centre in the service's order.
DevReply devStaticMap(const DevRequest &request, const QString &pointKey, bool latFirst)
{
    const auto size = devMapSize(request.queryText(QStringLiteral("size")));
    const auto point = devMapPoint(request.queryText(pointKey), latFirst);
    if (!size || !point)
        return devMapBadQuery();
    return devMapPng(size->first, size->second, devPointCaption(*point));
}

DevReply devMapTile(const DevRequest &request)
{
    static const QRegularExpression zoomPattern(QStringLiteral("^[0-9]{1,2}$"));
    const QString zoomText = request.queryText(QStringLiteral("z"));
    if (!zoomPattern.match(zoomText).hasMatch() || zoomText.toInt() > kDevTileMaxZoom)
        return devMapBadQuery();
    const int zoom = zoomText.toInt();
    const qint64 tiles = qint64(1) << zoom;
    const auto x = devTileIndex(request.queryText(QStringLiteral("x")), tiles);
    const auto y = devTileIndex(request.queryText(QStringLiteral("y")), tiles);
    if (!x || !y)
        return devMapBadQuery();
    return devMapPng(kDevTileSide, kDevTileSide, QStringLiteral("%1/%2/%3").arg(zoom).arg(*x).arg(*y));
}

// A small page naming the place; the name is the visitor's text, so it is escaped, and the
// page may load nothing and run nothing.
DevReply devMarkerPage(const QString &name, const std::optional<DevMapPoint> &point)
{
    if (!point)
        return devMapBadQuery();
    const QString place = name.trimmed().isEmpty() ? QStringLiteral("位置") : name.trimmed();
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                        "<body><h1>%1</h1><p>%2</p></body></html>\n")
                             .arg(place.toHtmlEscaped(), devPointCaption(*point).toHtmlEscaped());
    DevReply reply = DevReply::bytes(html.toUtf8(), "text/html; charset=utf-8");
    reply.headers.append({QByteArray("Content-Security-Policy"), QByteArray("default-src 'none'")});
    reply.headers.append({QByteArray("X-Content-Type-Options"), QByteArray("nosniff")});
    return reply;
}

// "coord:LAT,LNG;title:NAME", the Tencent web marker.
DevReply devTencentMarker(const DevRequest &request)
{
    const QString marker = request.queryText(QStringLiteral("marker"));
    static const QRegularExpression pattern(QStringLiteral("^coord:([^;]*);title:(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(marker);
    if (!match.hasMatch())
        return devMapBadQuery();
    return devMarkerPage(match.captured(2), devMapPoint(match.captured(1), true));
}

} // namespace

void addMapRoutes(DevRouter &router, DevContext &)
{
    const auto get = [&router](const char *path, DevRouter::Handler handler) {
        router.add(QStringLiteral("GET"), QString::fromLatin1(path), DevAuth::None, std::move(handler));
    };
    get("/staticmap.php", [](DevRequest &request) { return devStaticMap(request, QStringLiteral("center"), true); });
    get("/v3/staticmap", [](DevRequest &request) { return devStaticMap(request, QStringLiteral("location"), false); });
    get("/appmaptile", [](DevRequest &request) { return devMapTile(request); });
    get("/uri/v1/marker", [](DevRequest &request) { return devTencentMarker(request); });
    get("/marker", [](DevRequest &request) {
        return devMarkerPage(request.queryText(QStringLiteral("name")),
                             devMapPoint(request.queryText(QStringLiteral("position")), false));
    });
    get("/maps/search/", [](DevRequest &request) {
        const auto point = devMapPoint(request.queryText(QStringLiteral("query")), true);
        return devMarkerPage(point ? devPointCaption(*point) : QString(), point);
    });
    // The Apple Maps web address is the host's root.
    get("/", [](DevRequest &request) {
        return devMarkerPage(request.queryText(QStringLiteral("q")), devMapPoint(request.queryText(QStringLiteral("ll")), true));
    });
}

} // namespace orvane
