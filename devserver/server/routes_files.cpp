/*
 * Stores uploaded files as blobs in the database and serves them back by a random id. Uploading
 * needs a bearer account, but downloading does not, so whoever holds an address can fetch the
 * file. devOwnFile goes the other way and turns such an address back into its stored row. The
 * shape "/files/<id>/<name>" is therefore shared by fileUpload, devOwnFile and the download
 * routes, and must change in all of them together.
 */
#include "devserver/server/routes_files.h"

#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/dev_secrets.h"
#include "devserver/server/routes_files_multipart.h"

#include "core/base/time_source.h"

#include <QUrl>

namespace orvane {

namespace {

constexpr qint64 kFileMaxBytes = qint64(50) * 1024 * 1024;

// Only media types are served as what they claim; anything else is plain bytes, so a stored
// page can never run as this server's own.
QByteArray fileServedType(const QString &mime)
{
    // SVG is left out although it is an image, because it can carry script. So "Image/PNG" is
    // served as "image/png", while "text/html" and "image/svg+xml" become plain bytes.
    static const char *const kinds[] = {"image/", "audio/", "video/"};
    const QString lower = mime.trimmed().toLower();
    for (const char *kind : kinds) {
        if (lower.startsWith(QLatin1String(kind)) && lower != QLatin1String("image/svg+xml"))
            return lower.toLatin1();
    }
    return "application/octet-stream";
}

DevReply fileUpload(DevContext &c, DevRequest &r)
{
    const auto part = multipartFilePart(r.header("content-type"), r.rawBody, "file");
    if (!part)
        throw DevRefusal(400, QStringLiteral("缺少上传的文件"));
    // The limit is on the file's own bytes, not the whole request body; exactly 50 MiB still
    // passes.
    if (part->bytes.size() > kFileMaxBytes)
        return DevReply::fail(413, 413, QStringLiteral("文件过大"));
    const QString id = devRandomToken(18);
    // The fallback keeps the name part of the address from being empty.
    const QString name = part->fileName.isEmpty() ? QStringLiteral("file") : part->fileName.left(200);
    const QString mime = part->contentType.isEmpty() ? QStringLiteral("application/octet-stream") : part->contentType.left(100);
    DevDatabase::Transaction tx(c.db);
    // created_at is in whole seconds here, not milliseconds.
    c.db.run(QStringLiteral("INSERT INTO files_blobs(file_id, owner, name, mime, size_bytes, bytes, created_at) "
                            "VALUES(?, ?, ?, ?, ?, ?, ?)"),
             {id, r.account, name, mime, qint64(part->bytes.size()), part->bytes, c.clock.nowMicros() / 1'000'000});
    tx.commit();
    // Percent-encoding turns a slash in the name into %2F, so "a/b.png" stays one path segment and
    // devOwnFile's segment count holds.
    const QString url = c.publicBase + QStringLiteral("/files/") + id + QLatin1Char('/')
                        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    Json data{{"url", utf8(url)}, {"size_bytes", qint64(part->bytes.size())}, {"mime", utf8(mime)}};
    // The thumbnail address is the file itself; no smaller picture is made.
    if (mime.startsWith(QLatin1String("image/")))
        data["thumb_url"] = utf8(url);
    c.log(QStringLiteral("%1 uploaded %2 bytes").arg(r.account).arg(part->bytes.size()));
    return DevReply::ok(std::move(data));
}

DevReply fileDownload(DevContext &c, DevRequest &r)
{
    QSqlQuery q = c.db.run(QStringLiteral("SELECT mime, bytes FROM files_blobs WHERE file_id = ?"), {r.args.value(0)});
    if (!q.next())
        return DevReply::fail(404, 404, QStringLiteral("文件不存在"));
    DevReply reply = DevReply::bytes(q.value(1).toByteArray(), fileServedType(q.value(0).toString()));
    // Stops a browser from guessing a type from the bytes, which would undo the choice made by
    // fileServedType.
    reply.headers.append(std::pair<QByteArray, QByteArray>("X-Content-Type-Options", "nosniff"));
    // A copy may be kept for a year because an id's bytes are written once and not updated here.
    reply.headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "public, max-age=31536000, immutable"));
    return reply;
}

} // namespace

std::optional<DevStoredFile> devOwnFile(DevContext &context, const QString &url)
{
    const QUrl base(context.publicBase);
    // Strict mode makes a malformed address invalid instead of repairing it into one that might
    // match.
    const QUrl given(url, QUrl::StrictMode);
    // port() is -1 when none is written, so an explicit ":443" does not match a base that leaves
    // it out.
    if (!given.isValid() || given.scheme() != base.scheme() || given.host() != base.host()
        || given.port() != base.port() || !given.userInfo().isEmpty() || given.hasQuery() || given.hasFragment())
        return std::nullopt;
    // The path is split while still encoded, so a %2F inside the name adds no segment.
    // "/files/abc/x.png" gives "", "files", "abc" and "x.png"; without the name there are three.
    const QStringList segments = given.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (segments.size() < 3 || segments.size() > 4 || !segments[0].isEmpty() || segments[1] != QLatin1String("files"))
        return std::nullopt;
    QSqlQuery q = context.db.run(QStringLiteral("SELECT name, size_bytes FROM files_blobs WHERE file_id = ?"),
                                 {QUrl::fromPercentEncoding(segments[2].toUtf8())});
    if (!q.next())
        return std::nullopt;
    return DevStoredFile{QUrl::fromPercentEncoding(segments[2].toUtf8()), q.value(0).toString(), q.value(1).toLongLong()};
}

void addFileRoutes(DevRouter &router, DevContext &context)
{
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS files_blobs(file_id TEXT PRIMARY KEY, owner TEXT NOT NULL, "
                                     "name TEXT NOT NULL, mime TEXT NOT NULL, size_bytes INTEGER NOT NULL, "
                                     "bytes BLOB NOT NULL, created_at INTEGER NOT NULL)"));
    // The handlers copy this pointer, so the context must outlive the routes.
    DevContext *c = &context;
    router.add(QStringLiteral("POST"), QStringLiteral("/api/v1/files"), DevAuth::Bearer,
               [c](DevRequest &r) { return fileUpload(*c, r); });
    // The name after the id is for people and saved files only; the id alone finds the file.
    router.add(QStringLiteral("GET"), QStringLiteral("/files/{}/{}"), DevAuth::None,
               [c](DevRequest &r) { return fileDownload(*c, r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/files/{}"), DevAuth::None,
               [c](DevRequest &r) { return fileDownload(*c, r); });
}

} // namespace orvane
