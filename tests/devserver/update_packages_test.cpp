/*
 * These tests drive a development server from outside: packages go in through its admin command
 * and come back over HTTP, where status, headers and bytes are compared with what was stored. The
 * fixture's helpers form that path, one storing bytes, one downloading through Qt's client and one
 * sending a request path unaltered. A small ar reader then takes a downloaded package apart, so a
 * published test release can be checked from its manifest down to its members. Storing or
 * publishing has to come before the matching download, and the last test builds a server of its
 * own to check where its folder lies.
 */
#include "core/base/json_in.h"
#include "dev_fixture.h"
#include "devserver/server/dev_deb_package.h"
#include "devserver/server/dev_update_packages.h"
#include "raw_connection.h"
#include "sensitive/sha256_hex.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace orvane::test {
namespace {

// A request that got no HTTP response leaves status at 0, since the missing attribute converts to
// 0. An absent content-range header gives an empty contentRange.
struct PackageReply
{
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};

// One member of an ar archive.
struct ArMember
{
    QByteArray name;
    QByteArray data;
};

// The members of an ar archive in order; empty when the bytes are not one.
QList<ArMember> arMembers(const QByteArray &archive)
{
    QList<ArMember> members;
    if (!archive.startsWith("!<arch>\n"))
        return {};
    // Skips the 8 bytes of the archive signature just matched.
    qsizetype at = 8;
    while (at < archive.size()) {
        // A member starts with a 60-byte header: the name in bytes 0-15, the decimal size in bytes
        // 48-57 and a two-byte end mark at 58. A cut header or a wrong mark rejects the whole
        // archive, not just the members from there on.
        if (archive.size() - at < 60 || archive.mid(at + 58, 2) != "`\n")
            return {};
        // Names are padded with spaces, and some ar writers also end them with a slash; both go,
        // so "control.tar.gz/" and "control.tar.gz" compare equal.
        QByteArray name = archive.mid(at, 16).trimmed();
        if (name.endsWith('/'))
            name.chop(1);
        bool ok = false;
        const qsizetype size = archive.mid(at + 48, 10).trimmed().toLongLong(&ok);
        if (!ok || archive.size() - at - 60 < size)
            return {};
        members.append({name, archive.mid(at + 60, size)});
        // Members start at even offsets, so odd data is followed by one pad byte. With "2.0\n" as
        // the first member the next header is at 8 + 60 + 4 = 72; 5 bytes of data would put it at
        // 74. If the last pad byte is missing, the position passes the end and the loop still
        // stops.
        at += 60 + size + size % 2;
    }
    return members;
}

class UpdatePackagesTest : public DevServerTest
{
protected:
    PackageReply fetch(const QString &pathOrUrl, const QByteArray &range = {})
    {
        QNetworkAccessManager manager;
        // Takes both a path on this server and a full address, so the url from a manifest can be
        // fetched exactly as announced.
        QNetworkRequest request(QUrl(pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : server->apiBase() + pathOrUrl));
        if (!range.isEmpty())
            request.setRawHeader("range", range);
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop ends on the finished signal. Entering it after that signal has gone out would
        // wait forever, hence the check first.
        if (!reply->isFinished())
            loop.exec();
        PackageReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                         reply->rawHeader("content-range")};
        reply->deleteLater();
        return out;
    }

