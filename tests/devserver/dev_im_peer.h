#pragma once

#include "core/base/json.h"
#include "core/records/auth_records.h"

#include <QString>
#include <memory>
#include <vector>

namespace orvane {
class DevServer;
class WireSession;
} // namespace orvane

namespace orvane::test {

// One IM connection to the server's IM service, signed in with the IM token the product API
// handed out: what a client sends goes through the same frames and checks.
class DevImPeer
{
public:
    DevImPeer(DevServer &server, const NimLoginCredential &credential);
    ~DevImPeer();

    // The answer frame of one request (null when none came).
    Json call(const QString &method, const Json &params);
    // The data of every push of the event, in order.
    std::vector<Json> pushes(const QString &event) const;

    bool loggedIn = false;

private:
    std::unique_ptr<WireSession> session_;
    std::vector<Json> frames_;
    qint64 nextId_ = 1;
};

} // namespace orvane::test
