/*
 * Finds the route for a request by comparing path segments, in the order the routes were added,
 * and runs the first whose path and method both fit. A bearer route has its session checked before
 * the handler runs, so the handler can rely on the account and token in the request. A DevRefusal
 * becomes the reply here; other exceptions go on to the caller.
 */
#include "devserver/server/dev_router.h"

#include "devserver/server/dev_sessions.h"

#include <QUrl>

namespace orvane {

namespace {

// Empty parts are kept: "/api/v1" gives "", "api", "v1", and a trailing slash adds one more
// segment, so it fits a different pattern.
QStringList devPathSegments(const QString &path) { return path.split(QLatin1Char('/')); }

} // namespace

DevRouter::DevRouter(DevSessions &sessions) : sessions_(sessions) {}

void DevRouter::add(const QString &method, const QString &pattern, DevAuth auth, Handler handler)
{
    routes_.push_back(Route{method.toUpper(), devPathSegments(pattern), auth, std::move(handler)});
}

DevReply DevRouter::handle(DevRequest &request) const
{
    const QStringList segments = devPathSegments(request.path);
    bool pathKnown = false;
    for (const Route &route : routes_) {
        if (route.segments.size() != segments.size())
            continue;
        QStringList args;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            if (route.segments[i] == QLatin1String("{}")) {
                // Decoded after the split, so an encoded slash (%2F) stays inside its argument
                // instead of making a new segment.
                const QString arg = QUrl::fromPercentEncoding(segments[i].toUtf8());
                // An id is never empty and never walks the path.
                match = !arg.isEmpty() && arg != QLatin1String(".") && arg != QLatin1String("..");
                args.append(arg);
            } else {
                match = route.segments[i] == segments[i];
            }
        }
        if (!match)
            continue;
        // Noted before the method is compared, so that a wrong method ends in 405 and not 404.
        pathKnown = true;
        // Goes on searching, as a later route may have the same path with this method.
        if (route.method != request.method)
            continue;
        request.args = args;
        try {
            if (route.auth == DevAuth::Bearer) {
                const QByteArray header = request.headers.value("authorization").trimmed();
                const QByteArray prefix = "Bearer ";
                // The scheme is matched in any letter case: "bearer abc" gives "abc". Another
                // scheme, or a header with nothing after the prefix, gives an empty token.
                const QString token = header.size() > prefix.size() && header.first(prefix.size()).toLower() == "bearer "
                                          ? QString::fromUtf8(header.mid(prefix.size()).trimmed())
                                          : QString();
                const DevSessionCheck check = token.isEmpty() ? DevSessionCheck{} : sessions_.check(token);
                // Tested apart from the other failures, so the client can tell a sign-in elsewhere
                // from an ended session.
                if (check.verdict == DevSessionCheck::Verdict::Replaced)
                    return DevReply::fail(401, "SESSION_REPLACED", kDevSessionReplacedText);
                if (check.verdict != DevSessionCheck::Verdict::Live)
                    return DevReply::fail(401, "UNAUTHORIZED", kDevUnauthorizedText);
                request.account = check.accid;
                request.token = token;
            }
            return route.handler(request);
        } catch (const DevRefusal &refusal) {
            return refusal.reply();
        }
    }
    if (pathKnown)
        return DevReply::fail(405, 405, QStringLiteral("请求方法不支持"));
    return DevReply::fail(404, 404, QStringLiteral("接口不存在"));
}

} // namespace orvane
