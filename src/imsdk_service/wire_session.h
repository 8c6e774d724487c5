#pragma once

#include "imsdk_service/service_limits.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class ImServiceSide;

// Where files.uploadToken sends uploads: a path on the server that carries the connection.
inline constexpr char kWireUploadPath[] = "/files";

// One client's connection to the service, whatever carries its frames (a WebSocket, or the
// in-process link of tests): it reads request frames, answers each one in order, and writes
// the pushes of its signed-in session. Destroying it ends that session on the service.
class WireSession
{
public:
    struct Output
    {
        // A frame for the client. Called while a request is handled (the answer, pushes to
        // this client) and whenever the service pushes to the session. It may hand the
        // session a new frame at once (receive() queues it), but must not destroy it.
        std::function<void(QByteArray)> send;
        // The service ends the connection (a protocol violation); called at most once, after
        // the last send. The owner must not destroy the session inside this call.
        std::function<void(QString reason)> close;
    };

    WireSession(std::shared_ptr<ImServiceSide> service, Output output);
    ~WireSession();
    WireSession(const WireSession &) = delete;
    WireSession &operator=(const WireSession &) = delete;

    // Handles one text frame of the client. Never throws.
    void receive(const QByteArray &text);

    // The signed-in account and this connection's client id; empty while signed out.
    QString account() const;
    QString clientId() const;
    // Whether the client has said hello on this connection.
    bool greeted() const;
    bool closed() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
