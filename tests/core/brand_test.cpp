/*
 * Exercises the path from brand JSON text to a Brand value, then the host and platform helpers
 * that build on it. Rejection cases edit a valid document and compare the StateError message
 * exactly, so both the wording and the order of the checks are pinned. Other cases show which
 * inputs are normalised or dropped without an error. Cases that call Brand::current() depend on
 * the brand built into the test binary, not on the JSON fixture.
 */
#include "core/base/brand.h"
#include "core/transport/errors.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A valid configuration, edited per case.
Json validBrand()
{
    // Parsed anew on each call, so an edit made by one case cannot leak into the next.
    return Json::parse(R"({
      "id": "orvane", "displayName": "欧凡", "displayNameEn": "Orvane", "welcomeName": "Orvane",
      "copyright": "© x.example", "copyrightLink": "x.example", "packageId": "example.x",
      "siteBase": "https://x.example", "apiBase": "https://x.example",
      "webuiBase": "https://x.example/webui/", "updatesBase": "https://x.example/updates/",
      "webHosts": ["x.example"], "nimAppKey": "k", "nimLbsUrl": "https://l.example/lbs/webconf.jsp",
      "nimLinkUrl": "link.example:443", "primaryColor": "#2F6B49", "markStyle": "painted",
      "composerSendsOnEnter": false, "sensitiveNotice": "n", "storagePrefix": "orvane",
      "features": {"a": true, "b": "x"}
    })");
}

// Turns the outcome into text: the StateError message, or a marker that matches no expected
// message, so a config accepted by mistake shows up as a mismatch. Other exception types pass
// through and fail the test.
QString failureOf(const Json &config)
{
    try {
        Brand::fromJson(config);
    } catch (const StateError &e) {
        return e.message();
    }
    return QStringLiteral("<accepted>");
}

// Where a case breaks two keys, the message names just the one checked first: webHosts before
// features, id before storagePrefix, nimAppKey before primaryColor. Reordering the checks in
// fromJson breaks these rows.
TEST(Brand, ValidationTable)
{
    const struct
    {
        const char *name;
        std::function<void(Json &)> edit;
        const char *expected;
    } cases[] = {
        {"empty hosts before features", [](Json &j) { j["webHosts"] = Json::array(); j.erase("features"); },
         "BRAND_CONFIG 缺少 webHosts"},
        {"host not a text", [](Json &j) { j["webHosts"] = Json::array({1}); }, "BRAND_CONFIG 缺少 webHosts"},
        {"hosts not a list", [](Json &j) { j["webHosts"] = "x.example"; }, "BRAND_CONFIG 缺少 webHosts"},
        {"features not an object", [](Json &j) { j["features"] = Json::array(); }, "BRAND_CONFIG 缺少 features"},
        {"id and prefix missing", [](Json &j) { j.erase("id"); j.erase("storagePrefix"); }, "BRAND_CONFIG 缺少 id"},
        {"blank id", [](Json &j) { j["id"] = "   "; }, "BRAND_CONFIG 缺少 id"},
        {"webui missing", [](Json &j) { j.erase("webuiBase"); }, "BRAND_CONFIG 缺少 webuiBase"},
        {"host with port", [](Json &j) { j["webHosts"] = Json::array({"x.example:8080"}); }, "web_hosts 含非法域名"},
        {"host without dot", [](Json &j) { j["webHosts"] = Json::array({"localhost"}); }, "web_hosts 含非法域名"},
        {"app key before colour", [](Json &j) { j.erase("nimAppKey"); j.erase("primaryColor"); },
         "BRAND_CONFIG 缺少 nimAppKey"},
        {"send on enter as text", [](Json &j) { j["composerSendsOnEnter"] = "false"; },
         "BRAND_CONFIG 缺少 composerSendsOnEnter"},
        {"notice absent", [](Json &j) { j.erase("sensitiveNotice"); }, "BRAND_CONFIG 缺少 sensitiveNotice"},
        {"prefix blank", [](Json &j) { j["storagePrefix"] = ""; }, "BRAND_CONFIG 缺少 storagePrefix"},
    };
    for (const auto &c : cases) {
        Json config = validBrand();
        c.edit(config);
        EXPECT_EQ(failureOf(config).toStdString(), c.expected) << c.name;
    }
}

