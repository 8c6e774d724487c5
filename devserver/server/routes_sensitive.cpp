#include "devserver/server/dev_context.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"

#include "core/base/time_source.h"

#include <QCryptographicHash>
#include <memory>

namespace orvane {

namespace {

// A few harmless words, enough to see a refusal in a development session.
const char kDevSensitiveWords[] = "# development word list\n"
                                  "敏感词\n"
                                  "测试屏蔽\n"
                                  "blockedword\n";

struct DevSensitiveList
{
    QByteArray bytes;
    QString sha256;
    QString updatedAt;
    qint64 count = 0;
};

DevSensitiveList devSensitiveList(const Clock &clock)
{
    DevSensitiveList list;
    list.bytes = QByteArray(kDevSensitiveWords);
    list.sha256 = QString::fromLatin1(QCryptographicHash::hash(list.bytes, QCryptographicHash::Sha256).toHex());
    list.updatedAt = devIsoTime(clock.nowMicros() / 1000);
    for (const QByteArray &line : list.bytes.split('\n')) {
        const QByteArray word = line.trimmed();
        if (!word.isEmpty() && !word.startsWith('#'))
            ++list.count;
    }
    return list;
}

// The entity tag the client sends back: the list's digest in double quotes.
bool devSensitiveTagMatches(const DevRequest &request, const DevSensitiveList &list)
{
    return request.header("if-none-match").trimmed() == '"' + list.sha256.toLatin1() + '"';
}

DevReply devSensitiveNotModified()
{
    DevReply reply = DevReply::bytes({}, "text/plain; charset=utf-8");
    reply.status = 304;
    return reply;
}

void devSensitiveTag(DevReply &reply, const DevSensitiveList &list)
{
    reply.headers.append({"ETag", '"' + list.sha256.toLatin1() + '"'});
}

} // namespace

void addSensitiveRoutes(DevRouter &router, DevContext &context)
{
    auto list = std::make_shared<const DevSensitiveList>(devSensitiveList(context.clock));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/sensitive/words/meta"), DevAuth::Bearer,
               [list](DevRequest &request) {
                   if (devSensitiveTagMatches(request, *list))
                       return devSensitiveNotModified();
                   Json data = Json::object();
                   data["version"] = utf8(list->sha256.left(12));
                   data["updated_at"] = utf8(list->updatedAt);
                   data["sha256"] = utf8(list->sha256);
                   data["count"] = list->count;
                   DevReply reply = DevReply::ok(std::move(data));
                   devSensitiveTag(reply, *list);
                   return reply;
               });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/sensitive/words"), DevAuth::Bearer,
               [list](DevRequest &request) {
                   if (devSensitiveTagMatches(request, *list))
                       return devSensitiveNotModified();
                   DevReply reply = DevReply::bytes(list->bytes, "text/plain; charset=utf-8");
                   devSensitiveTag(reply, *list);
                   return reply;
               });
}

} // namespace orvane
