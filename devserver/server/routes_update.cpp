/*
 * Answers update checks and package downloads, and holds the administrator's functions that store
 * packages and set or withdraw releases. The two sides meet in the update_releases table, which
 * keeps one manifest per platform and channel, and in context.updatePackages, which keeps package
 * bytes by name. Publishing a test release fills both, with a manifest that describes the very
 * bytes stored. addUpdateRoutes creates the table, so it has to run before a release is set or
 * withdrawn.
 */
#include "core/base/running_version.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_deb_package.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/dev_update_packages.h"
#include "devserver/server/dev_update_targets.h"
#include "devserver/server/routes_operator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// The same answer serves an unknown platform or channel and a known one without a release.
DevReply devUpdateNoRelease() { return DevReply::fail(404, 404, QStringLiteral("暂无可用版本")); }

// Platform and channel form the primary key, so REPLACE drops the pair's earlier manifest. The
// target is not checked here; callers pass one that is already known to be valid.
void devSetRelease(DevDatabase &db, const QString &platform, const QString &channel, const Json &manifest)
{
    db.run(QStringLiteral("INSERT OR REPLACE INTO update_releases(platform, channel, manifest) VALUES(?, ?, ?)"),
           {platform, channel, qs(manifest.dump())});
}

// The store works out the requested range, and its status replaces the reply's own. Content-Range
// is added only when the store supplied one, while Accept-Ranges tells the client that it may
// resume.
DevReply devServePackage(const DevUpdatePackages &packages, DevRequest &request)
{
    const auto served = packages.serve(request.args.at(0), request.header("range"));
    if (!served)
        return DevReply::fail(404, 404, QStringLiteral("文件不存在"));
    DevReply reply = DevReply::bytes(served->bytes, "application/octet-stream");
    reply.status = served->range.status;
    reply.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
    if (!served->range.contentRange.isEmpty())
        reply.headers.append({QByteArray("Content-Range"), served->range.contentRange});
    return reply;
}

// Major, minor and patch of a plain "x.y.z" (or the core of a longer version); none otherwise.
std::optional<std::array<quint64, 3>> devVersionCore(const QString &text, bool plainOnly)
{
    // Each part has at most nine digits, so the conversion to a number cannot overflow, and no
    // leading zero: "1.02.3" does not match.
    static const QRegularExpression plain(QStringLiteral("^(0|[1-9]\\d{0,8})\\.(0|[1-9]\\d{0,8})\\.(0|[1-9]\\d{0,8})$"));
    // Without the end anchor a suffix is allowed: "1.4.2-rc1" gives 1, 4 and 2.
    static const QRegularExpression leading(QStringLiteral("^(0|[1-9]\\d{0,8})\\.(0|[1-9]\\d{0,8})\\.(0|[1-9]\\d{0,8})"));
    const QRegularExpressionMatch match = (plainOnly ? plain : leading).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::array<quint64, 3>{match.captured(1).toULongLong(), match.captured(2).toULongLong(),
                                  match.captured(3).toULongLong()};
}

