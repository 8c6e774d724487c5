#pragma once

#include "devserver/server/dev_reply.h"
#include "devserver/server/dev_request.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace orvane {

class DevSessions;

inline const QString kDevUnauthorizedText = QStringLiteral("登录已失效，请重新登录");
inline const QString kDevSessionReplacedText = QStringLiteral("账号已在其他设备登录");

// Which requests a route takes.
enum class DevAuth {
    None,   // anyone
    Bearer, // a live session token: the router fills account and token, else 401
};

// The product API's routes: "METHOD /api/v1/teams/{}/members" patterns, where each "{}" is
// one path segment handed to the route in DevRequest::args. Unknown paths answer 404, a known
// path with another method 405, both in the envelope.
class DevRouter
{
public:
    using Handler = std::function<DevReply(DevRequest &)>;

    explicit DevRouter(DevSessions &sessions);
    void add(const QString &method, const QString &pattern, DevAuth auth, Handler handler);
    DevReply handle(DevRequest &request) const;

private:
    struct Route
    {
        QString method;
        QStringList segments;
        DevAuth auth;
        Handler handler;
    };
    DevSessions &sessions_;
    std::vector<Route> routes_;
};

// Adds a route for signed-in callers whose handler works on the shared state of its route
// group (a team or moment desk).
template<typename Desk>
void addDeskRoute(DevRouter &router, const std::shared_ptr<Desk> &desk, const char *method, const char *pattern,
                  DevReply (*handler)(Desk &, DevRequest &))
{
    router.add(QString::fromLatin1(method), QString::fromLatin1(pattern), DevAuth::Bearer,
               [desk, handler](DevRequest &request) { return handler(*desk, request); });
}

} // namespace orvane
