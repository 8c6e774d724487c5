/*
 * Speaks the IM wire protocol to the server's IM service without a socket: requests go straight
 * into a WireSession, and the frames it sends are kept in one list. The constructor greets and
 * logs in; call() then finds answers in that list and pushes() finds events.
 */
#include "dev_im_peer.h"

#include "core/base/json_in.h"
#include "devserver/server/dev_server.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

namespace orvane::test {

DevImPeer::DevImPeer(DevServer &server, const NimLoginCredential &credential)
{
    // The server owns its IM service; the session must not.
    const std::shared_ptr<ImServiceSide> side(&server.im(), [](ImServiceSide *) {});
    WireSession::Output output;
    // The callback holds this object's address, so the peer must stay where it was built.
    output.send = [this](QByteArray text) { frames_.push_back(parseJsonIn(text).value_or(Json())); };
    output.close = [](QString) {};
    session_ = std::make_unique<WireSession>(side, output);
    call("hello", Json{{"version", kWireProtocolVersion}});
    NimLoginClient client;
    client.type = NimLoginClientType::Pc;
    loggedIn = call("login", Json{{"appKey", utf8(server.im().appKey())}, {"account", utf8(credential.accid)},
                                  {"token", utf8(credential.token)}, {"client", toWire(client)}})
                   .value("code", 0)
               == 200;
}

DevImPeer::~DevImPeer() = default;

// Searches only the frames added during receive(), so the answer has to arrive within that call.
// Pushes may come in between and are skipped, as an answer needs a code and the same id. Ids start
// at 1, so the default of -1 matches none.
Json DevImPeer::call(const QString &method, const Json &params)
{
    const qint64 id = nextId_++;
    const size_t before = frames_.size();
    session_->receive(wireRequestText(id, method, params));
    for (size_t i = before; i < frames_.size(); ++i) {
        if (frames_[i].contains("code") && frames_[i].value("id", qint64(-1)) == id)
            return frames_[i];
    }
    return Json();
}

std::vector<Json> DevImPeer::pushes(const QString &event) const
{
    std::vector<Json> out;
    for (const Json &frame : frames_) {
        if (frame.contains("event") && frame.value("event", std::string()) == event.toStdString())
            out.push_back(frame["data"]);
    }
    return out;
}

} // namespace orvane::test
