// STAND-IN for the location services, so that the location card and the location send road
// link and run while the real services are built elsewhere. It follows the services'
// interface only; when the real location_services.cpp lands, this file is deleted.
#include "media/location/location_services.h"

#include "core/async/deadline.h"
#include "core/base/brand.h"
#include "core/base/time_source.h"
#include "media/host_channel.h"

#include <QDesktopServices>
#include <QUrl>
#include <cmath>
#include <numbers>

namespace orvane::media {
namespace {

const QString kDeniedText = QStringLiteral("未获得定位权限，请在系统设置中开启定位");

// Turns the channel's error codes into a kind for the program and a text for the user.
// "location_off" shares the denied kind, so the two cases differ only in their message.
LocateException locateFailureOf(const HostChannelException &error)
{
    const QString code = error.code();
    if (code == QLatin1String("denied"))
        return {LocateErrorKind::denied, kDeniedText};
    if (code == QLatin1String("location_off"))
        return {LocateErrorKind::denied, QStringLiteral("系统定位开关未打开，请在系统设置中开启定位")};
    if (code == QLatin1String("approximate"))
        return {LocateErrorKind::unknown, QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启")};
    if (code == QLatin1String("timeout"))
        return {LocateErrorKind::timeout, QStringLiteral("定位超时，请稍后重试")};
    if (code == QLatin1String("unavailable"))
        return {LocateErrorKind::unavailable, QStringLiteral("定位服务不可用，请在系统设置中开启定位")};
    if (code == QLatin1String("unsupported"))
        return {LocateErrorKind::unsupported, QStringLiteral("当前平台不支持定位")};
    // For a code not matched above the native message is shown, trimmed; the general text steps in
    // when it is absent or blank.
    const QString text = error.channelMessage().value_or(QString()).trimmed();
    return {LocateErrorKind::unknown, text.isEmpty() ? QStringLiteral("定位失败，请稍后重试") : text};
}

// Text stays text, and other values go through a conversion to double, so an integer 116 arrives
// as 116.0. What cannot convert, such as a list, becomes null.
Json jsonOfReplyValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return Json(value.toString().toStdString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && value.isValid() ? Json(number) : Json();
}

// Makes the call and reads the reply without a time limit of its own; locateCurrentPosition wraps
// the whole of it in one. Every failure translated here is a LocateException, so the wrapper has
// just the timeout left to handle.
QCoro::Task<ChatLocation> locateOnce(HostChannel &channel)
{
    QVariant reply;
    try {
        // The task is kept in a named local, so it lives in this frame until the await is over.
        auto call = channel.invoke(QStringLiteral("getCurrentPosition"), {});
        reply = co_await call;
    } catch (const HostChannelMissing &) {
        throw LocateException(LocateErrorKind::unsupported, QStringLiteral("当前平台不支持定位"));
    } catch (const HostChannelException &error) {
        throw locateFailureOf(error);
    }
    // toMap gives an empty map for another type of reply, so the lookups below are harmless and
    // the type check further down rejects the reply.
    const QVariantMap map = reply.toMap();
    const QString accuracy = map.value(QStringLiteral("accuracy")).toString();
    // Comes before parsing, because a denied reply may hold no coordinates and should not be
    // reported as an invalid result.
    if (accuracy == QLatin1String("denied"))
        throw LocateException(LocateErrorKind::denied, kDeniedText);
    Json json = Json::object();
    // Copies just the members the location reader needs. A key the reply lacks stays absent in the
    // JSON and is not written as null.
    for (const char *key : {"lat", "lng", "title", "address"})
        if (map.contains(QString::fromLatin1(key)))
            json[key] = jsonOfReplyValue(map.value(QString::fromLatin1(key)));
    std::optional<ChatLocation> location = reply.typeId() == QMetaType::QVariantMap ? parseLocationMap(json)
                                                                                     : std::nullopt;
    if (!location)
        throw LocateException(LocateErrorKind::unknown, QStringLiteral("定位结果无效"));
    // A parsed location must still pass the sending rules: longitude 181 parses as a number but
    // fails here with the validation text.
    if (auto invalid = validateChatLocation(location->address, location->title, location->lat, location->lng))
        throw LocateException(LocateErrorKind::unknown, invalid->message);
    // An unknown accuracy word is dropped without failing the call; the position is still
    // returned.
    if (accuracy == QLatin1String("precise") || accuracy == QLatin1String("approximate"))
        location->accuracy = accuracy;
    co_return *location;
}

// True where the shift must not be applied: outside the large box, or inside the smaller one
// around Taiwan. So 25.03, 121.56 is outside by the second test, while 39.9, 116.4 is not. Points
// exactly on the large box's edge count as inside, and those on the small one's edge as outside.
bool outsideChina(double lat, double lng)
{
    return lng < 72.004 || lng > 137.8347 || lat < 0.8293 || lat > 55.8271 ||
           (lat >= 21.75 && lat <= 25.45 && lng >= 119.9 && lng <= 122.05);
}

// Northward shift in metres, with x in degrees east of 105 and y in degrees north of 35. The
// polynomial gives the broad trend and the sine lines add ripples to it.
double transformLat(double x, double y)
{
    const double pi = std::numbers::pi;
    // Points west of 105 have a negative x, and its plain square root would be NaN.
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    // These ripples repeat every third of a degree and every degree of longitude. The next two
    // lines follow latitude, with periods of 2, 6, 24 and 60 degrees.
    r += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * pi) + 320 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return r;
}

// Eastward shift in metres for the same x and y. Here the ripples depend on x alone; y enters
// through the polynomial.
double transformLng(double x, double y)
{
    const double pi = std::numbers::pi;
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    r += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return r;
}

// Blank titles take the default name. Percent-encoding is needed because the title sits inside a
// query: a raw "&" would start a new parameter, and a raw ";" could end the title part of the
// Tencent marker.
QString titleQuery(const QString &title)
{
    const QString trimmed = title.trimmed();
    return QString::fromUtf8(QUrl::toPercentEncoding(trimmed.isEmpty() ? kDefaultLocationTitle : trimmed));
}

// QMap::value gives an empty string for a missing key, so unset and blank entries take the same
// path to the fallback.
QString withDefault(const QMap<QString, QString> &maps, const QString &key, const QString &fallback)
{
    const QString value = maps.value(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

// One limit covers the call and the reading of its reply. Just the timeout is translated here; a
// LocateException from locateOnce passes through as it is.
QCoro::Task<ChatLocation> locateCurrentPosition(HostChannel &channel, TimerSource *timers)
{
    auto bounded = withTimeout(locateOnce(channel), kLocateLimit, QStringLiteral("locate"),
                               timers ? *timers : systemTimers());
    try {
        co_return co_await bounded;
    } catch (const TimeoutException &) {
        throw LocateException(LocateErrorKind::timeout, QStringLiteral("定位超时，请稍后重试"));
    }
}

QCoro::Task<ChatLocation> locateCurrentPosition()
{
    return locateCurrentPosition(desktopLocationChannel());
}

QCoro::Task<void> openLocationSettings(HostChannel &channel)
{
    // A channel without this method is a normal case: DesktopLocationChannel fails each such call,
    // and the caller sees a plain completion.
    try {
        auto call = channel.invoke(QStringLiteral("openAppSettings"), {});
        co_await call;
    } catch (...) {
    }
}

// Returns the first broken rule in the order coordinates, title, title length, address length, so
// a user with several faults is told of one at a time.
std::optional<LocationValidationError> validateChatLocation(const std::optional<QString> &address,
                                                            const QString &title, double lat, double lng)
{
    // The finite test is needed for NaN, which would slip past the four comparisons because each
    // of them is false for it. The limits themselves, such as latitude 90, are allowed.
    if (!std::isfinite(lat) || !std::isfinite(lng) || lat < -90 || lat > 90 || lng < -180 || lng > 180)
        return LocationValidationError{QStringLiteral("坐标非法（lat -90~90 / lng -180~180）")};
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return LocationValidationError{QStringLiteral("位置标题不能为空")};
    // Measured on the trimmed title: 120 units pass, 121 fail. A character outside the basic
    // plane, as many emoji are, uses two units.
    if (trimmed.size() > 120)
        return LocationValidationError{QStringLiteral("位置标题不能超过 120 字")};
    if (address.value_or(QString()).trimmed().size() > 255)
        return LocationValidationError{QStringLiteral("位置地址不能超过 255 字")};
    return std::nullopt;
}

// Six fixed decimals avoid exponent notation for values near zero, and the decimal point does not
// depend on the user's locale.
QString formatGeoCoord(double value) { return QString::number(value, 'f', 6); }

bool deviceRegionUsesChinaMaps(const std::optional<QString> &languageTag)
{
    // The system locale steps in only for an absent tag; one given as empty text ends at the next
    // check with false.
    const QString tag = languageTag.value_or(QLocale::system().name()).trimmed().toUpper().replace(u'_', u'-');
    if (tag.isEmpty())
        return false;
    // Whole parts are compared, so "zh-Hant-HK" matches through "HK", while a tag that merely
    // contains those letters inside a longer part does not.
    for (const QString &part : tag.split(u'-'))
        if (part == QLatin1String("CN") || part == QLatin1String("HK") || part == QLatin1String("MO"))
            return true;
    return false;
}

// Computes a shift in metres around the reference point 105 east, 35 north, converts it to degrees
// on the ellipsoid and adds it. Both arguments and result put latitude first. The input must be
// unshifted, since a second pass would add a second offset.
std::pair<double, double> wgs84ToGcj02(double lat, double lng)
{
    if (outsideChina(lat, lng))
        return {lat, lng};
    constexpr double a = 6378245.0;
    constexpr double ee = 0.00669342162296594323;
    const double pi = std::numbers::pi;
    // The arguments are swapped on purpose: x is the longitude difference and y the latitude
    // difference. At 35, 105 both are 0, giving -100 m north and 300 m east.
    double dLat = transformLat(lng - 105.0, lat - 35.0);
    double dLng = transformLng(lng - 105.0, lat - 35.0);
    const double radLat = lat / 180.0 * pi;
    double magic = std::sin(radLat);
    // One minus the squared eccentricity times the squared sine of the latitude; both radii of
    // curvature below are built from it.
    magic = 1 - ee * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    dLat = (dLat * 180.0) / ((a * (1 - ee)) / (magic * sqrtMagic) * pi);
    // The cosine narrows the circle of latitude. At 35 degrees its radius is about 5230.5 km, so
    // 300 m become about 0.003286 degrees.
    dLng = (dLng * 180.0) / (a / sqrtMagic * std::cos(radLat) * pi);
    return {lat + dLat, lng + dLng};
}

MapHosts MapHosts::fromBrand(const Brand &brand)
{
    // Stand-in defaults name reserved hosts: nothing built here ever reaches a real service.
    MapHosts hosts;
    hosts.chinaKey = brand.maps.value(QStringLiteral("chinaKey")).trimmed();
    hosts.chinaBase = withDefault(brand.maps, QStringLiteral("chinaBase"), QStringLiteral("https://restapi.amap.invalid/v3/staticmap"));
    hosts.abroadBase = withDefault(brand.maps, QStringLiteral("abroadBase"), QStringLiteral("https://staticmap.osm.invalid/staticmap.php"));
    hosts.tileHostPattern = withDefault(brand.maps, QStringLiteral("tileHost"), QStringLiteral("https://webrd0%1.amap.invalid"));
    // The web bases are stored as given, and the link builders add paths that begin with "/", so a
    // base must come without a trailing one.
    hosts.tencentWebBase = withDefault(brand.maps, QStringLiteral("tencentWeb"), QStringLiteral("https://apis.map.qq.invalid"));
    hosts.amapWebBase = withDefault(brand.maps, QStringLiteral("amapWeb"), QStringLiteral("https://uri.amap.invalid"));
    hosts.googleWebBase = withDefault(brand.maps, QStringLiteral("googleWeb"), QStringLiteral("https://www.google.invalid"));
    hosts.appleWebBase = withDefault(brand.maps, QStringLiteral("appleWeb"), QStringLiteral("http://maps.apple.invalid"));
    hosts.referer = brand.id;
    return hosts;
}

// Built on the first call and kept for the rest of the run, so a reference to it stays valid.
const MapHosts &programMapHosts()
{
    static const MapHosts hosts = MapHosts::fromBrand(Brand::current());
    return hosts;
}

// Chooses among three address forms: the keyed China service, the abroad service, and a single
// China tile when no key is set. Mind the parameter order, with height before width.
QString staticMapThumbUrl(int reloadCount, bool china, int height, int width, double lat, double lng,
                          const MapHosts &hosts)
{
    width = std::clamp(width, 1, 1024);
    height = std::clamp(height, 1, 1024);
    QString url;
    if (china && !hosts.chinaKey.isEmpty()) {
        const auto [gLat, gLng] = wgs84ToGcj02(lat, lng);
        // The arg calls fill only this literal, and the encoded key is appended afterwards, so
        // percent signs in the key are not mistaken for place markers. Longitude comes first for
        // this service.
        url = hosts.chinaBase + QStringLiteral("?location=") + formatGeoCoord(gLng) + QLatin1Char(',') +
              formatGeoCoord(gLat) + QStringLiteral("&zoom=15&size=%1*%2&scale=1&key=").arg(width).arg(height) +
              QString::fromUtf8(QUrl::toPercentEncoding(hosts.chinaKey));
    } else if (!china) {
        url = hosts.abroadBase + QStringLiteral("?center=") + formatGeoCoord(lat) + QLatin1Char(',') +
              formatGeoCoord(lng) + QStringLiteral("&zoom=15&size=%1x%2&maptype=mapnik").arg(width).arg(height);
    } else {
        // The tile must be found from the shifted point, because the keyed request above uses the
        // shifted datum for the same map provider.
        const auto [gLat, gLng] = wgs84ToGcj02(lat, lng);
        // Zoom 15 divides the world into 32768 columns and rows, and the z=15 in the address below
        // has to agree with it. Longitude 105 gives column 25941, and the equator gives row 16384.
        const int n = 1 << 15;
        const int x = std::clamp(int(std::floor((gLng + 180) / 360 * n)), 0, n - 1);
        // The row formula grows without bound towards the poles, hence the limit of 85 degrees.
        const double phi = std::clamp(gLat, -85.0, 85.0) * std::numbers::pi / 180;
        const int y = std::clamp(
            int(std::floor((1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * n)), 0, n - 1);
        // The tile's own numbers select host 1 to 4, which makes the choice repeatable: 25941 +
        // 16384 = 42325 leaves 1, so host 2.
        url = hosts.tileHostPattern.arg((x + y) % 4 + 1) +
              QStringLiteral("/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=%1&y=%2&z=15").arg(x).arg(y);
    }
    // Count 0 leaves the address plain; each later count yields a new address for the same
    // picture.
    if (reloadCount > 0)
        url += (url.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?")) + QStringLiteral("fsr=") +
               QString::number(reloadCount);
    return url;
}

// The order of the list is the order of preference: Tencent, then AMap for China, or the one
// Google link elsewhere. Coordinates are left unshifted, and the two China links order them
// differently: latitude first for Tencent, longitude first for AMap.
QStringList webMapMarkerUrls(bool china, const QString &title, double lat, double lng, const MapHosts &hosts)
{
    const QString la = formatGeoCoord(lat);
    const QString ln = formatGeoCoord(lng);
    const QString name = titleQuery(title);
    if (!china)
        return {hosts.googleWebBase + QStringLiteral("/maps/search/?api=1&query=") + la + QLatin1Char(',') + ln};
    return {hosts.tencentWebBase + QStringLiteral("/uri/v1/marker?marker=coord:") + la + QLatin1Char(',') + ln +
                QStringLiteral(";title:") + name + QStringLiteral("&referer=") + mapRefererName(hosts) +
                QStringLiteral("&coord_type=1"),
            hosts.amapWebBase + QStringLiteral("/marker?position=") + ln + QLatin1Char(',') + la +
                QStringLiteral("&name=") + name + QStringLiteral("&src=") + mapRefererName(hosts) +
                QStringLiteral("&coordinate=gps&callnative=0")};
}

QStringList mapLaunchUrls(bool china, MapLaunchPlatform platform, const QString &title, double lat, double lng,
                          const MapHosts &hosts)
{
    QStringList urls;
    // Only this platform puts links ahead of the web markers: the app scheme first, then the same
    // query on the web host. The others get the web markers alone.
    if (platform == MapLaunchPlatform::apple) {
        const QString query = QStringLiteral("?ll=") + formatGeoCoord(lat) + QLatin1Char(',') + formatGeoCoord(lng) +
                              QStringLiteral("&q=") + titleQuery(title);
        urls << QStringLiteral("maps://") + query << hosts.appleWebBase + QStringLiteral("/") + query;
    }
    return urls + webMapMarkerUrls(china, title, lat, lng, hosts);
}

QString mapRefererName(const MapHosts &hosts) { return hosts.referer; }

namespace {
// A function-local static is built on first use, so the slot is ready even when it is set very
// early.
SystemUrlOpen &testUrlOpen()
{
    static SystemUrlOpen open;
    return open;
}
} // namespace

SystemUrlOpen systemUrlOpen()
{
    // An empty function counts as no handler, which is how a test hands control back to
    // QDesktopServices.
    if (testUrlOpen())
        return testUrlOpen();
    return [](const QString &url) { return QDesktopServices::openUrl(QUrl(url)); };
}

void setSystemUrlOpenForTests(SystemUrlOpen open) { testUrlOpen() = std::move(open); }

// The scheme decides first, so other kinds of link reach neither the channel nor the system. The
// channel is then asked, and the system handler is the second choice.
QCoro::Task<bool> openLocationUrl(HostChannel &channel, QString url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return false;
    try {
        auto call = channel.invoke(QStringLiteral("openUrl"), {{QStringLiteral("url"), url}});
        const QVariant reply = co_await call;
        // A reply of another type, such as the number 1, does not count as acceptance.
        if (reply.typeId() == QMetaType::Bool && reply.toBool())
            co_return true;
    } catch (const HostChannelMissing &) {
    } catch (const HostChannelException &) {
    }
    // Reached when the channel lacks the method, reports an error or does not answer true; the
    // system handler's answer becomes the result.
    co_return systemUrlOpen()(url);
}

QCoro::Task<bool> openLocationUrl(QString url) { return openLocationUrl(desktopLocationChannel(), std::move(url)); }

} // namespace orvane::media
