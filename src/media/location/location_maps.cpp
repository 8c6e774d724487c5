// Pure map rules: validation, region, datum shift, thumbnail addresses and map links. Nothing
// here fails or touches the network.
#include "media/location/location_services.h"

#include "core/base/brand.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::media {

namespace {

// webMercatorTile must get the same zoom that the tile address carries as z, or the tile numbers
// would name another place.
constexpr int kMapZoom = 15;
constexpr int kMaxMapSide = 1024;
constexpr qsizetype kMaxTitleUnits = 120;
constexpr qsizetype kMaxAddressUnits = 255;

// The Krasovsky ellipsoid the GCJ-02 offset is published for.
constexpr double kGcjSemiMajorAxis = 6378245.0;
constexpr double kGcjEccentricitySquared = 0.00669342162296594323;

const QString kDefaultChinaBase = QStringLiteral("https://restapi.amap.com/v3/staticmap");
const QString kDefaultAbroadBase = QStringLiteral("https://staticmap.openstreetmap.de/staticmap.php");
const QString kDefaultTileHostPattern = QStringLiteral("https://webrd0%1.is.autonavi.com");
const QString kDefaultTencentWebBase = QStringLiteral("https://apis.map.qq.com");
const QString kDefaultAmapWebBase = QStringLiteral("https://uri.amap.com");
const QString kDefaultGoogleWebBase = QStringLiteral("https://www.google.com");
const QString kDefaultAppleWebBase = QStringLiteral("http://maps.apple.com");

// Both ends count as inside. NaN is never within, since its comparisons are false.
bool within(double value, double low, double high) { return value >= low && value <= high; }

// Northward offset in metres for a point x degrees east of 105 and y degrees north of 35;
// wgs84ToGcj02 turns it into degrees. At x = 0, y = 0 the sine terms vanish and -100 is left.
double gcjLatOffset(double x, double y)
{
    constexpr double pi = std::numbers::pi;
    // x is negative west of 105 degrees, so the root needs the absolute value to avoid NaN.
    double offset = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    offset += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    offset += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    offset += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return offset;
}

// Eastward counterpart in metres, with 300 left at x = 0, y = 0. Its waves all follow x, while
// gcjLatOffset takes its longer ones from y.
double gcjLngOffset(double x, double y)
{
    constexpr double pi = std::numbers::pi;
    double offset = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    offset += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    offset += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    offset += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return offset;
}

// The tile (x, y) of the Web Mercator grid at the given zoom that holds the point.
std::pair<qint64, qint64> webMercatorTile(double lat, double lng, int zoom)
{
    // The grid has n tiles a side: 32768 at zoom 15.
    const qint64 n = qint64(1) << zoom;
    // The projection runs to infinity at the poles, so latitudes beyond 85 degrees share the row
    // of the 85th.
    const double phi = std::clamp(lat, -85.0, 85.0) * std::numbers::pi / 180.0;
    const auto x = qint64(std::floor((lng + 180.0) / 360.0 * double(n)));
    // Rows count from the north, so a higher latitude gives a smaller y. At zoom 15 the point
    // 39.9, 116.4 falls in tile x 26978, y 12417.
    const auto y = qint64(std::floor((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * double(n)));
    // Longitude 180 computes to x = n, one past the last column, and is brought back to n - 1.
    return {std::clamp<qint64>(x, 0, n - 1), std::clamp<qint64>(y, 0, n - 1)};
}

// What a browser's encodeURIComponent leaves as it is: letters, digits and -_.!~*'().
QString uriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

// A blank title becomes the default one, so a link does not carry an empty name. Encoding turns
// "&" into %26 and ";" into %3B, which keeps a title from ending its own field in the address.
QString titleQuery(const QString &title)
{
    const QString trimmed = title.trimmed();
    return uriComponent(trimmed.isEmpty() ? kDefaultLocationTitle : trimmed);
}

// A missing key and a value of blanks both count as unset and give the fallback.
QString trimmedOr(const QMap<QString, QString> &maps, const QString &key, const QString &fallback)
{
    const QString value = maps.value(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

// A base address without its trailing "/", so that the fixed paths join it cleanly.
QString hostBase(const QString &base)
{
    QString out = base;
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

} // namespace

// Checks run in the order coordinates, title, address, and the first failure is the one reported.
// Lengths are taken after trimming, so outer blanks do not count: 120 units of title pass and 121
// fail.
std::optional<LocationValidationError> validateChatLocation(const std::optional<QString> &address,
                                                            const QString &title, double lat, double lng)
{
    if (!std::isfinite(lat) || !std::isfinite(lng) || !within(lat, -90, 90) || !within(lng, -180, 180))
        return LocationValidationError{QStringLiteral("坐标非法（lat -90~90 / lng -180~180）")};
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return LocationValidationError{QStringLiteral("位置标题不能为空")};
    if (trimmedTitle.size() > kMaxTitleUnits)
        return LocationValidationError{QStringLiteral("位置标题不能超过 120 字")};
    // An absent address is read as empty and passes.
    if (address.value_or(QString()).trimmed().size() > kMaxAddressUnits)
        return LocationValidationError{QStringLiteral("位置地址不能超过 255 字")};
    return std::nullopt;
}

// Fixed notation keeps tiny values out of exponent form, and QString::number writes a decimal
// point whatever the locale, so the comma stays free to separate the two coordinates.
QString formatGeoCoord(double value) { return QString::number(value, 'f', 6); }

// Both separators are accepted because QLocale names use "_" and language tags use "-":
// "zh_Hans_CN" becomes "ZH-HANS-CN" and matches on its last part. A bare "zh" names no region and
// gives false. A tag given as empty text also gives false and does not fall back to the system
// locale.
bool deviceRegionUsesChinaMaps(const std::optional<QString> &languageTag)
{
    const QString tag = languageTag.value_or(QLocale::system().name()).trimmed().toUpper().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (tag.isEmpty())
        return false;
    const QStringList parts = tag.split(QLatin1Char('-'));
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part == QLatin1String("CN") || part == QLatin1String("HK") || part == QLatin1String("MO");
    });
}

std::pair<double, double> wgs84ToGcj02(double lat, double lng)
{
    if (!within(lng, 72.004, 137.8347) || !within(lat, 0.8293, 55.8271))
        return {lat, lng};
    // Taiwan keeps WGS-84 on the China map services.
    if (within(lat, 21.75, 25.45) && within(lng, 119.9, 122.05))
        return {lat, lng};
    constexpr double pi = std::numbers::pi;
    // The offset functions take longitude first, measured from 105 east and 35 north.
    double dLat = gcjLatOffset(lng - 105.0, lat - 35.0);
    double dLng = gcjLngOffset(lng - 105.0, lat - 35.0);
    const double radLat = lat / 180.0 * pi;
    double magic = std::sin(radLat);
    magic = 1 - kGcjEccentricitySquared * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    // Metres become degrees by dividing by the ellipsoid's north-south radius of curvature at this
    // latitude. At 35, 105 the offset of -100 m gives about -0.000901 degrees.
    dLat = (dLat * 180.0) / ((kGcjSemiMajorAxis * (1 - kGcjEccentricitySquared)) / (magic * sqrtMagic) * pi);
    // East-west circles shrink with the cosine of the latitude, so the same metres make more
    // degrees further north. At 35, 105 the 300 m give about 0.003286 degrees.
    dLng = (dLng * 180.0) / (kGcjSemiMajorAxis / sqrtMagic * std::cos(radLat) * pi);
    return {lat + dLat, lng + dLng};
}

MapHosts MapHosts::fromBrand(const Brand &brand)
{
    MapHosts hosts;
    // The key has no fallback: left empty, it sends staticMapThumbUrl to the single-tile address
    // for China.
    hosts.chinaKey = brand.maps.value(QStringLiteral("chinaKey")).trimmed();
    // These two bases already end in the service's path and are used unchanged. The web bases
    // below lose their trailing "/" because fixed paths starting with "/" are added to them.
    hosts.chinaBase = trimmedOr(brand.maps, QStringLiteral("chinaBase"), kDefaultChinaBase);
    hosts.abroadBase = trimmedOr(brand.maps, QStringLiteral("abroadBase"), kDefaultAbroadBase);
    hosts.tileHostPattern = trimmedOr(brand.maps, QStringLiteral("tileHostPattern"), kDefaultTileHostPattern);
    hosts.tencentWebBase = hostBase(trimmedOr(brand.maps, QStringLiteral("tencentWebBase"), kDefaultTencentWebBase));
    hosts.amapWebBase = hostBase(trimmedOr(brand.maps, QStringLiteral("amapWebBase"), kDefaultAmapWebBase));
    hosts.googleWebBase = hostBase(trimmedOr(brand.maps, QStringLiteral("googleWebBase"), kDefaultGoogleWebBase));
    hosts.appleWebBase = hostBase(trimmedOr(brand.maps, QStringLiteral("appleWebBase"), kDefaultAppleWebBase));
    hosts.referer = brand.id;
    return hosts;
}

namespace {

std::optional<MapHosts> &mapHostsForTests()
{
    static std::optional<MapHosts> hosts;
    return hosts;
}

} // namespace

// Test hosts are looked up on each call, so setting or clearing them takes effect at once. While
// they are set, the returned reference points into the slot and must not be kept across
// setProgramMapHostsForTests.
const MapHosts &programMapHosts()
{
    if (const std::optional<MapHosts> &given = mapHostsForTests())
        return *given;
    // The brand is compiled in and never changes during a run.
    static const MapHosts hosts = MapHosts::fromBrand(Brand::current());
    return hosts;
}

void setProgramMapHostsForTests(std::optional<MapHosts> hosts) { mapHostsForTests() = std::move(hosts); }

// Height comes before width in the parameters, while the addresses put width first. Sizes are
// forced into 1 to 1024, so 0 becomes 1 and 4000 becomes 1024.
QString staticMapThumbUrl(int reloadCount, bool china, int height, int width, double lat, double lng,
                          const MapHosts &hosts)
{
    width = std::clamp(width, 1, kMaxMapSide);
    height = std::clamp(height, 1, kMaxMapSide);
    QString url;
    // The keyed service expects shifted coordinates with longitude first and "*" between the
    // sizes. The abroad service below gets the raw pair, latitude first, with "x".
    if (china && !hosts.chinaKey.isEmpty()) {
        const auto [gLat, gLng] = wgs84ToGcj02(lat, lng);
        url = hosts.chinaBase + QStringLiteral("?location=") + formatGeoCoord(gLng) + QLatin1Char(',') + formatGeoCoord(gLat)
              + QStringLiteral("&zoom=") + QString::number(kMapZoom) + QStringLiteral("&size=") + QString::number(width)
              + QLatin1Char('*') + QString::number(height) + QStringLiteral("&scale=1&key=") + uriComponent(hosts.chinaKey);
    } else if (!china) {
        url = hosts.abroadBase + QStringLiteral("?center=") + formatGeoCoord(lat) + QLatin1Char(',') + formatGeoCoord(lng)
              + QStringLiteral("&zoom=") + QString::number(kMapZoom) + QStringLiteral("&size=") + QString::number(width)
              + QLatin1Char('x') + QString::number(height) + QStringLiteral("&maptype=mapnik");
    } else {
        // Without a key, China falls back to the one tile holding the shifted point; width and
        // height play no part in it.
        const auto [gLat, gLng] = wgs84ToGcj02(lat, lng);
        const auto [x, y] = webMercatorTile(gLat, gLng, kMapZoom);
        QString host = hosts.tileHostPattern;
        // The tile number picks one of four hosts, so the same tile is asked of the same host each
        // time. For x 26978 and y 12417 the sum 39395 leaves 3, giving host 4.
        host.replace(QStringLiteral("%1"), QString::number((x + y) % 4 + 1));
        url = hostBase(host) + QStringLiteral("/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=") + QString::number(x)
              + QStringLiteral("&y=") + QString::number(y) + QStringLiteral("&z=") + QString::number(kMapZoom);
    }
    // A reload count above zero makes the address differ from the earlier one, so a cache keyed by
    // address does not answer the retry.
    if (reloadCount > 0)
        url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&fsr=") : QStringLiteral("?fsr=")) + QString::number(reloadCount);
    return url;
}

// China gets two candidates, Tencent before AMap; elsewhere there is one Google link, which
// carries no title.
QStringList webMapMarkerUrls(bool china, const QString &title, double lat, double lng, const MapHosts &hosts)
{
    const QString name = titleQuery(title);
    const QString la = formatGeoCoord(lat);
    const QString ln = formatGeoCoord(lng);
    if (!china)
        return {hosts.googleWebBase + QStringLiteral("/maps/search/?api=1&query=") + la + QLatin1Char(',') + ln};
    const QString referer = uriComponent(mapRefererName(hosts));
    const QString tencentMarker = QStringLiteral("coord:") + la + QLatin1Char(',') + ln + QStringLiteral(";title:") + name;
    // The pair goes out unshifted, and coordinate=gps tells AMap so; shifting it here as well
    // would move the marker twice. Tencent takes latitude first, AMap longitude first.
    return {
        hosts.tencentWebBase + QStringLiteral("/uri/v1/marker?marker=") + tencentMarker + QStringLiteral("&referer=") + referer
            + QStringLiteral("&coord_type=1"),
        hosts.amapWebBase + QStringLiteral("/marker?position=") + ln + QLatin1Char(',') + la + QStringLiteral("&name=") + name
            + QStringLiteral("&src=") + referer + QStringLiteral("&coordinate=gps&callnative=0"),
    };
}

// Lists candidates with app links ahead of web links. For China, apple gives four, tencentApp
// three and web two.
QStringList mapLaunchUrls(bool china, MapLaunchPlatform platform, const QString &title, double lat, double lng,
                          const MapHosts &hosts)
{
    QStringList urls;
    switch (platform) {
    case MapLaunchPlatform::apple: {
        const QString query = QStringLiteral("?ll=") + formatGeoCoord(lat) + QLatin1Char(',') + formatGeoCoord(lng)
                              + QStringLiteral("&q=") + titleQuery(title);
        urls << QStringLiteral("maps://") + query << hosts.appleWebBase + QLatin1Char('/') + query;
        break;
    }
    case MapLaunchPlatform::tencentApp:
        // The app link carries no datum parameter, so the pair is shifted here. Outside China this
        // platform adds nothing and the Google link stands alone.
        if (china) {
            const auto [gLat, gLng] = wgs84ToGcj02(lat, lng);
            urls << QStringLiteral("qqmap://map/marker?marker=coord:") + formatGeoCoord(gLat) + QLatin1Char(',')
                        + formatGeoCoord(gLng) + QStringLiteral(";title:") + titleQuery(title)
                        + QStringLiteral("&referer=") + uriComponent(mapRefererName(hosts));
        }
        break;
    case MapLaunchPlatform::web:
        break;
    }
    urls << webMapMarkerUrls(china, title, lat, lng, hosts);
    return urls;
}

QString mapRefererName(const MapHosts &hosts) { return hosts.referer; }

} // namespace orvane::media
