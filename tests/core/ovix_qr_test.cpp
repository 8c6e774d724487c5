/*
 * Pins the link texts for the three QR kinds, the parser that reads such links back, the team id
 * check and the temporary file for a scanned image. Expected links are built from the host the
 * library itself reports, so the tests hold whatever that host is. The parser is checked against
 * one table, where std::nullopt means the text must be refused. The scan test writes real files
 * and removes them at its end.
 */
#include "core/base/brand.h"
#include "core/base/ovix_qr.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace orvane {
namespace {

QString apex() { return ovixAddQrCanonicalHost(); }

TEST(OvixQr, BuildsTextsOnTheApexHost)
{
    EXPECT_FALSE(apex().isEmpty());
    EXPECT_EQ(ovixAddQrData(QStringLiteral("u1")), QStringLiteral("https://") + apex() + QStringLiteral("/add/u1"));
    EXPECT_EQ(ovixJoinQrData(QStringLiteral("7")), QStringLiteral("https://") + apex() + QStringLiteral("/join/7"));
    EXPECT_EQ(ovixWebLoginQrData(QStringLiteral("q")), QStringLiteral("https://") + apex() + QStringLiteral("/webui/qr/q"));
}

TEST(OvixQr, ParseTable)
{
    const QString h = apex();
    // 16 characters is the shortest web login id the table accepts and 80 the longest; 15 and 81
    // are refused.
    const QString ok16 = QString(16, QLatin1Char('a'));
    const struct
    {
        QString text;
        std::optional<OvixQr> expected;
    } cases[] = {
        {QStringLiteral("https://%1/webui/qr/%2").arg(h, ok16), OvixQr{OvixQr::Kind::WebLoginQr, ok16}},
        {QStringLiteral("http://%1/webui/qr/%2").arg(h, QString(80, QLatin1Char('-'))),
         OvixQr{OvixQr::Kind::WebLoginQr, QString(80, QLatin1Char('-'))}},
        {QStringLiteral("https://%1/webui/qr/%2").arg(h, QString(15, QLatin1Char('a'))), std::nullopt},
        {QStringLiteral("https://%1/webui/qr/%2").arg(h, QString(81, QLatin1Char('a'))), std::nullopt},
        {QStringLiteral("https://www.%1/webui/qr/%2").arg(h, ok16), OvixQr{OvixQr::Kind::WebLoginQr, ok16}},
        {QStringLiteral("https://api.%1/webui/qr/%2").arg(h, ok16), OvixQr{OvixQr::Kind::WebLoginQr, ok16}},
        {QStringLiteral("https://%1/add/ab").arg(h), OvixQr{OvixQr::Kind::AddQr, QStringLiteral("ab")}},
        {QStringLiteral("https://%1/add/a").arg(h), std::nullopt},
        {QStringLiteral("https://%1/add/a_b").arg(h), std::nullopt},
        {QStringLiteral("https://%1/add/%2").arg(h, QString(65, QLatin1Char('a'))), std::nullopt},
        {QStringLiteral("https://www.%1/add/ab").arg(h), std::nullopt},
        {QStringLiteral("https://%1/join/7").arg(h), OvixQr{OvixQr::Kind::JoinQr, QStringLiteral("7")}},
        {QStringLiteral("https://%1/join/7-1").arg(h), std::nullopt},
        {QStringLiteral("https://%1/join/7/").arg(h), std::nullopt},
        {QStringLiteral("https://%1/join/7?x=1").arg(h), std::nullopt},
        {QStringLiteral(" https://%1/join/7").arg(h), std::nullopt},
        {QStringLiteral("https://%1/join/7").arg(h.toUpper()), std::nullopt},
        {QStringLiteral("https://evil.example/join/7"), std::nullopt},
        {QStringLiteral("https://%1.evil.example/join/7").arg(h), std::nullopt},
        {QStringLiteral("ftp://%1/join/7").arg(h), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseOvixQr(c.text), c.expected) << c.text.toStdString();
}

TEST(OvixQr, TeamIds)
{
    // Surrounding spaces are tolerated, and 64 digits is the longest id that passes.
    EXPECT_TRUE(isOvixTeamId(QStringLiteral("  12345 ")));
    EXPECT_TRUE(isOvixTeamId(QString(64, QLatin1Char('1'))));
    EXPECT_FALSE(isOvixTeamId(QString(65, QLatin1Char('1'))));
    EXPECT_FALSE(isOvixTeamId(QStringLiteral("12/3")));
}

TEST(OvixQr, ScanImageGoesToAPrivateUnpredictableFile)
{
    const QString first = writeScanTempImage("png-bytes", QStringLiteral(".png"));
    const QString second = writeScanTempImage("png-bytes", QStringLiteral(".png"));
    // Equal bytes and an equal suffix must still give two paths, so one scan cannot overwrite
    // another.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QStringLiteral(".png")));
    EXPECT_FALSE(first.startsWith(QStringLiteral("/tmp/orvane-scan-")));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("png-bytes"));
    // The mask keeps just the group and other read bits; an empty result means neither is set.
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // A suffix cannot steer the path.
    const QString odd = writeScanTempImage("x", QStringLiteral("/../../x.png"));
    // absolutePath() leaves out the file name, so this compares the directories: the slashes and
    // dots in the suffix must not move the file out of the usual one.
    EXPECT_EQ(QFileInfo(odd).absolutePath(), QFileInfo(first).absolutePath());
    for (const QString &path : {first, second, odd}) {
        deleteScanTempImage(path);
        EXPECT_FALSE(QFile::exists(path));
    }
    deleteScanTempImage(first); // a missing file is no failure
}

} // namespace
} // namespace orvane
