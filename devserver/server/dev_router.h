#pragma once

#include "devserver/server/dev_reply.h"
#include "devserver/server/dev_request.h"

#include <QString>
#include <functional>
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

} // namespace orvane
