#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <utility>

namespace orvane {

// One reply of the product API. Every JSON reply is the envelope {"code", "msg", "data"}:
// code 0 and "ok" on success; on failure the HTTP status, a code (an integer or a text such
// as "SESSION_REPLACED") and the user text the client shows.
struct DevReply
{
    int status = 200;
    Json body;                 // the whole envelope (or null for a raw reply)
    QByteArray raw;            // a raw body (file downloads); used when body is null
    QByteArray contentType;    // for a raw body
    QList<std::pair<QByteArray, QByteArray>> headers;

    static DevReply ok(Json data = Json::object());
    static DevReply fail(int status, Json code, const QString &msg, Json data = nullptr);
    static DevReply bytes(QByteArray raw, QByteArray contentType);
};

// Thrown by a route (or a request reader) to answer with a failure at once; the router turns
// it into its reply and the route's transaction rolls back.
class DevRefusal : public std::exception
{
public:
    explicit DevRefusal(DevReply reply) : reply_(std::move(reply)) {}
    DevRefusal(int status, const QString &msg) : reply_(DevReply::fail(status, status, msg)) {}
    const DevReply &reply() const { return reply_; }
    const char *what() const noexcept override { return "refused"; }

private:
    DevReply reply_;
};

// The user text of a body member with the wrong type or a missing required one.
inline const QString kDevBadParameterText = QStringLiteral("参数格式不正确");

} // namespace orvane
