#pragma once

#include "core/base/json.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/wire_session.h"
#include "manual_time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace orvane::test {

// One connection to the service as a client sees it: the frames it was sent, parsed.
struct WirePeer
{
    struct Answer
    {
        int code = 0;
        Json data;
    };

    std::unique_ptr<WireSession> session;
    std::vector<Json> frames; // every frame sent to the client, in order
    int sends = 0;
    int closes = 0;
    QString closeReason;
    qint64 nextId = 1;
    // Runs after each frame arrives (inside Output.send), for clients that answer at once.
    std::function<void(const Json &frame)> onFrame;

    // Sends one request and answers its answer (code 0 when none came).
    Answer call(const QString &method, const Json &params = Json::object());
    void receive(const QByteArray &text) { session->receive(text); }
    // The data of every push of the event, in order.
    std::vector<Json> pushes(const QString &event) const;
    std::vector<Json> answers() const;
    bool closed() const { return closes > 0; }
};

// A service with the accounts "ov1", "ov2" and "ov3" (tokens "tok-1" …) on manual time, and
// connections that speak to it through WireSession.
class WireTest : public ::testing::Test
{
protected:
    WireTest();

    // A connection that has said nothing yet.
    WirePeer &connect();
    // A connection that said hello.
    WirePeer &greeted();
    // A connection signed in as the account.
    WirePeer &signedIn(const QString &account);
    // A team "t1" owned by ov1 with ov2 and ov3 as members (join by application).
    void makeTeam();

    static QString appKey() { return QStringLiteral("app-key-test"); }
    static Json loginParams(const QString &account, const QString &token);
    static Json textMessage(const QString &text);

    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    std::vector<std::unique_ptr<WirePeer>> peers;
};

QString p2pOf(const QString &owner, const QString &peer);
QString teamOf(const QString &owner, const QString &teamId);

} // namespace orvane::test
