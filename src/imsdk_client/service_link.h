#pragma once

#include "imsdk/nim_result.h"
#include "imsdk_wire/wire_frame.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class ServiceConnection;

// How a running upload is watched and stopped.
struct LinkUpload
{
    std::function<void(int percent)> progress;
    bool cancelled = false;
    // Set by the link while the transfer runs: stops it at once.
    std::function<void()> abort;
};

// What carries one client's requests to the IM service and its pushes back: a WebSocket to
// a service process, or an in-process link in tests. Requests are the methods of
// PROTOCOL.md (src/imsdk_wire); the link itself says hello and keeps the connection.
class ServiceLink : public QObject
{
    Q_OBJECT
public:
    ~ServiceLink() override;

    // Where the pushes of the signed-in session go, on the UI thread, in the order the
    // service sent them, after the answers sent before them.
    void setPushSink(ServiceConnection *sink) { sink_ = sink; }

    // Sends one request and answers on a later turn. A link that cannot reach the service
    // answers 408 (nimcode::kNotConnected); one that is going away throws AbandonedError.
    virtual QCoro::Task<WireAnswer> call(QString method, Json params) = 0;
    // Stores the bytes in the service's file storage for the signed-in session and answers
    // their address.
    virtual QCoro::Task<NimResult<QString>> upload(QByteArray bytes, QString name, QString scene,
                                                   std::shared_ptr<LinkUpload> control) = 0;
    // The bytes of a file of the service's storage.
    virtual QCoro::Task<NimResult<QByteArray>> download(QString url) = 0;
    // Whether the address is on the service's own file host, the one that gets the session's
    // transfer token: false for any other host and while the service's address is not known.
    virtual bool ownsFileUrl(const QString &url) const = 0;
    // Closes the connection without a goodbye (the client goes away or stops).
    virtual void drop() = 0;

Q_SIGNALS:
    // The connection to the service was lost: its session there has ended. The client
    // signs in again when it wants to go on.
    void lost();

protected:
    ServiceConnection *sink() const { return sink_; }

private:
    ServiceConnection *sink_ = nullptr;
};

} // namespace orvane
