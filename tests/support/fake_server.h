#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QTcpServer;

namespace orvane::test {

// One scripted answer of the fake server.
struct FakeReply
{
    enum class Mode { Answer, NeverAnswer, CloseConnection };

    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};
    Mode mode = Mode::Answer;
    // When 0 or more: the head (with the whole body's length) and only this many body bytes go
    // out; the rest waits for releaseBodies(), so a body can stall or end early mid-way.
    qsizetype holdBodyAfter = -1;

    static FakeReply json(int status, const QByteArray &body);
    // {"code":0,"data":<data>}
    static FakeReply ok(const QByteArray &data = "null");
    static FakeReply never();
    static FakeReply close();
};

// What the client sent.
struct RecordedRequest
{
    QByteArray method;
    QString path;     // decoded path
    QString rawPath;  // the path exactly as sent (percent-encoded)
    QString rawQuery; // the query exactly as sent
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

// A loopback stand-in for the product server: every route answers as the test scripts it
// and every request is recorded.
class FakeServer
{
public:
    FakeServer();
    ~FakeServer();

    quint16 port() const { return port_; }
    QString baseUrl() const; // http://127.0.0.1:<port>

    // The reply for "METHOD /path" (or any method with "* /path"); the path is matched as sent
    // (percent-encoded) first, then decoded. A list is served in turn
    // and its last entry repeats. Unscripted routes answer 404 with an empty body.
    void on(const QString &route, FakeReply reply);
    void on(const QString &route, QList<FakeReply> replies);
    // A reply computed from the request.
    void on(const QString &route, std::function<FakeReply(const RecordedRequest &)> handler);

    const QList<RecordedRequest> &requests() const { return requests_; }
    int count(const QString &route) const;
    const RecordedRequest &last() const { return requests_.last(); }

    // Drops every open connection from the server side.
    void closeConnections();
    // Answers every request held by a never-answering reply so far with this reply, so that a
    // test decides when a late answer lands.
    void answerHeld(const FakeReply &reply);
    // Sends the rest of every body held back by holdBodyAfter so far.
    void releaseBodies();

private:
    void handle(const QHttpServerRequest &request, std::shared_ptr<void> responder);

    std::unique_ptr<QHttpServer> server_;
    QTcpServer *tcp_ = nullptr;
    quint16 port_ = 0;
    QHash<QString, std::function<FakeReply(const RecordedRequest &)>> routes_;
    QList<RecordedRequest> requests_;
    QList<std::shared_ptr<void>> heldResponders_;
    QList<std::shared_ptr<void>> waiting_; // the never-answered ones, for answerHeld
    QList<std::pair<std::shared_ptr<void>, QByteArray>> heldBodies_; // the rest of each held body
};

} // namespace orvane::test
