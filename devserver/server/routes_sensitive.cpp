/*
 * Serves the sensitive-word list and its metadata, and lets the operator replace it. Both routes
 * take the current list from the shared word store and answer 304 when the client's tag matches
 * its digest. addSensitiveRoutes must run before devReplaceSensitiveWords, which dereferences the
 * store created there.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_official.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/dev_sensitive_words.h"
#include "devserver/server/routes_operator.h"

namespace orvane {

namespace {

// The entity tag the client sends back: the list's digest in double quotes.
bool devSensitiveTagMatches(const DevRequest &request, const DevSensitiveList &list)
{
    // Compared whole: a missing header, a weak tag (W/ in front) or several tags do not match and
    // get the full answer.
    return request.header("if-none-match").trimmed() == '"' + list.sha256.toLatin1() + '"';
}

DevReply devSensitiveNotModified()
{
    DevReply reply = DevReply::bytes({}, "text/plain; charset=utf-8");
    reply.status = 304;
    return reply;
}

// Must quote the digest exactly as devSensitiveTagMatches does, or no returned tag would match.
void devSensitiveTag(DevReply &reply, const DevSensitiveList &list)
{
    reply.headers.append({"ETag", '"' + list.sha256.toLatin1() + '"'});
}

} // namespace

QString devReplaceSensitiveWords(DevContext &context, const QStringList &words)
{
    // The push and the answer both use the list returned here, so they name the same version even
    // if another replacement follows.
    const std::shared_ptr<const DevSensitiveList> list = context.sensitiveWords->replace(words);
    // Signed-in clients fetch the new list at once instead of at their next check.
    const Json push{{"t", "sensitive_lexicon"}, {"version", utf8(list->version())}};
    const int reached = devNotifyEveryone(*context.im, qs(push.dump()));
    return QStringLiteral("word list version %1 (%2 words), pushed to %3 clients")
        .arg(list->version())
        .arg(list->count)
        .arg(reached);
}

void addSensitiveRoutes(DevRouter &router, DevContext &context)
{
    context.sensitiveWords = std::make_shared<DevSensitiveWords>(context.db, context.clock);
    // Each answer reads the list once: a replacement between two reads cannot mix them.
    const std::shared_ptr<DevSensitiveWords> words = context.sensitiveWords;
    // The handlers hold the store by shared pointer, so it lives as long as they do.
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/sensitive/words/meta"), DevAuth::Bearer,
               [words](DevRequest &request) {
                   const std::shared_ptr<const DevSensitiveList> list = words->current();
                   if (devSensitiveTagMatches(request, *list))
                       return devSensitiveNotModified();
                   Json data = Json::object();
                   data["version"] = utf8(list->version());
                   data["updated_at"] = utf8(list->updatedAt);
                   data["sha256"] = utf8(list->sha256);
                   data["count"] = list->count;
                   DevReply reply = DevReply::ok(std::move(data));
                   devSensitiveTag(reply, *list);
                   return reply;
               });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/sensitive/words"), DevAuth::Bearer,
               [words](DevRequest &request) {
                   const std::shared_ptr<const DevSensitiveList> list = words->current();
                   // The tag is the same on both routes: one received with the metadata matches
                   // here too and brings a 304 without the words.
                   if (devSensitiveTagMatches(request, *list))
                       return devSensitiveNotModified();
                   DevReply reply = DevReply::bytes(list->bytes, "text/plain; charset=utf-8");
                   devSensitiveTag(reply, *list);
                   return reply;
               });
}

} // namespace orvane
