#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"

namespace orvane {

namespace {

DevReply devUpdateNoRelease() { return DevReply::fail(404, 404, QStringLiteral("暂无可用版本")); }

} // namespace

// The update service: each platform and channel has at most one announced release, served as
// the bare manifest document. A development session sets it through the dev routes (there is
// no release until one is set), so that the update prompts can be tried end to end.
void addUpdateRoutes(DevRouter &router, DevContext &context)
{
    DevDatabase &db = context.db;
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS update_releases(platform TEXT NOT NULL, channel TEXT NOT NULL, "
                             "manifest TEXT NOT NULL, PRIMARY KEY(platform, channel))"));

    router.add(QStringLiteral("GET"), QStringLiteral("/api/update/{}/{}/latest"), DevAuth::None,
               [&db](DevRequest &request) {
                   const auto manifest = db.scalar(
                       QStringLiteral("SELECT manifest FROM update_releases WHERE platform = ? AND channel = ?"),
                       {request.args.at(0), request.args.at(1)});
                   if (!manifest)
                       return devUpdateNoRelease();
                   return DevReply::bytes(manifest->toString().toUtf8(), "application/json");
               });
    // Development only (the server listens on loopback): any JSON object is kept as it is, so
    // a session can also try how the client takes a broken manifest.
    router.add(QStringLiteral("PUT"), QStringLiteral("/api/dev/update/{}/{}/latest"), DevAuth::None,
               [&db](DevRequest &request) {
                   if (!request.body.is_object())
                       throw DevRefusal(400, kDevBadParameterText);
                   db.run(QStringLiteral("INSERT OR REPLACE INTO update_releases(platform, channel, manifest) "
                                         "VALUES(?, ?, ?)"),
                          {request.args.at(0), request.args.at(1), qs(request.body.dump())});
                   return DevReply::ok();
               });
    router.add(QStringLiteral("DELETE"), QStringLiteral("/api/dev/update/{}/{}/latest"), DevAuth::None,
               [&db](DevRequest &request) {
                   db.run(QStringLiteral("DELETE FROM update_releases WHERE platform = ? AND channel = ?"),
                          {request.args.at(0), request.args.at(1)});
                   return DevReply::ok();
               });
}

} // namespace orvane
