/*
 * Sends wire requests over a WebSocket and matches the answers by id. Incoming frames are appended
 * to one list as they arrive, and both call() and pushed() search that list. Frames come in only
 * while the event loop runs, which the waits in connected() and call() see to.
 */
#include "im_probe.h"

#include "core/base/json_in.h"
#include "imsdk/nim_login.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "devserver/server/dev_server.h"
#include "run_task.h"

#include <QUrl>

namespace orvane::test {

ImProbe::ImProbe(const QString &url)
{
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString &text) {
        // Text that does not parse is kept as a null Json, which is why the searches test
        // is_object() first.
        frames_.push_back(parseJsonIn(text.toUtf8()).value_or(Json()));
    });
    socket_.open(QUrl(url));
}

bool ImProbe::connected()
{
    return spinUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; });
}

int ImProbe::call(const QString &method, const Json &params)
{
    const qint64 id = nextId_++;
    socket_.sendTextMessage(QString::fromUtf8(wireRequestText(id, method, params)));
    // Searches afresh each time, because a frame that arrives may move the vector's elements.
    const auto answer = [&]() -> const Json * {
        for (const Json &frame : frames_) {
            if (frame.is_object() && frame.value("id", Json()) == Json(id) && frame.contains("code"))
                return &frame;
        }
        return nullptr;
    };
    if (!spinUntil([&] { return answer() != nullptr; }))
        return 0;
    return answer()->value("code", 0);
}

int ImProbe::signIn(const QString &accid, const QString &token)
{
    if (!connected() || call(QStringLiteral("hello"), Json{{"version", kWireProtocolVersion}}) != 200)
        return 0;
    NimLoginClient client;
    client.type = NimLoginClientType::Pc;
    return call(QStringLiteral("login"), Json{{"appKey", DevServer::kDevAppKey}, {"account", utf8(accid)},
                                              {"token", utf8(token)}, {"client", toWire(client)}});
}

// Looks only at frames already received and does not wait.
bool ImProbe::pushed(const QString &event) const
{
    for (const Json &frame : frames_) {
        if (frame.is_object() && frame.value("event", std::string()) == utf8(event))
            return true;
    }
    return false;
}

} // namespace orvane::test
