/*
 * Checks the location feature from coordinates to opened links. The pure functions come first:
 * validation, the choice of map region, the shift between coordinate systems, and the addresses of
 * thumbnails and map links, all built from made-up hosts so that the expected text is fixed. Then
 * opening a link is tested with a scripted channel and a replaced system opener, which is asked
 * only after the native side has not done the job. Last comes locating, where replies, native
 * errors and silence each have to end in a location or in a typed failure.
 */
#include "core/async/one_shot.h"
#include "core/base/brand.h"
#include "manual_time.h"
#include "media/location/location_services.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QFile>
#include <QUrl>
#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace orvane::media {
namespace {

using fakes::ScriptedHostChannel;

// Hosts of our own, so the addresses below do not depend on the compiled-in brand.
MapHosts testHosts(const QString &chinaKey = {})
{
    // An empty chinaKey selects the tile address for China and a non-empty one the keyed service,
    // so this one argument lets a test choose the road.
    MapHosts hosts;
    hosts.chinaKey = chinaKey;
    hosts.chinaBase = QStringLiteral("https://amap.test/v3/staticmap");
    hosts.abroadBase = QStringLiteral("https://osm.test/staticmap.php");
    // The %1 is filled with a tile server number; the addresses expected below all use 2.
    hosts.tileHostPattern = QStringLiteral("https://tile%1.test");
    hosts.tencentWebBase = QStringLiteral("https://qq.test");
    hosts.amapWebBase = QStringLiteral("https://uri.amap.test");
    hosts.googleWebBase = QStringLiteral("https://google.test");
    hosts.appleWebBase = QStringLiteral("http://apple.test");
    hosts.referer = QStringLiteral("orvane");
    return hosts;
}

// Great-circle distance by the haversine formula, with angles in degrees and a mean earth radius.
// It measures the datum shift without relying on the code under test.
double metresBetween(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double earthRadius = 6371000.0;
    const double toRad = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLng = (lng2 - lng1) * toRad;
    const double a = std::pow(std::sin(dLat / 2), 2)
                     + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::pow(std::sin(dLng / 2), 2);
    return 2 * earthRadius * std::asin(std::sqrt(a));
}

const QString kBadCoordinates = QStringLiteral("坐标非法（lat -90~90 / lng -180~180）");

// ---- validation ------------------------------------------------------------------------

TEST(LocationValidation, ChecksCoordinatesThenTitleThenAddress)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The fields follow the argument order of validateChatLocation, address before title, which is
    // easy to swap when a row is added.
    struct Case
    {
        const char *what;
        std::optional<QString> address;
        QString title;
        double lat;
        double lng;
        std::optional<QString> error;
    };
    // Rows with two faults at once fix the order of the checks: coordinates, then title, then
    // address. The limits include their end points, so 90, -180, 120 and 255 pass. In the last row
    // 61 emoji count as 122 units and fail, although they are only 61 characters.
    const Case cases[] = {
        {"edges are valid", std::nullopt, QStringLiteral("A"), 90, -180, std::nullopt},
        {"other edges", QString(), QStringLiteral("A"), -90, 180, std::nullopt},
        {"lat just above 90", std::nullopt, QStringLiteral("A"), 90.000001, 0, kBadCoordinates},
        {"lng just below -180", std::nullopt, QStringLiteral("A"), 0, -180.000001, kBadCoordinates},
        {"NaN lat", std::nullopt, QStringLiteral("A"), nan, 0, kBadCoordinates},
        {"infinite lng", std::nullopt, QStringLiteral("A"), 0, inf, kBadCoordinates},
        {"coordinates before the title", std::nullopt, QString(121, QLatin1Char('t')), nan, 0, kBadCoordinates},
        {"blank title", std::nullopt, QStringLiteral("   "), 1, 1, QStringLiteral("位置标题不能为空")},
        {"120 units", std::nullopt, QString(120, QChar(0x6587)), 1, 1, std::nullopt},
        {"121 units", std::nullopt, QString(121, QLatin1Char('t')), 1, 1, QStringLiteral("位置标题不能超过 120 字")},
        {"title trimmed before counting", std::nullopt, QStringLiteral("  ") + QString(120, QLatin1Char('t')) + QStringLiteral("  "),
         1, 1, std::nullopt},
        {"title before the address", QString(300, QLatin1Char('a')), QString(), 1, 1, QStringLiteral("位置标题不能为空")},
        {"255-unit address", QString(255, QLatin1Char('a')), QStringLiteral("A"), 1, 1, std::nullopt},
        {"256-unit address", QString(256, QLatin1Char('a')), QStringLiteral("A"), 1, 1, QStringLiteral("位置地址不能超过 255 字")},
        // Code units: a character outside the BMP counts twice.
        {"surrogate pairs count twice", std::nullopt, QString::fromUcs4(U"😀").repeated(61), 1, 1,
         QStringLiteral("位置标题不能超过 120 字")},
    };
    for (const Case &c : cases) {
        const auto error = validateChatLocation(c.address, c.title, c.lat, c.lng);
        // Turns the returned error into its text, so that a missing error and an unexpected one
        // both show up as a mismatch with the row.
        EXPECT_EQ(error ? std::optional<QString>(error->message) : std::nullopt, c.error) << c.what;
    }
}