    // The status line of a request written byte for byte (no client normalises its path).
    QByteArray rawStatusLine(const QByteArray &path)
    {
        // QUrl and the network client may rewrite dots and percent escapes before sending, which
        // would hide the paths under test. No reply gives an empty line, which fails the
        // comparison in the caller.
        RawConnection connection(server->apiPort());
        connection.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->apiPort())
                        + "\r\n\r\n");
        if (!connection.replyArrived())
            return {};
        const QByteArray &received = connection.received();
        return received.left(received.indexOf("\r\n"));
    }

    // Writes the bytes to a local file and keeps them through the admin command.
    QString storeThroughAdmin(const QString &name, const QByteArray &bytes)
    {
        // Each call reuses this one file and truncates it, so a shorter upload keeps no tail of a
        // longer one before it.
        const QString file = QDir(scratch.path()).filePath(QStringLiteral("upload.bin"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the buffered bytes; the command gets just the path and must find the
        // file complete.
        out.close();
        return server->admin(QStringLiteral("package %1 %2").arg(name, file));
    }

    QTemporaryDir scratch;
};

TEST_F(UpdatePackagesTest, ServesAStoredPackageWholeOrByRange)
{
    // The pattern repeats after 256 bytes and no sooner, so a slice from a wrong offset shows up:
    // byte 0 is 7, while byte 400 is 12407 modulo 256, or 119.
    QByteArray bytes(1000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + 7);
    const QString answer = storeThroughAdmin(QStringLiteral("orvane_1.2.3.deb"), bytes);
    EXPECT_TRUE(answer.contains(sha256Hex(bytes))) << qPrintable(answer);

    struct Case
    {
        const char *range;
        int status;
        qsizetype first; // of the bytes sent; -1: none
        qsizetype length;
        // Empty where the reply must carry no content-range.
        QByteArray contentRange;
    };
    // Both ends of a range count, so 10-19 is 10 bytes, and a suffix of 10 starts at 1000 - 10 =
    // 990. Ranges starting at or past the end give 416, while headers the server does not take as
    // a single range give the whole file with 200.
    const Case cases[] = {
        {"", 200, 0, 1000, {}},
        {"bytes=0-262143", 206, 0, 1000, "bytes 0-999/1000"}, // a probe longer than the file
        {"bytes=400-", 206, 400, 600, "bytes 400-999/1000"},   // a resume
        {"bytes=10-19", 206, 10, 10, "bytes 10-19/1000"},
        {"bytes=-10", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=999-", 206, 999, 1, "bytes 999-999/1000"},
        {"bytes=1000-", 416, -1, 0, "bytes */1000"}, // a part file already whole
        {"bytes=5000-6000", 416, -1, 0, "bytes */1000"},
        {"bytes=0-1,5-6", 200, 0, 1000, {}}, // several ranges: the whole file
        {"bytes=20-10", 200, 0, 1000, {}},   // not a range
        {"pages=1-2", 200, 0, 1000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        const PackageReply reply = fetch(QStringLiteral("/updates/orvane_1.2.3.deb"), c.range);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentRange, c.contentRange);
        if (c.first >= 0)
            EXPECT_EQ(reply.body, bytes.mid(c.first, c.length));
    }
    EXPECT_EQ(fetch(QStringLiteral("/updates/other.deb")).status, 404);
}

TEST_F(UpdatePackagesTest, KeepsPackagesPrivatelyInItsOwnFolderAndReachesNothingElse)
{
    ASSERT_TRUE(storeThroughAdmin(QStringLiteral("a.deb"), "package").startsWith(QStringLiteral("stored a.deb")));
    const QString folder = server->updatesFolder();
    // lstat describes the entry itself and does not follow a link, so the modes below belong to
    // the real folder and file. The mask drops the file type bits.
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("a.deb"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file beside the folder and a link inside it to that file are never served.
    const QString secret = QFileInfo(folder).dir().filePath(QStringLiteral("secret"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not for download");
    file.close();
    ASSERT_TRUE(QFile::link(secret, QDir(folder).filePath(QStringLiteral("link.deb"))));
    EXPECT_EQ(fetch(QStringLiteral("/updates/link.deb")).status, 404);
    // %2F is a slash, %2E a dot and %20 a space, so these cover the parent folder, the folder
    // itself, an empty name and a name with a space.
    for (const QByteArray path : {"/updates/..%2Fsecret", "/updates/%2E%2E", "/updates/.", "/updates/%2E",
                                  "/updates/", "/updates/a%20b.deb"}) {
        SCOPED_TRACE(path.constData());
        EXPECT_EQ(rawStatusLine(path), "HTTP/1.1 404 Not Found");
    }
    // The same raw request succeeds for a stored name, so the 404s above come from the paths and
    // not from the way they are sent.
    EXPECT_EQ(rawStatusLine("/updates/a.deb"), "HTTP/1.1 200 OK");

    // The command takes only a plain name, and only a regular file of at most the limit.
    for (const char *line : {"package ../x /etc/hostname", "package . /etc/hostname", "package .. /etc/hostname",
                             "package a/b /etc/hostname", "package a.deb", "package"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(server->admin(QString::fromLatin1(line)).startsWith(QStringLiteral("stored")));
    }
    // The source here is a directory, not a regular file.
    EXPECT_FALSE(server->admin(QStringLiteral("package b.deb %1").arg(scratch.path())).startsWith(QStringLiteral("stored")));
    // One byte over the limit, the smallest size that must be refused.
    EXPECT_FALSE(storeThroughAdmin(QStringLiteral("big.deb"), QByteArray(DevUpdatePackages::kMaxPackageBytes + 1, 'x'))
                     .startsWith(QStringLiteral("stored")));
    EXPECT_EQ(fetch(QStringLiteral("/updates/big.deb")).status, 404);
    // Shows that "../x" was not cut down to "x" and stored under that name.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("x"))));
}

TEST_F(UpdatePackagesTest, ATestReleaseAnnouncesTheDebianPackageItServes)
{
    const QString answer = server->admin(QStringLiteral("testrelease"));
    ASSERT_TRUE(answer.startsWith(QStringLiteral("published windows/beta 1.0.10"))) << qPrintable(answer);

    const PackageReply latest = fetch(QStringLiteral("/api/update/windows/beta/latest"));
    ASSERT_EQ(latest.status, 200);
    const Json manifest = parseJsonIn(latest.body).value_or(Json());
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.value("version", ""), "1.0.10"); // the running client's next patch
    const QString url = qs(manifest.value("url", ""));
    EXPECT_TRUE(url.startsWith(server->apiBase() + QStringLiteral("/updates/"))) << qPrintable(url);

    const PackageReply package = fetch(url);
    ASSERT_EQ(package.status, 200);
    // The default of -1 matches no body size, so a manifest without the field fails here.
    EXPECT_EQ(manifest.value("size", qint64(-1)), package.body.size());
    EXPECT_EQ(qs(manifest.value("sha256", "")), sha256Hex(package.body));

    const QList<ArMember> members = arMembers(package.body);
    // Stops the test before the indexed reads below; a malformed archive gives an empty list and
    // ends here too.
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members.at(0).name, "debian-binary");
    EXPECT_EQ(members.at(0).data, "2.0\n");
    EXPECT_EQ(members.at(1).name, "control.tar.gz");
    EXPECT_EQ(members.at(2).name, "data.tar.gz");

    // The system's own tool reads it as a package, under a name that is not the client's.
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    // Machines without the tool skip this part and rely on the member checks above.
    if (!dpkgDeb.isEmpty()) {
        const QString file = QDir(scratch.path()).filePath(QStringLiteral("t.deb"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(package.body);
        out.close();
        QProcess info;
        info.start(dpkgDeb, {QStringLiteral("--field"), file, QStringLiteral("Package"), QStringLiteral("Version")});
        ASSERT_TRUE(info.waitForFinished(30'000));
        EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().constData();
        EXPECT_EQ(info.readAllStandardOutput(),
                  QByteArray("Package: ") + kDevTestPackageName + "\nVersion: 1.0.10\n");
        QProcess contents;
        contents.start(dpkgDeb, {QStringLiteral("--contents"), file});
        ASSERT_TRUE(contents.waitForFinished(30'000));
        EXPECT_EQ(contents.exitCode(), 0) << contents.readAllStandardError().constData();
        EXPECT_TRUE(contents.readAllStandardOutput().contains("/README"));
    }

    // A chosen version must be above the client's; a newer minor tries the required path.
    EXPECT_FALSE(server->admin(QStringLiteral("testrelease 1.0.9")).startsWith(QStringLiteral("published")));
    // 1.0.9 above equals the running client's version, and this one has just two parts.
    EXPECT_FALSE(server->admin(QStringLiteral("testrelease 1.0")).startsWith(QStringLiteral("published")));
    EXPECT_TRUE(server->admin(QStringLiteral("testrelease 1.1.0")).startsWith(QStringLiteral("published windows/beta 1.1.0")));
    const Json required = parseJsonIn(fetch(QStringLiteral("/api/update/windows/beta/latest")).body).value_or(Json());
    EXPECT_EQ(required.value("version", ""), "1.1.0");
}

TEST(UpdatePackagesFolderTest, PackagesSitBesideTheStateFile)
{
    QTemporaryDir dir;
    ManualTime time;
    DevServer::Options options;
    options.databasePath = QDir(dir.path()).filePath(QStringLiteral("state.sqlite"));
    DevServer server(options, time, time);
    // The suffix goes after the full file name, giving "state.sqlite.updates". Constructing the
    // server is enough to create the folder, as nothing else is called on it before the check.
    EXPECT_EQ(server.updatesFolder(), options.databasePath + QStringLiteral(".updates"));
    EXPECT_TRUE(QFileInfo(server.updatesFolder()).isDir());
}

} // namespace
} // namespace orvane::test