// Validation and storage differ for texts: a blank id is rejected, yet a padded one is stored with
// its spaces. Hosts are trimmed, lower-cased, stripped of blanks and deduplicated in first-seen
// order, so four entries become two.
TEST(Brand, KeepsTextsAsWrittenAndCleansHosts)
{
    Json config = validBrand();
    config["id"] = " orvane ";
    config["webHosts"] = Json::array({" X.Example ", "x.example", "", "www.x.example"});
    // The numeric zoom is dropped without an error, which leaves one entry.
    config["maps"] = Json::parse(R"({"abroadBase": "https://m.example", "zoom": 3})");
    const Brand brand = Brand::fromJson(config);
    EXPECT_EQ(brand.id, QStringLiteral(" orvane "));
    EXPECT_EQ(brand.webHosts, (QStringList{QStringLiteral("x.example"), QStringLiteral("www.x.example")}));
    EXPECT_EQ(brand.maps.size(), 1);
    EXPECT_EQ(brand.maps.value(QStringLiteral("abroadBase")), QStringLiteral("https://m.example"));
    EXPECT_TRUE(brand.paintedMark());

    // A maps value of the wrong shape gives an empty map, whereas features of the wrong shape is
    // fatal.
    config["maps"] = Json::array({1});
    EXPECT_TRUE(Brand::fromJson(config).maps.isEmpty());
}

TEST(Brand, SystemSendersAreComparedTrimmedAndLowerCased)
{
    Json config = validBrand();
    EXPECT_TRUE(Brand::fromJson(config).systemSenderKeys().isEmpty()) << "no list trusts nobody";
    // Five entries give two keys: the blank texts and the number 7 are skipped, and the first is
    // trimmed and lower-cased.
    config["systemSenderAccids"] = Json::parse(R"([" Orvane-Official ", "", "  ", 7, "cs2"])");
    EXPECT_EQ(Brand::fromJson(config).systemSenderKeys(),
              (QSet<QString>{QStringLiteral("orvane-official"), QStringLiteral("cs2")}));
    EXPECT_TRUE(Brand::current().systemSenderKeys().contains(QStringLiteral("orvane-official")));
}

TEST(Brand, ParseFailures)
{
    // Returns an empty text when nothing is thrown, which matches none of the messages expected
    // below.
    const auto message = [](const QByteArray &text) {
        try {
            Brand::parseText(text);
        } catch (const StateError &e) {
            return e.message();
        }
        return QString();
    };
    // Three stages fail separately: whitespace counts as no configuration, broken syntax as
    // invalid JSON, and a well-formed array as a wrong root.
    EXPECT_EQ(message("  "), QStringLiteral("未注入 BRAND_CONFIG（用 scripts/build-brand 构建）"));
    EXPECT_EQ(message("{nope"), QStringLiteral("BRAND_CONFIG 不是合法 JSON"));
    EXPECT_EQ(message("[1]"), QStringLiteral("BRAND_CONFIG 根必须是对象"));
}

TEST(Brand, TheBuiltInBrandIsValid)
{
    // The literals below pin the built-in brand, so a build with another brand needs other
    // expected values.
    const Brand &brand = Brand::current();
    EXPECT_EQ(brand.displayName, QStringLiteral("欧凡"));
    EXPECT_EQ(brand.nimAppKey, QStringLiteral("7c105a07f0550c6fcb2765ec1b1d397c"));
    EXPECT_EQ(kStoragePrefix(), QStringLiteral("orvane"));
    EXPECT_EQ(BrandCopy::appName(), QStringLiteral("Orvane"));
    EXPECT_FALSE(BrandCopy::website().isEmpty());
    const PocConfig poc = PocConfig::fromEnvironment();
    EXPECT_EQ(poc.apiBase, brand.apiBase);
    EXPECT_EQ(poc.channel, QStringLiteral("beta"));
}

TEST(BrandHosts, ExpansionAndApex)
{
    // The bare domain is inserted ahead of its www host and appears once.
    EXPECT_EQ(expandBrandWebHosts({QStringLiteral("www.a.example"), QStringLiteral("api.a.example")}),
              (QStringList{QStringLiteral("a.example"), QStringLiteral("www.a.example"), QStringLiteral("api.a.example")}));
    EXPECT_EQ(expandBrandWebHosts({QStringLiteral("www.www.a.example")}), (QStringList{QStringLiteral("www.www.a.example")}));
    EXPECT_EQ(brandWebApex(QStringLiteral(" API.A.Example ")), QStringLiteral("a.example"));
    EXPECT_FALSE(brandWebApex(QStringLiteral("www.")).has_value());
    EXPECT_FALSE(brandWebApex(QStringLiteral("example")).has_value());
}

TEST(BrandHosts, FilesHostAllowed)
{
    // Needs a built-in brand whose first host has an apex; value() throws otherwise.
    const QString apex = brandWebApex(Brand::current().webHosts.first()).value();
    EXPECT_TRUE(brandFilesHostAllowed(QStringLiteral("cdn.") + apex));
    EXPECT_TRUE(brandFilesHostAllowed(QStringLiteral("a.b.") + apex.toUpper()));
    EXPECT_TRUE(brandFilesHostAllowed(apex));
    // The text ends with the apex but has no dot before it, so matching must respect label
    // boundaries and not just compare suffixes.
    EXPECT_FALSE(brandFilesHostAllowed(QStringLiteral("evil") + apex));
    EXPECT_FALSE(brandFilesHostAllowed(QString()));
}

TEST(BrandPlatform, ClientTypes)
{
    // Holds only on a build whose platform tag is windows; the lookups below take the tag as an
    // argument and are case-sensitive.
    EXPECT_EQ(currentPlatformTag(), QStringLiteral("windows"));
    EXPECT_EQ(nimClientTypeFor(QStringLiteral("windows")), 5);
    EXPECT_EQ(nimClientTypeFor(QStringLiteral("ios")), 8);
    EXPECT_EQ(nimClientTypeFor(QStringLiteral("webui")), 16);
    EXPECT_FALSE(nimClientTypeFor(QStringLiteral("Windows")).has_value());
}

} // namespace
} // namespace orvane