TEST(LocationValidation, CoordinatesHaveSixDecimals)
{
    // A tiny negative value keeps its minus sign although every printed digit is zero, and the
    // last decimal is rounded, not cut: 121.4737219 ends in 22.
    EXPECT_EQ(formatGeoCoord(39.9), QStringLiteral("39.900000"));
    EXPECT_EQ(formatGeoCoord(-0.0000004), QStringLiteral("-0.000000"));
    EXPECT_EQ(formatGeoCoord(121.4737219), QStringLiteral("121.473722"));
}

// ---- region and datum ------------------------------------------------------------------

TEST(LocationRegion, ChinaHongKongAndMacaoTagsUseTheChinaMaps)
{
    // The tag is split at hyphens or underscores, case and outer spaces do not matter, and a whole
    // part must match: "CNX-FR" does not count just because it begins with CN. A script part in
    // the middle, as in "zh_Hant_HK", must not hide the region.
    const std::pair<const char *, bool> cases[] = {
        {"zh_Hant_HK", true}, {"en-CN", true}, {"zh_CN", true},  {" zh-mo ", true}, {"en-cn", true},
        {"zh-TW", false},     {"", false},     {"en_US", false}, {"CNX-FR", false}, {"C", false},
    };
    for (const auto &[tag, china] : cases)
        EXPECT_EQ(deviceRegionUsesChinaMaps(QString::fromUtf8(tag)), china) << tag;
}

TEST(LocationDatum, OnlyMainlandPointsAreShifted)
{
    // Compared exactly, so a point outside the shifted area must come back with the very same
    // doubles and not merely close ones. The first point lies in Taiwan, which the address tests
    // below use to get plain coordinates.
    const std::pair<double, double> unshifted[] = {{24.0, 121.0}, {48.85, 2.35}, {-33.86, 151.2}, {60.0, 100.0}};
    for (const auto &[lat, lng] : unshifted)
        EXPECT_EQ(wgs84ToGcj02(lat, lng), std::make_pair(lat, lng)) << lat << "," << lng;

    const auto [gLat, gLng] = wgs84ToGcj02(39.9, 116.4);
    // A range is tested and not exact values: the shift varies from place to place but stays at
    // some hundreds of metres, so a missing shift and one applied several times over both fall
    // outside.
    const double moved = metresBetween(39.9, 116.4, gLat, gLng);
    EXPECT_GT(moved, 200.0);
    EXPECT_LT(moved, 900.0);
    // The published offset moves Beijing north-east.
    EXPECT_GT(gLat, 39.9);
    EXPECT_GT(gLng, 116.4);
}

// ---- static map ------------------------------------------------------------------------

