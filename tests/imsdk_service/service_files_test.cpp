/*
 * Checks that ServiceFiles gives a fresh address to each stored upload and turns down guessed
 * ones. The tests store bytes under a scene and a name, take the returned URL apart into scene,
 * key and name, and look it up again with find(), which answers null on a miss.
 */
#include "imsdk_service/service_files.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class ServiceFilesTest : public ::testing::Test
{
protected:
    ServiceFilesTest() { files.setBaseUrl(QStringLiteral("http://127.0.0.1:4000")); }

    // The path segments after the base.
    QStringList segmentsOf(const QString &url) const
    {
        // The base is 21 characters long here, so mid(22) also drops the slash after it and the
        // rest splits into scene, key and name. An unescaped slash in the scene or the name would
        // show up as an extra segment.
        return url.mid(files.baseUrl().size() + 1).split(QLatin1Char('/'));
    }

    ServiceFiles files;
};

TEST_F(ServiceFilesTest, EveryUploadGetsItsOwnUnguessableAddress)
{
    const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
    const char *scenes[] = {"nim_default_im", "a/b", "x:y", "%1%2", "场景", ""};
    QStringList seen;
    for (const char *scene : scenes) {
        SCOPED_TRACE(scene);
        for (int i = 0; i < 2; ++i) {
            // The trailing digit makes the two uploads of a scene differ, so the bytes that find()
            // returns prove which upload was found.
            const QByteArray bytes = QByteArray(scene) + char('0' + i);
            const QString url = files.store(bytes, QStringLiteral("照片 a/b:c%3.png"), QString::fromUtf8(scene));
            EXPECT_FALSE(seen.contains(url));
            seen.append(url);
            const QStringList segments = segmentsOf(url);
            ASSERT_EQ(segments.size(), 3) << url.toStdString();
            EXPECT_TRUE(key.match(segments[1]).hasMatch()) << url.toStdString();
            const ServiceFiles::File *file = files.find(url);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->bytes, bytes);
            EXPECT_EQ(file->scene, QString::fromUtf8(scene));
            EXPECT_NE(files.find(url + QStringLiteral("?imageView&thumbnail=10x10")), nullptr);
        }
    }
}

TEST_F(ServiceFilesTest, AnAddressNotGivenOutFindsNothing)
{
    const QString url = files.store("secret", QStringLiteral("a.png"), QStringLiteral("im"));
    QString otherKey = url;
    // "/im/" is four characters, so this is the key's first digit. Swapping it for another hex
    // digit keeps the key well formed, and the miss then comes from its value and not its shape.
    const qsizetype keyAt = url.indexOf(QStringLiteral("/im/")) + 4;
    otherKey[keyAt] = otherKey[keyAt] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const QString base = files.baseUrl();
    const QString cases[] = {
        base + QStringLiteral("/im/1/a.png"),
        base + QStringLiteral("/im/0/a.png"),
        otherKey,
        url + QStringLiteral("-gone"),
        base + QStringLiteral("/other/") + segmentsOf(url)[1] + QStringLiteral("/a.png"),
        base + QStringLiteral("/im/") + segmentsOf(url)[1],
        QStringLiteral("http://elsewhere.example/im/") + segmentsOf(url)[1] + QStringLiteral("/a.png"),
    };
    for (const QString &guess : cases) {
        SCOPED_TRACE(guess.toStdString());
        EXPECT_EQ(files.find(guess), nullptr);
    }
}

} // namespace
} // namespace orvane::test
