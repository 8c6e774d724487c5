#pragma once

#include "core/base/json.h"

#include <QString>
#include <QWebSocket>
#include <vector>

namespace orvane::test {

// A bare IM connection to the development server, speaking the wire protocol by hand: it
// says hello, signs in with a token and records every push it is sent.
class ImProbe
{
public:
    explicit ImProbe(const QString &url);
    bool connected();
    // The answer code of one request (0 when none came within the bound).
    int call(const QString &method, const Json &params = Json::object());
    // hello, then login as the account with the token; the login's answer code.
    int signIn(const QString &accid, const QString &token);
    bool pushed(const QString &event) const;

private:
    QWebSocket socket_;
    qint64 nextId_ = 1;
    std::vector<Json> frames_;
};

} // namespace orvane::test
