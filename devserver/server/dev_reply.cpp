/*
 * Builds the three kinds of reply; the HTTP status and the envelope's code are set apart, so a 401
 * can carry a text code.
 */
#include "devserver/server/dev_reply.h"

namespace orvane {

DevReply DevReply::ok(Json data)
{
    DevReply reply;
    reply.body = Json{{"code", 0}, {"msg", "ok"}, {"data", std::move(data)}};
    return reply;
}

DevReply DevReply::fail(int status, Json code, const QString &msg, Json data)
{
    DevReply reply;
    reply.status = status;
    reply.body = Json{{"code", std::move(code)}, {"msg", utf8(msg)}, {"data", std::move(data)}};
    return reply;
}

DevReply DevReply::bytes(QByteArray raw, QByteArray contentType)
{
    DevReply reply;
    // The null body is what marks this reply as raw.
    reply.body = nullptr;
    reply.raw = std::move(raw);
    reply.contentType = std::move(contentType);
    return reply;
}

} // namespace orvane
