#include "dev_fixture.h"

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace orvane::test {
namespace {

class MapRoutesTest : public DevServerTest
{
protected:
    // What is kept of a reply once the network objects are gone; status stays 0 if no HTTP answer
    // came.
    struct Reply
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QByteArray csp;
    };

    // `pathAndQuery` is sent as written (already encoded), as a map link carries it.
    Reply get(const QString &pathAndQuery)
    {
        QNetworkAccessManager manager;
        // StrictMode keeps QUrl from repairing the address, so the server gets the encoding the
        // test wrote.
        QNetworkReply *reply =
            manager.get(QNetworkRequest(QUrl(server->apiBase() + pathAndQuery, QUrl::StrictMode)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Waiting on a reply that has already finished would never end, as its signal would not
        // come again.
        if (!reply->isFinished())
            loop.exec();
        Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("content-type"),
                  reply->readAll(), reply->rawHeader("content-security-policy")};
        reply->deleteLater();
        return out;
    }
};

TEST_F(MapRoutesTest, MapImagesArePngsOfTheClampedSize)
{
    struct Case
    {
        const char *path;
        QSize size;
    };
    // Each side is clamped to 1..1024: 0x5000 becomes 1x1024, and 99999*1 becomes 1024x1. The
    // fsr=2 there does not double the result. One form parts the sides with "x", the other with
    // "*", and a tile is 256x256 whatever its size parameter says.
    const Case cases[] = {
        {"/staticmap.php?center=31.230400,121.473700&zoom=15&size=600x216&maptype=mapnik", {600, 216}},
        {"/staticmap.php?center=31.230400,121.473700&zoom=15&size=0x5000&maptype=mapnik&fsr=2", {1, 1024}},
        {"/v3/staticmap?location=121.478000,31.228000&zoom=15&size=300*108&scale=1&key=k", {300, 108}},
        {"/v3/staticmap?location=121.478000,31.228000&size=99999*1", {1024, 1}},
        {"/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x=27438&y=13388&z=15&fsr=1", {256, 256}},
    };
    for (const Case &c : cases) {
        const Reply reply = get(QString::fromLatin1(c.path));
        EXPECT_EQ(reply.status, 200) << c.path;
        EXPECT_EQ(reply.contentType, QByteArray("image/png")) << c.path;
        QImage image;
        ASSERT_TRUE(image.loadFromData(reply.body, "PNG")) << c.path;
        EXPECT_EQ(image.size(), c.size) << c.path;
    }
}

TEST_F(MapRoutesTest, MalformedQueriesAreRefused)
{
    // Among these, latitude 91 lies beyond 90, and 1e2 is refused for its notation although 100
    // would be a valid longitude. Tiles at zoom z are numbered 0 to 2^z - 1, so at z=1 an x of 2
    // is just outside.
    const char *paths[] = {
        "/staticmap.php?center=31.2,121.4&size=600",
        "/staticmap.php?center=31.2,121.4&size=-1x5",
        "/staticmap.php?center=31.2,121.4&size=600x216x3",
        "/staticmap.php?center=91,121.4&size=10x10",
        "/staticmap.php?center=31.2;121.4&size=10x10",
        "/staticmap.php?size=10x10",
        "/v3/staticmap?location=121.4,31.2,0&size=10*10",
        "/v3/staticmap?location=1e2,31.2&size=10*10",
        "/appmaptile?x=1&y=1&z=21",
        "/appmaptile?x=2&y=0&z=1",
        "/appmaptile?x=-1&y=0&z=3",
        "/appmaptile?x=1&y=0",
    };
    for (const char *path : paths)
        EXPECT_EQ(get(QString::fromLatin1(path)).status, 400) << path;
}

TEST_F(MapRoutesTest, MarkerPagesNameThePlaceEscaped)
{
    // Encoding the name keeps its "&" from starting a new query parameter.
    const QString script = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<script>alert('x')</script> & 人民广场")));
    // The second form puts the longitude first, the others the latitude; the pages must all show
    // latitude first.
    const QString pages[] = {
        QStringLiteral("/uri/v1/marker?marker=coord:31.230400,121.473700;title:") + script
            + QStringLiteral("&referer=orvane-dev&coord_type=1"),
        QStringLiteral("/marker?position=121.473700,31.230400&name=") + script
            + QStringLiteral("&src=orvane-dev&coordinate=gps&callnative=0"),
        QStringLiteral("/?ll=31.230400,121.473700&q=") + script,
    };
    for (const QString &path : pages) {
        const Reply reply = get(path);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        EXPECT_EQ(reply.contentType, QByteArray("text/html; charset=utf-8"));
        // With this policy the page may load or run nothing, even if markup got through the
        // escaping.
        EXPECT_EQ(reply.csp, QByteArray("default-src 'none'"));
        const QString html = QString::fromUtf8(reply.body);
        EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert('x')&lt;/script&gt; &amp; 人民广场")))
            << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("31.230400, 121.473700"))) << html.toStdString();
    }
    // Here the query is itself a pair of coordinates, and it becomes the heading.
    const Reply search = get(QStringLiteral("/maps/search/?api=1&query=48.850000,2.350000"));
    EXPECT_EQ(search.status, 200);
    EXPECT_TRUE(QString::fromUtf8(search.body).contains(QStringLiteral("<h1>48.850000, 2.350000</h1>")));

    // Coordinates are numbers or nothing: markup there is refused, not shown.
    EXPECT_EQ(get(QStringLiteral("/marker?position=%3Cb%3E,1&name=x")).status, 400);
    // A marker with a title but no coord has no place to show.
    EXPECT_EQ(get(QStringLiteral("/uri/v1/marker?marker=title:x")).status, 400);
}

} // namespace
} // namespace orvane::test
