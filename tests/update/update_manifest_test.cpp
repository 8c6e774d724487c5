#include "core/base/json_in.h"
#include "update/update_links.h"
#include "update/update_manifest.h"
#include "update/update_versions.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

std::optional<UpdateManifest> manifestOf(const char *json)
{
    const auto value = parseJsonIn(json);
    EXPECT_TRUE(value) << json;
    return value ? UpdateManifest::tryParse(*value) : std::nullopt;
}

TEST(UpdateManifest, ReadsTheFieldsByTheirRules)
{
    const auto full = manifestOf(R"({"schema":2,"version":" 1.0.10 ","url":" /pkg/a.exe ","sha256":" AB12 ",
        "size":20971520,"notes":" 修复问题 ","channel":"beta","platform":"windows","required":true,
        "mandatory":true,"effective_at":"2026-01-01","published_at":"x"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (UpdateManifest{QStringLiteral("1.0.10"), QStringLiteral("/pkg/a.exe"), QStringLiteral("AB12"),
                                     20971520, QStringLiteral("修复问题")}));
    EXPECT_EQ(full->sizeLabel(), QStringLiteral("20.0 MB"));

    const auto bare = manifestOf(R"({"version":"1.1.0","url":"https://x.example/p"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->sha256, QString());
    EXPECT_EQ(bare->size, 0);
    EXPECT_EQ(bare->notes, QString());
}

TEST(UpdateManifest, SizeRules)
{
    const std::pair<const char *, qint64> cases[] = {
        {R"("2048")", 2048}, {R"("2k")", 0}, {"-5", 0},     {"10.9", 10},
        {"true", 0},         {"null", 0},    {R"("-7")", 0}, {"[1]", 0},
        {"1e300", std::numeric_limits<qint64>::max()},
    };
    for (const auto &[size, expected] : cases) {
        const std::string json = std::string(R"({"version":"1.0.10","url":"/p","size":)") + size + "}";
        const auto manifest = manifestOf(json.c_str());
        ASSERT_TRUE(manifest) << size;
        EXPECT_EQ(manifest->size, expected) << size;
    }
}

TEST(UpdateManifest, RefusesDocumentsThatBreakARule)
{
    const char *refused[] = {
        R"({"version":"1.0.10"})",
        R"({"url":"/p"})",
        R"({"version":"  ","url":"/p"})",
        R"({"version":"1.0.10","url":"   "})",
        R"({"version":"1.0","url":"/p"})",
        R"({"version":1.5,"url":"/p"})",
        R"({"version":true,"url":"/p"})",
        R"({"version":"1.0.10","url":{"a":1}})",
        R"({"schema":3,"version":"1.0.10","url":"/p"})",
        R"({"schema":"2","version":"1.0.10","url":"/p"})",
        R"({"schema":0,"version":"1.0.10","url":"/p"})",
        R"([{"version":"1.0.10","url":"/p"}])",
        "null",
        R"("1.0.10")",
    };
    for (const char *json : refused)
        EXPECT_FALSE(manifestOf(json)) << json;
    for (const char *json : {R"({"schema":2.0,"version":"1.0.10","url":"/p"})",
                             R"({"schema":1,"version":"1.0.10","url":7})",
                             R"({"schema":null,"version":"1.0.10","url":"/p"})"})
        EXPECT_TRUE(manifestOf(json)) << json;
}

TEST(UpdateManifest, DecodesOnlyStrictUtf8Objects)
{
    EXPECT_TRUE(decodeUpdateJson(R"({"notes":"中文"})"));
    EXPECT_FALSE(decodeUpdateJson("[1,2]"));
    EXPECT_FALSE(decodeUpdateJson("null"));
    EXPECT_FALSE(decodeUpdateJson("{\"version\":"));
    EXPECT_FALSE(decodeUpdateJson(QByteArray("{\"notes\":\"\xff\xfe\"}")));
    EXPECT_FALSE(decodeUpdateJson(QByteArray("{\"notes\":\"\xe4\xb8\"}")));
}

TEST(UpdateLinks, JoinsAndListsDownloadLinks)
{
    const QString base = QStringLiteral("https://api.x.example");
    EXPECT_EQ(joinUpdateUrl(base + QLatin1Char('/'), QStringLiteral("pkg/a.exe")),
              joinUpdateUrl(base, QStringLiteral("/pkg/a.exe")));
    EXPECT_EQ(joinUpdateUrl(base, QStringLiteral("/pkg/a.exe")), QStringLiteral("https://api.x.example/pkg/a.exe"));
    EXPECT_EQ(joinUpdateUrl(QStringLiteral(" https://api.x.example// "), QStringLiteral(" /p ")),
              QStringLiteral("https://api.x.example//p"));
    for (const char *absolute : {"http://cdn.y.example/a.exe", "https://cdn.y.example/a.exe"})
        EXPECT_EQ(joinUpdateUrl(base, QString::fromLatin1(absolute)), QString::fromLatin1(absolute));

    EXPECT_EQ(updateDownloadUrls(QStringLiteral(" https://cdn.y.example/a "), base),
              QStringList{QStringLiteral("https://cdn.y.example/a")});
    EXPECT_EQ(updateDownloadUrls(QStringLiteral("a.exe"), base), QStringList{base + QStringLiteral("/a.exe")});
    EXPECT_EQ(updateDownloadUrls(QStringLiteral("a.exe"), base,
                                 {QStringLiteral(" "), base + QLatin1Char('/'), QStringLiteral("https://m.example")}),
              (QStringList{base + QStringLiteral("/a.exe"), QStringLiteral("https://m.example/a.exe")}));
}

TEST(UpdateLinks, ByteLabels)
{
    const std::pair<qint64, const char *> cases[] = {
        {-1, "0 B"},           {0, "0 B"},           {512, "512 B"},
        {1023, "1023 B"},      {1024, "1.0 KB"},     {1536, "1.5 KB"},
        {20971520, "20.0 MB"}, {2199023255552, "2048.0 GB"},
    };
    for (const auto &[bytes, label] : cases)
        EXPECT_EQ(formatByteSize(bytes), QString::fromLatin1(label)) << bytes;
}

TEST(UpdateLinks, OfficialPageIsOnTheBrandSite)
{
    const QString page = officialDownloadUrl();
    EXPECT_TRUE(page.startsWith(QLatin1String("https://"))) << qPrintable(page);
    EXPECT_TRUE(page.endsWith(QLatin1String("/download"))) << qPrintable(page);
    EXPECT_EQ(updateStoreTapUrl(), page);
}

} // namespace
} // namespace orvane