TEST(LocationStaticMap, EachRoadBuildsItsAddress)
{
    // Here too the fields follow the order of the call: height stands before width and latitude
    // before longitude, while the built addresses put width first.
    struct Case
    {
        const char *what;
        MapHosts hosts;
        int reload;
        bool china;
        int height;
        int width;
        double lat;
        double lng;
        QString url;
    };
    // The services differ in form: abroad takes latitude first and an x between the sides, the
    // keyed China service longitude first and an asterisk. Sides are held between 1 and 1024. At
    // zoom 15 there are 32768 columns, so longitude 121 gives 301 / 360 × 32768 = 27397.7, column
    // 27397. Longitude 180 would give 32768 and is held at 32767, while row 32714 is that of
    // latitude -85. Only a positive reload adds fsr, which makes the address a new one.
    const Case cases[] = {
        {"abroad", testHosts(), 0, false, 216, 600, 48.85, 2.35,
         QStringLiteral("https://osm.test/staticmap.php?center=48.850000,2.350000&zoom=15&size=600x216&maptype=mapnik")},
        {"sides clamped", testHosts(), 0, false, 5000, 0, 48.85, 2.35,
         QStringLiteral("https://osm.test/staticmap.php?center=48.850000,2.350000&zoom=15&size=1x1024&maptype=mapnik")},
        {"abroad ignores the key", testHosts(QStringLiteral("k")), 0, false, 10, 20, 1, 2,
         QStringLiteral("https://osm.test/staticmap.php?center=1.000000,2.000000&zoom=15&size=20x10&maptype=mapnik")},
        // Taiwan is not shifted, so the coordinates stay readable here.
        {"keyed China service", testHosts(QStringLiteral("k&y=1 2")), 0, true, 216, 600, 24.0, 121.0,
         QStringLiteral("https://amap.test/v3/staticmap?location=121.000000,24.000000&zoom=15&size=600*216&scale=1&key=k%26y%3D1%202")},
        {"keyed sides clamped", testHosts(QStringLiteral("k")), 0, true, -3, 2048, 24.0, 121.0,
         QStringLiteral("https://amap.test/v3/staticmap?location=121.000000,24.000000&zoom=15&size=1024*1&scale=1&key=k")},
        {"China tiles without a key", testHosts(), 0, true, 216, 600, 24.0, 121.0,
         QStringLiteral("https://tile2.test/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=27397&y=14132&z=15")},
        {"tile indices clamped to the grid", testHosts(), 0, true, 216, 600, -89.0, 180.0,
         QStringLiteral("https://tile2.test/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=32767&y=32714&z=15")},
        {"reload 2 abroad", testHosts(), 2, false, 216, 600, 48.85, 2.35,
         QStringLiteral("https://osm.test/staticmap.php?center=48.850000,2.350000&zoom=15&size=600x216&maptype=mapnik&fsr=2")},
        {"reload on tiles", testHosts(), 1, true, 216, 600, 24.0, 121.0,
         QStringLiteral("https://tile2.test/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=27397&y=14132&z=15&fsr=1")},
        {"negative reload adds nothing", testHosts(), -1, false, 1, 1, 0, 0,
         QStringLiteral("https://osm.test/staticmap.php?center=0.000000,0.000000&zoom=15&size=1x1&maptype=mapnik")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(staticMapThumbUrl(c.reload, c.china, c.height, c.width, c.lat, c.lng, c.hosts), c.url) << c.what;
}

TEST(LocationStaticMap, ChinaServicesGetShiftedCoordinates)
{
    const auto [gLat, gLng] = wgs84ToGcj02(39.9, 116.4);
    // The keyed service expects longitude before latitude, so the shifted pair is checked in that
    // order; swapping it would place the marker somewhere else without any error.
    const QString keyed = staticMapThumbUrl(0, true, 10, 10, 39.9, 116.4, testHosts(QStringLiteral("k")));
    EXPECT_TRUE(keyed.contains(QStringLiteral("location=") + formatGeoCoord(gLng) + QLatin1Char(',') + formatGeoCoord(gLat)))
        << keyed.toStdString();
    // Unshifted, this point lies in column 26978; the shift moves it one tile east.
    const QString tile = staticMapThumbUrl(0, true, 10, 10, 39.9, 116.4, testHosts());
    // 296.4 / 360 × 32768 = 26978.99, so the point lies just short of the next column, and even a
    // small move to the east is enough to change the tile.
    EXPECT_TRUE(tile.contains(QStringLiteral("&x=26979&"))) << tile.toStdString();
}

// ---- map links -------------------------------------------------------------------------

TEST(LocationLinks, WebLinksPerRegionCarryTheEncodedTitle)
{
    // The outer spaces must be trimmed before encoding. The ampersand inside must become %26, or
    // it would end the title and start a new parameter in the link.
    const QString title = QStringLiteral(" 人民广场 <&> ");
    const QString encoded = QStringLiteral("%E4%BA%BA%E6%B0%91%E5%B9%BF%E5%9C%BA%20%3C%26%3E");
    const QString mine = QStringLiteral("%E6%88%91%E7%9A%84%E4%BD%8D%E7%BD%AE"); // 我的位置
    struct Case
    {
        const char *what;
        bool china;
        QString title;
        QStringList urls;
    };
    // The web links carry the coordinates unshifted and say so through coord_type=1 and
    // coordinate=gps, leaving the conversion to the map service. One takes latitude first, the
    // other longitude. Outside China there is a single link, without a title.
    const Case cases[] = {
        {"China", true, title,
         {QStringLiteral("https://qq.test/uri/v1/marker?marker=coord:31.230400,121.473700;title:") + encoded
              + QStringLiteral("&referer=orvane&coord_type=1"),
          QStringLiteral("https://uri.amap.test/marker?position=121.473700,31.230400&name=") + encoded
              + QStringLiteral("&src=orvane&coordinate=gps&callnative=0")}},
        {"blank title is mine", true, QStringLiteral("  "),
         {QStringLiteral("https://qq.test/uri/v1/marker?marker=coord:31.230400,121.473700;title:") + mine
              + QStringLiteral("&referer=orvane&coord_type=1"),
          QStringLiteral("https://uri.amap.test/marker?position=121.473700,31.230400&name=") + mine
              + QStringLiteral("&src=orvane&coordinate=gps&callnative=0")}},
        {"elsewhere", false, title, {QStringLiteral("https://google.test/maps/search/?api=1&query=31.230400,121.473700")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(webMapMarkerUrls(c.china, c.title, 31.2304, 121.4737, testHosts()), c.urls) << c.what;
        // On the web platform there is no app link to put in front, so the launch list must equal
        // the marker list.
        EXPECT_EQ(mapLaunchUrls(c.china, MapLaunchPlatform::web, c.title, 31.2304, 121.4737, testHosts()), c.urls)
            << c.what;
    }
}

TEST(LocationLinks, PlatformKindsPutTheirAppLinksFirst)
{
    const MapHosts hosts = testHosts();
    // The web links are the common tail of the lists below, which put their own links before it.
    const QStringList webChina = webMapMarkerUrls(true, QStringLiteral("A B"), 39.9, 116.4, hosts);

    const QStringList apple = mapLaunchUrls(true, MapLaunchPlatform::apple, QStringLiteral("A B"), 39.9, 116.4, hosts);
    // Stops here on a wrong length, because the lines below index into the list. The order matters
    // too: the app link comes first, then Apple's web address, then the general web links.
    ASSERT_EQ(apple.size(), 4);
    EXPECT_EQ(apple[0], QStringLiteral("maps://?ll=39.900000,116.400000&q=A%20B"));
    EXPECT_EQ(apple[1], QStringLiteral("http://apple.test/?ll=39.900000,116.400000&q=A%20B"));
    EXPECT_EQ(apple.mid(2), webChina);

    const QStringList tencent = mapLaunchUrls(true, MapLaunchPlatform::tencentApp, QStringLiteral("A B"), 39.9, 116.4, hosts);
    ASSERT_EQ(tencent.size(), 3);
    // The app link has no parameter naming the coordinate system, so it must carry shifted
    // coordinates, unlike the web links behind it.
    const auto [gLat, gLng] = wgs84ToGcj02(39.9, 116.4);
    EXPECT_EQ(tencent[0], QStringLiteral("qqmap://map/marker?marker=coord:") + formatGeoCoord(gLat) + QLatin1Char(',')
                              + formatGeoCoord(gLng) + QStringLiteral(";title:A%20B&referer=orvane"));
    EXPECT_EQ(tencent.mid(1), webChina);
    // The Tencent app only serves the China region.
    EXPECT_EQ(mapLaunchUrls(false, MapLaunchPlatform::tencentApp, QStringLiteral("A"), 1, 2, hosts),
              webMapMarkerUrls(false, QStringLiteral("A"), 1, 2, hosts));
    EXPECT_EQ(mapRefererName(hosts), QStringLiteral("orvane"));
}

TEST(LocationHosts, BrandValuesAreTrimmedAndMissingOnesFallBack)
{
    // Three cases in one brand: a value with spaces around it, one with a trailing slash, and one
    // that is blank. A key that is not set at all, such as chinaBase, is the fourth.
    Brand brand;
    brand.id = QStringLiteral("brand-x");
    brand.maps.insert(QStringLiteral("chinaKey"), QStringLiteral("  key  "));
    brand.maps.insert(QStringLiteral("abroadBase"), QStringLiteral(" https://osm.example/staticmap.php "));
    brand.maps.insert(QStringLiteral("googleWebBase"), QStringLiteral("https://g.example/"));
    brand.maps.insert(QStringLiteral("amapWebBase"), QStringLiteral("   "));
    const MapHosts hosts = MapHosts::fromBrand(brand);
    EXPECT_EQ(hosts.chinaKey, QStringLiteral("key"));
    EXPECT_EQ(hosts.abroadBase, QStringLiteral("https://osm.example/staticmap.php"));
    // The trailing slash is dropped because paths such as /maps/search/ are appended directly and
    // would otherwise start with two slashes.
    EXPECT_EQ(hosts.googleWebBase, QStringLiteral("https://g.example"));
    EXPECT_EQ(hosts.chinaBase, QStringLiteral("https://restapi.amap.com/v3/staticmap"));
    // The blank value must fall back like a missing one. Only the scheme and the presence of a
    // host are checked, so the default address itself may change.
    EXPECT_EQ(QUrl(hosts.amapWebBase).scheme(), QStringLiteral("https"));
    EXPECT_FALSE(QUrl(hosts.amapWebBase).host().isEmpty());
    // Without a referer in the brand's maps, the brand id takes its place.
    EXPECT_EQ(mapRefererName(hosts), QStringLiteral("brand-x"));
}

// The development brand must never send a dev run to the outside map services.
TEST(LocationHosts, TheDevelopmentBrandKeepsEveryMapAddressOnLoopback)
{
    // Reads the real brand file from the source tree, whose root comes in as a string literal
    // macro, so that an edit to that file is tested as well.
    QFile file(QStringLiteral(ORVANE_SOURCE_ROOT "/brand/dev.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const MapHosts hosts = MapHosts::fromBrand(Brand::parseText(file.readAll()));
    QStringList urls;
    for (bool china : {true, false}) {
        urls << staticMapThumbUrl(1, china, 100, 100, 39.9, 116.4, hosts);
        for (MapLaunchPlatform platform : {MapLaunchPlatform::apple, MapLaunchPlatform::tencentApp, MapLaunchPlatform::web})
            urls << mapLaunchUrls(china, platform, QStringLiteral("x"), 39.9, 116.4, hosts);
    }
    // Sets a key by hand so that the keyed China address is covered whether or not the brand has
    // one; without it only the tile address might be built.
    MapHosts keyed = hosts;
    keyed.chinaKey = QStringLiteral("k");
    urls << staticMapThumbUrl(0, true, 100, 100, 39.9, 116.4, keyed);
    // Links with an app scheme such as maps: or qqmap: are skipped, since they name no web host.
    // Each web address must point to the local machine.
    for (const QString &url : urls) {
        const QUrl parsed(url);
        if (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"))
            EXPECT_EQ(parsed.host(), QStringLiteral("127.0.0.1")) << url.toStdString();
    }
}

// ---- opening links ---------------------------------------------------------------------

class OpenLocationUrlTest : public ::testing::Test
{
protected:
    // Replaces the opener used by the whole process with one that records the link and answers
    // with handlerAccepts, so no test starts a real browser. The member is read at each call, so a
    // test may change it between cases.
    void SetUp() override
    {
        setSystemUrlOpenForTests([this](const QString &url) {
            opened.append(url);
            return handlerAccepts;
        });
    }
    // The installed function holds a pointer to this fixture and must be removed before the
    // fixture is destroyed.
    void TearDown() override { setSystemUrlOpenForTests({}); }

    ScriptedHostChannel channel;
    QStringList opened;
    bool handlerAccepts = true;
};

TEST_F(OpenLocationUrlTest, OnlyWebLinksEverReachAHandler)
{
    // Besides foreign schemes, the list has an https link without a host, an empty text and one
    // that lacks the colon, so the scheme alone is not enough. The app links from mapLaunchUrls
    // are refused here as well.
    const char *refused[] = {"javascript:alert(1)", "file:///etc/passwd", "maps://?ll=1,2", "qqmap://map/marker",
                             "https://", "", "http//no-scheme.test", "data:text/html,<b>x</b>"};
    // This handler would accept anything, so the empty call list below proves that the check comes
    // before the channel and not after it.
    channel.on(QStringLiteral("openUrl"), [](const QVariantMap &) { return QVariant(true); });
    for (const char *url : refused)
        EXPECT_FALSE(test::runTask(openLocationUrl(channel, QString::fromUtf8(url)))) << url;
    EXPECT_TRUE(channel.calls.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OpenLocationUrlTest, TheNativeSideFirstThenTheSystemHandler)
{
    const QString url = QStringLiteral("https://maps.test/marker?name=%E6%88%91");
    struct Case
    {
        const char *what;
        std::function<QVariant(const QVariantMap &)> answer; // none: the method is missing
        bool handlerAccepts;
        bool result;
        bool handlerAsked;
    };
    // Only a boolean true ends the matter. False, the text "true", a native error and a missing
    // method all hand the link to the system opener, whose answer then becomes the result.
    const Case cases[] = {
        {"native side opened it", [](const QVariantMap &) { return QVariant(true); }, true, true, false},
        {"native side declined", [](const QVariantMap &) { return QVariant(false); }, true, true, true},
        {"a non-boolean reply", [](const QVariantMap &) { return QVariant(QStringLiteral("true")); }, true, true, true},
        {"native error", [](const QVariantMap &) -> QVariant { throw HostChannelException(QStringLiteral("no_app"), {}); },
         true, true, true},
        {"missing, handler accepts", nullptr, true, true, true},
        {"missing, handler refuses", nullptr, false, false, true},
    };
    for (const Case &c : cases) {
        ScriptedHostChannel fresh;
        QVariantMap asked;
        // Without an answer no handler is registered, which is how the fake stands for a native
        // side that lacks the method.
        if (c.answer)
            fresh.on(QStringLiteral("openUrl"), [&asked, answer = c.answer](const QVariantMap &arguments) {
                asked = arguments;
                return answer(arguments);
            });
        // The fixture lives for the whole loop, so the links recorded for the row before must be
        // cleared and the opener's answer set again.
        opened.clear();
        handlerAccepts = c.handlerAccepts;
        EXPECT_EQ(test::runTask(openLocationUrl(fresh, url)), c.result) << c.what;
        EXPECT_EQ(opened, c.handlerAsked ? QStringList{url} : QStringList{}) << c.what;
        if (c.answer)
            EXPECT_EQ(asked.value(QStringLiteral("url")).toString(), url) << c.what;
    }
}

TEST_F(OpenLocationUrlTest, OtherFailuresOfTheChannelPassUnchanged)
{
    // Only a HostChannelException counts as the native side being unable to open the link. Any
    // other exception passes through, and the system opener must not be tried after it.
    channel.on(QStringLiteral("openUrl"), [](const QVariantMap &) -> QVariant { throw StateError(QStringLiteral("boom")); });
    EXPECT_THROW(test::runTask(openLocationUrl(channel, QStringLiteral("https://a.test/"))), StateError);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(LocationSettings, EveryFailureIsIgnored)
{
    ScriptedHostChannel missing;
    EXPECT_NO_THROW(test::runTask(openLocationSettings(missing)));
    ScriptedHostChannel failing;
    failing.on(QStringLiteral("openAppSettings"),
               [](const QVariantMap &) -> QVariant { throw HostChannelException(QStringLiteral("x"), {}); });
    EXPECT_NO_THROW(test::runTask(openLocationSettings(failing)));
    // Shows that the failing handler was really reached, so the silence above comes from an
    // ignored error and not from a call that was never made.
    EXPECT_EQ(failing.calls, QStringList{QStringLiteral("openAppSettings")});
}

// ---- locating --------------------------------------------------------------------------

LocateException locateFailure(HostChannel &channel, TimerSource *timers = nullptr)
{
    // Only a LocateException is turned into a return value; any other type escapes and fails the
    // calling test.
    try {
        test::runTask(locateCurrentPosition(channel, timers));
    } catch (const LocateException &failure) {
        return failure;
    }
    // FAIL() cannot be used in a function that returns a value, so the failure is recorded here
    // and a placeholder is returned to let the caller finish.
    ADD_FAILURE() << "locating did not fail";
    return LocateException(LocateErrorKind::unknown, {});
}

ChatLocation locateWith(const QVariant &reply)
{
    ScriptedHostChannel channel;
    // The reply is copied into the handler. The channel is local, which works because runTask
    // returns only once the coroutine has finished.
    channel.on(QStringLiteral("getCurrentPosition"), [reply](const QVariantMap &) { return reply; });
    return test::runTask(locateCurrentPosition(channel));
}

TEST(Locating, ReadsTheReplyLikeAnyLocationMap)
{
    // Numbers may arrive as text with spaces around them. A title that is too long is cut to 120
    // units here, while validation would refuse it, and an empty address becomes no address at
    // all.
    const ChatLocation location = locateWith(QVariantMap{{QStringLiteral("lat"), QStringLiteral(" 31.2 ")},
                                                         {QStringLiteral("lng"), 121.5},
                                                         {QStringLiteral("title"), QString(200, QLatin1Char('t'))},
                                                         {QStringLiteral("address"), QString()},
                                                         {QStringLiteral("accuracy"), QStringLiteral("precise")}});
    EXPECT_DOUBLE_EQ(location.lat, 31.2);
    EXPECT_DOUBLE_EQ(location.lng, 121.5);
    EXPECT_EQ(location.title, QString(120, QLatin1Char('t')));
    EXPECT_EQ(location.address, std::nullopt);
    EXPECT_EQ(location.accuracy, QStringLiteral("precise"));

    // Integers and floats are accepted as well. A missing title becomes the default one, the
    // address is trimmed, and an accuracy word that is not known is dropped instead of failing the
    // reply.
    const ChatLocation plain = locateWith(QVariantMap{{QStringLiteral("lat"), qint64(30)},
                                                      {QStringLiteral("lng"), 120.25f},
                                                      {QStringLiteral("address"), QStringLiteral(" 南京路 ")},
                                                      {QStringLiteral("accuracy"), QStringLiteral("coarse")}});
    EXPECT_DOUBLE_EQ(plain.lat, 30);
    EXPECT_DOUBLE_EQ(plain.lng, 120.25);
    EXPECT_EQ(plain.title, QStringLiteral("我的位置"));
    EXPECT_EQ(plain.address, QStringLiteral("南京路"));
    EXPECT_EQ(plain.accuracy, std::nullopt);
    EXPECT_EQ(locateWith(QVariantMap{{QStringLiteral("lat"), 1}, {QStringLiteral("lng"), 2},
                                     {QStringLiteral("accuracy"), QStringLiteral("approximate")}})
                  .accuracy,
              QStringLiteral("approximate"));
}

TEST(Locating, BadRepliesFailAsUnknown)
{
    struct Case
    {
        const char *what;
        QVariant reply;
        LocateErrorKind kind;
        QString message;
    };
    // Denied is looked at before the coordinates, so good numbers do not rescue such a reply. A
    // bool is refused although it could be converted to 1. A latitude of 91 can be read but fails
    // the range check, so it gets the coordinate message and not the one for an invalid reply.
    const Case cases[] = {
        {"denied even with coordinates",
         QVariantMap{{QStringLiteral("lat"), 31.2}, {QStringLiteral("lng"), 121.5}, {QStringLiteral("accuracy"), QStringLiteral("denied")}},
         LocateErrorKind::denied, QStringLiteral("未获得定位权限，请在系统设置中开启定位")},
        {"not a map", QVariant(QStringLiteral("31.2,121.5")), LocateErrorKind::unknown, QStringLiteral("定位结果无效")},
        {"no lng", QVariantMap{{QStringLiteral("lat"), 31.2}}, LocateErrorKind::unknown, QStringLiteral("定位结果无效")},
        {"text that is no number", QVariantMap{{QStringLiteral("lat"), QStringLiteral("north")}, {QStringLiteral("lng"), 1.0}},
         LocateErrorKind::unknown, QStringLiteral("定位结果无效")},
        {"a flag is no coordinate", QVariantMap{{QStringLiteral("lat"), true}, {QStringLiteral("lng"), 1.0}},
         LocateErrorKind::unknown, QStringLiteral("定位结果无效")},
        {"out of range", QVariantMap{{QStringLiteral("lat"), 91.0}, {QStringLiteral("lng"), 1.0}}, LocateErrorKind::unknown,
         kBadCoordinates},
    };
    for (const Case &c : cases) {
        ScriptedHostChannel channel;
        channel.on(QStringLiteral("getCurrentPosition"), [reply = c.reply](const QVariantMap &) { return reply; });
        const LocateException failure = locateFailure(channel);
        EXPECT_EQ(failure.kind(), c.kind) << c.what;
        EXPECT_EQ(failure.message(), c.message) << c.what;
    }
}

TEST(Locating, NativeErrorsMapByTheirCode)
{
    struct Case
    {
        QString code;
        std::optional<QString> message;
        LocateErrorKind kind;
        QString text;
    };
    // A known code decides both kind and text, so the native message "raw" is not shown. For an
    // unknown code the native message is used after trimming, and a blank or missing one gives the
    // general text. Both denied and location_off are of the denied kind but keep their own
    // wording.
    const Case cases[] = {
        {QStringLiteral("denied"), QStringLiteral("raw"), LocateErrorKind::denied, QStringLiteral("未获得定位权限，请在系统设置中开启定位")},
        {QStringLiteral("location_off"), std::nullopt, LocateErrorKind::denied,
         QStringLiteral("系统定位开关未打开，请在系统设置中开启定位")},
        {QStringLiteral("approximate"), std::nullopt, LocateErrorKind::unknown,
         QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启")},
        {QStringLiteral("timeout"), std::nullopt, LocateErrorKind::timeout, QStringLiteral("定位超时，请稍后重试")},
        {QStringLiteral("unavailable"), std::nullopt, LocateErrorKind::unavailable,
         QStringLiteral("定位服务不可用，请在系统设置中开启定位")},
        {QStringLiteral("unsupported"), std::nullopt, LocateErrorKind::unsupported, QStringLiteral("当前平台不支持定位")},
        {QStringLiteral("gps_fault"), QStringLiteral("  接收机故障  "), LocateErrorKind::unknown, QStringLiteral("接收机故障")},
        {QStringLiteral("gps_fault"), QStringLiteral("   "), LocateErrorKind::unknown, QStringLiteral("定位失败，请稍后重试")},
        {QStringLiteral("gps_fault"), std::nullopt, LocateErrorKind::unknown, QStringLiteral("定位失败，请稍后重试")},
    };
    for (const Case &c : cases) {
        ScriptedHostChannel channel;
        // The row is captured by value, so the handler does not depend on the loop variable.
        channel.on(QStringLiteral("getCurrentPosition"), [c](const QVariantMap &) -> QVariant {
            throw HostChannelException(c.code, c.message);
        });
        const LocateException failure = locateFailure(channel);
        EXPECT_EQ(failure.kind(), c.kind) << c.code.toStdString();
        EXPECT_EQ(failure.message(), c.text) << c.code.toStdString();
    }
}

TEST(Locating, AMissingNativeSideIsUnsupportedAndOtherFailuresPass)
{
    ScriptedHostChannel missing;
    // No handler is registered, and the result must match that of the native code "unsupported",
    // in kind as well as in text.
    const LocateException failure = locateFailure(missing);
    EXPECT_EQ(failure.kind(), LocateErrorKind::unsupported);
    EXPECT_EQ(failure.message(), QStringLiteral("当前平台不支持定位"));

    ScriptedHostChannel broken;
    // A failure that does not come from the platform must not be dressed up as a locating error.
    broken.on(QStringLiteral("getCurrentPosition"), [](const QVariantMap &) -> QVariant { throw StateError(QStringLiteral("x")); });
    EXPECT_THROW(test::runTask(locateCurrentPosition(broken)), StateError);
}

// A native side that answers only when the test says so.
class HangingLocationChannel final : public HostChannel
{
public:
    // Settles the answer before the member goes away, so that a call still waiting on it can
    // finish and is not left suspended.
    ~HangingLocationChannel() override { release(); }
    QString name() const override { return QStringLiteral("ovix/location"); }
    QCoro::Task<QVariant> invoke(QString, QVariantMap) override
    {
        // The coroutine waits on its own copy, which shares its state with the member: settling
        // answer_ in release() is what wakes it.
        OneShot answer = answer_;
        co_await answer;
        co_return QVariantMap{{QStringLiteral("lat"), 1.0}, {QStringLiteral("lng"), 2.0}};
    }
    void release() { answer_.settle(); }

private:
    OneShot answer_{OneShot::Resume::Inline};
};

TEST(Locating, NoAnswerWithinFifteenSecondsIsATimeout)
{
    test::ManualTime time;
    HangingLocationChannel channel;
    // Declared after the clock and the channel, so it is destroyed before them; the running
    // coroutine uses both.
    test::Started<ChatLocation> started(locateCurrentPosition(channel, &time));
    // Stops one millisecond short of the limit to show that the timeout does not come early; the
    // next step lands exactly on it. No real time has to pass, because the clock is moved by hand.
    time.advance(kLocateLimit - std::chrono::milliseconds(1));
    EXPECT_FALSE(started.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(started.waitDone());
    try {
        // The stored exception is thrown again so that its type can be checked by the catch
        // clauses, with the last one reporting any other type.
        std::rethrow_exception(started.error());
    } catch (const LocateException &failure) {
        EXPECT_EQ(failure.kind(), LocateErrorKind::timeout);
        EXPECT_EQ(failure.message(), QStringLiteral("定位超时，请稍后重试"));
    } catch (...) {
        ADD_FAILURE() << "not a LocateException";
    }
    // A late answer changes nothing.
    channel.release();
    // The coordinates sent by the released call must not replace the timeout that was already
    // reported, so there is still no value.
    EXPECT_FALSE(started.value().has_value());
}

} // namespace
} // namespace orvane::media