QString devVersionText(const std::array<quint64, 3> &v)
{
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

// The bytes of a regular local file of at most `maxBytes`; the reason otherwise. Opened
// without blocking, so that a pipe named by mistake cannot hang the server.
std::optional<QByteArray> devReadLocalFile(const QString &path, qint64 maxBytes, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it on every return. If this open fails,
    // ownership has not passed, so it is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    struct stat info = {};
    // Asks about the descriptor already open and not the path again, so the file checked is the
    // file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    // Asking for one byte more than allowed shows an oversized file without loading all of it:
    // with a maximum of 10, a file of 10 bytes passes and a longer one returns 11 and is refused.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        *why = QStringLiteral("a package holds at most %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

// The path must match the "/updates/{}" route added in addUpdateRoutes, or manifests would point
// at nothing.
QString devPackageUrl(const DevContext &context, const QString &name)
{
    return context.publicBase + QStringLiteral("/updates/") + name;
}

QString devPackageSha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Stores a local file as a package and reports the size, digest and URL that a manifest needs. It
// announces nothing: clients hear of the package once a release names it.
QString devStoreUpdatePackage(DevContext &context, const QString &name, const QString &path)
{
    if (!DevUpdatePackages::validName(name))
        return QStringLiteral("a package name is letters, digits, \".\", \"_\" and \"-\", not \".\" or \"..\"");
    QString why;
    const auto bytes = devReadLocalFile(path, DevUpdatePackages::kMaxPackageBytes, &why);
    if (!bytes)
        return why;
    context.updatePackages->store(name, *bytes);
    return QStringLiteral("stored %1: %2 bytes, sha256 %3, %4")
        .arg(name)
        .arg(bytes->size())
        .arg(devPackageSha256(*bytes), devPackageUrl(context, name));
}

// Builds a test package newer than the running version and announces it for windows/beta. The
// running version may carry a suffix, but a version given by the administrator must be plain
// x.y.z.
QString devPublishTestRelease(DevContext &context, const QString &version)
{
    const auto running = devVersionCore(QString::fromLatin1(kRunningVersion), false);
    if (!running)
        return QStringLiteral("the running version %1 is not x.y.z").arg(QString::fromLatin1(kRunningVersion));
    std::array<quint64, 3> next = *running;
    if (version.isEmpty()) {
        // Only the patch number moves, as a number: 1.4.9 becomes 1.4.10.
        ++next[2];
    } else {
        const auto given = devVersionCore(version, true);
        if (!given)
            return QStringLiteral("a test release version is x.y.z");
        // Arrays compare part by part from the left, as numbers, so 1.10.0 is above 1.9.9. An
        // equal version is refused too.
        if (*given <= *running)
            return QStringLiteral("%1 is not above the client's %2").arg(version, QString::fromLatin1(kRunningVersion));
        next = *given;
    }
    const QString text = devVersionText(next);
    const QString name = QStringLiteral("%1_%2_all.deb").arg(QString::fromLatin1(kDevTestPackageName), text);
    // The clock counts microseconds; the division hands the package whole seconds.
    const QByteArray package = devTestDebPackage(text, context.clock.nowMicros() / 1'000'000);
    // Stored before the manifest is written, so that a client that reads the new manifest finds
    // its package already there.
    context.updatePackages->store(name, package);
    const QString sha256 = devPackageSha256(package);
    const QString url = devPackageUrl(context, name);
    devSetRelease(context.db, QStringLiteral("windows"), QStringLiteral("beta"),
                  Json{{"schema", 2},
                       {"version", utf8(text)},
                       {"url", utf8(url)},
                       {"size", package.size()},
                       {"sha256", utf8(sha256)},
                       {"notes", utf8(QStringLiteral("开发服务器的测试版本 %1").arg(text))},
                       {"platform", "windows"},
                       {"channel", "beta"}});
    return QStringLiteral("published windows/beta %1: %2 (%3 bytes, sha256 %4)").arg(text, url).arg(package.size()).arg(sha256);
}

// Replaces the release of a known platform and channel. An empty object or a non-object such as a
// list is refused; the members themselves are stored as given.
QString devSetUpdateRelease(DevContext &context, const QString &platform, const QString &channel, const Json &manifest)
{
    if (!devUpdateTarget(platform, channel))
        return QStringLiteral("a release is for a platform (%1) and a channel (%2)")
            .arg(devUpdatePlatforms().join(QStringLiteral(", ")), devUpdateChannels().join(QStringLiteral(", ")));
    if (!manifest.is_object() || manifest.empty())
        return QStringLiteral("a release manifest is a JSON object with members");
    devSetRelease(context.db, platform, channel, manifest);
    return QStringLiteral("released %1/%2: a manifest of %3 members").arg(platform, channel).arg(manifest.size());
}

QString devWithdrawUpdateRelease(DevContext &context, const QString &platform, const QString &channel)
{
    const QSqlQuery removed = context.db.run(
        QStringLiteral("DELETE FROM update_releases WHERE platform = ? AND channel = ?"), {platform, channel});
    // Qt reports -1 when the number of rows is unknown, so that counts as nothing removed, as 0
    // does. Packages in the store are left as they are.
    if (removed.numRowsAffected() <= 0)
        return QStringLiteral("no %1/%2 release to take back").arg(platform, channel);
    return QStringLiteral("took back the %1/%2 release").arg(platform, channel);
}

// The update service: each platform and channel has at most one announced release, served as
// the bare manifest document. Only the administrator sets or takes one back (the admin commands
// release, unrelease and testrelease; there is no release until one is set): a release reaches
// every client, so no request may change it.
void addUpdateRoutes(DevRouter &router, DevContext &context)
{
    // The route below keeps a reference to this database, so the context must outlive the router.
    DevDatabase &db = context.db;
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS update_releases(platform TEXT NOT NULL, channel TEXT NOT NULL, "
                             "manifest TEXT NOT NULL, PRIMARY KEY(platform, channel))"));

    router.add(QStringLiteral("GET"), QStringLiteral("/api/update/{}/{}/latest"), DevAuth::None,
               [&db](DevRequest &request) {
                   if (!devUpdateTarget(request.args.at(0), request.args.at(1)))
                       return devUpdateNoRelease();
                   const auto manifest = db.scalar(
                       QStringLiteral("SELECT manifest FROM update_releases WHERE platform = ? AND channel = ?"),
                       {request.args.at(0), request.args.at(1)});
                   if (!manifest)
                       return devUpdateNoRelease();
                   // The stored text goes out as it is, without being parsed again.
                   return DevReply::bytes(manifest->toString().toUtf8(), "application/json");
               });
    // The packages the releases point at; a "range" header resumes a download.
    if (const std::shared_ptr<DevUpdatePackages> packages = context.updatePackages) {
        // The handler holds its own shared pointer, which keeps the package store alive as long as
        // the route. With no store the route is not added.
        router.add(QStringLiteral("GET"), QStringLiteral("/updates/{}"), DevAuth::None,
                   [packages](DevRequest &request) { return devServePackage(*packages, request); });
    }
}

} // namespace orvane
