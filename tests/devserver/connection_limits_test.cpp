// The product API's port under clients that hold connections without finishing a request,
// and under requests whose body framing two readers could read differently.
#include "dev_fixture.h"
#include "raw_connection.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <QDir>
#include <QEvent>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvane::test {

namespace {

using namespace std::chrono_literals;

constexpr auto kTestRequestLimit = 10s;

class ConnectionLimitsTest : public DevServerTest
{
protected:
    void restart(int maxPerPeer)
    {
        client.reset();
        server.reset();
        DevServer::Options options;
        options.connections.requestLimit = kTestRequestLimit;
        options.connections.maxPerPeer = maxPerPeer;
        server = std::make_unique<DevServer>(options, time, time);
        QObject::connect(server.get(), &DevServer::logged, server.get(), [this](const QString &line) { log.append(line); });
        ASSERT_TRUE(server->start());
    }

    std::unique_ptr<QTcpSocket> idleSocket()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server->apiPort());
        return socket;
    }

    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(server->apiPort()) + "\r\n"; }
};

// Both ends of every socket live in this process.
void allowDescriptors(rlim_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(ConnectionLimitsTest, IdleConnectionsAndSlowHeadsAreClosedAfterTheLimitAndOthersAreServed)
{
    allowDescriptors(4096);
    restart(1000);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // In steps, so that no connection waits on a full listen queue.
    for (int step = 0; step < 10; ++step) {
        for (int i = 0; i < 50; ++i)
            idle.push_back(idleSocket());
        ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == int(idle.size()); }))
            << server->apiConnections();
    }
    // A head that never ends.
    idle.back()->write("GET /api/v1/conversations HTTP/1.1\r\n");
    idle.back()->flush();

    time.advance(kTestRequestLimit - 1ms);
    EXPECT_EQ(server->apiConnections(), 500);
    time.advance(1ms);
    EXPECT_EQ(server->apiConnections(), 0);
    EXPECT_TRUE(spinUntil([&] {
        return std::all_of(idle.begin(), idle.end(),
                           [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/no-such-route")).status, 404);
}

TEST_F(ConnectionLimitsTest, AnsweredRequestGivesTheNextOneTheWholeLimit)
{
    restart(8);
    RawConnection kept(server->apiPort());
    kept.send("GET /api/v1/a HTTP/1.1\r\n" + host() + "\r\n");
    ASSERT_TRUE(kept.replyArrived());
    time.advance(kTestRequestLimit - 1ms);
    kept.send("GET /api/v1/b HTTP/1.1\r\n" + host() + "\r\n");
    ASSERT_TRUE(spinUntil([&] { return rawReplyCount(kept.received()) == 2; }));
    time.advance(kTestRequestLimit - 1ms);
    EXPECT_EQ(server->apiConnections(), 1);
    time.advance(1ms);
    EXPECT_TRUE(kept.closedByServer());
}

TEST_F(ConnectionLimitsTest, ConnectionsOverThePeerCapAreClosedAtOnce)
{
    restart(3);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(idleSocket());
    ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == 3; }));
    auto over = idleSocket();
    EXPECT_TRUE(spinUntil([&] { return over->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server->apiConnections(), 3);

    held.front()->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == 2; }));
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/no-such-route")).status, 404);
}

// Lowers this process's descriptor limit so that exactly `spare` more can be opened, and puts
// it back when it goes.
class DescriptorSqueeze
{
public:
    explicit DescriptorSqueeze(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // New descriptors take the lowest free number: fill the holes first.
        const QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System);
        int highest = 0;
        for (const QString &name : open)
            highest = std::max(highest, name.toInt());
        for (int fd = 0; fd <= highest; ++fd) { // the listing's own descriptor is free again
            if (fcntl(fd, F_GETFD) == -1)
                fillers_.push_back(::open("/dev/null", O_RDONLY));
        }
        rlimit squeezed = saved_;
        squeezed.rlim_cur = rlim_t(highest + 1 + spare);
        setrlimit(RLIMIT_NOFILE, &squeezed);
    }
    ~DescriptorSqueeze()
    {
        setrlimit(RLIMIT_NOFILE, &saved_);
        for (int fd : fillers_)
            ::close(fd);
    }

private:
    rlimit saved_{};
    std::vector<int> fillers_;
};

// Counts the socket activity the event loop delivers.
class SocketActivityCount final : public QObject
{
public:
    SocketActivityCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~SocketActivityCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Out of descriptors the listening socket waits instead of trying to accept in a loop; it
// accepts again when a connection closes, and a retry on the pause timer that fails again
// waits again.
TEST_F(ConnectionLimitsTest, AcceptingWaitsWhileDescriptorsRunOut)
{
    restart(8);
    std::unique_ptr<QTcpSocket> first;
    std::unique_ptr<QTcpSocket> waiting;
    // Counting starts before the squeeze, and one connection comes and goes: a sanitizer's
    // first check of a type needs descriptors of its own.
    SocketActivityCount activity;
    first = idleSocket();
    ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == 1; }));
    time.advance(kTestRequestLimit);
    ASSERT_TRUE(spinUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    first = idleSocket();
    ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == 1; }));
    {
        DescriptorSqueeze squeeze(1);
        waiting = idleSocket(); // connects in the kernel; the server has no descriptor for it
        ASSERT_TRUE(spinUntil([&] { return waiting->state() == QAbstractSocket::ConnectedState; }));
        for (int round = 0; round < 2; ++round) {
            activity.count = 0;
            for (int turn = 0; turn < 50; ++turn)
                QCoreApplication::processEvents();
            EXPECT_LT(activity.count, 5) << "round " << round;
            EXPECT_EQ(server->apiConnections(), 1);
            time.advance(ConnectionLimits{}.acceptPause); // tries again, fails again, waits again
        }
        first.reset(); // its end on the server closes and frees a descriptor
    }
    // The waiting connection is accepted and served.
    QByteArray answer;
    QObject::connect(waiting.get(), &QTcpSocket::readyRead, waiting.get(), [&] { answer += waiting->readAll(); });
    waiting->write("GET /api/v1/no-such-route HTTP/1.1\r\n" + host() + "\r\n");
    EXPECT_TRUE(spinUntil([&] { return answer.startsWith("HTTP/1.1 404"); })) << answer.toStdString();
    EXPECT_EQ(server->apiConnections(), 1);
}

struct FramingCase
{
    const char *name;
    QByteArray head; // after the request line and Host
    QByteArray rest;
};

class FramingTest : public ConnectionLimitsTest, public ::testing::WithParamInterface<FramingCase>
{
};

// Bytes that one reader takes for the body and another for a request of its own are refused,
// and nothing behind them runs.
TEST_P(FramingTest, AmbiguousBodyIsRefusedAndTheConnectionClosed)
{
    restart(8);
    RawConnection connection(server->apiPort());
    connection.send("POST /api/v1/friends HTTP/1.1\r\n" + host() + "Content-Type: application/json\r\n"
                    + GetParam().head + "\r\n" + GetParam().rest);
    ASSERT_TRUE(connection.closedByServer());
    const QByteArray &bytes = connection.received();
    EXPECT_TRUE(bytes.startsWith("HTTP/1.1 400")) << bytes.toStdString();
    EXPECT_EQ(rawReplyCount(bytes), 1) << bytes.toStdString();
    for (const QString &line : std::as_const(log))
        EXPECT_FALSE(line.contains(QLatin1String("smuggled"))) << line.toStdString();
}

const QByteArray kSmuggled = "GET /api/v1/smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FramingTest,
    ::testing::Values(FramingCase{"TwoDifferentLengths", "Content-Length: 2\r\nContent-Length: 5\r\n", "{}abc"},
                      FramingCase{"LengthList", "Content-Length: 2, 5\r\n", "{}abc"},
                      FramingCase{"LengthWithChunked", "Content-Length: 60\r\nTransfer-Encoding: chunked\r\n",
                                  "2\r\n{}\r\n0\r\n\r\n" + kSmuggled},
                      FramingCase{"ChunkedWithLength", "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n",
                                  "2\r\n{}\r\n0\r\n\r\n" + kSmuggled},
                      FramingCase{"CodingThatIsNotChunkedLast", "Transfer-Encoding: chunked, gzip\r\n",
                                  "2\r\n{}\r\n0\r\n\r\n" + kSmuggled}),
    [](const auto &info) { return std::string(info.param.name); });

// A head that declares a body no server would take is answered at once, on both ports, and
// its connection closed: the request limit would otherwise close it silently, long after.
TEST_F(ConnectionLimitsTest, AHugeDeclaredBodyIsRefusedAsSoonAsTheHeadIsIn)
{
    restart(8);
    for (const quint16 port : {server->apiPort(), server->imPort()}) {
        SCOPED_TRACE(port);
        RawConnection huge(port);
        huge.send("POST /api/v1/feedback HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                  + "\r\nContent-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n{\"a\":");
        // The manual clock stands still: only an answer to the head can come.
        ASSERT_TRUE(huge.replyArrived());
        EXPECT_TRUE(huge.received().startsWith("HTTP/1.1 413 ")) << huge.received().left(64).toStdString();
        EXPECT_TRUE(huge.closedByServer());
    }
    // A head in pieces is read whole.
    RawConnection pieces(server->apiPort());
    pieces.send("POST /api/v1/feedback HTTP/1.1\r\n" + host());
    ASSERT_TRUE(spinUntil([&] { return server->apiConnections() == 1; }));
    pieces.send("Content-Length: 99999999999999999999\r\n\r\n");
    ASSERT_TRUE(pieces.replyArrived());
    EXPECT_TRUE(pieces.received().startsWith("HTTP/1.1 413 "));
    // A declared body within the cap is read and answered as ever.
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/no-such-route")).status, 404);
}

TEST_F(ConnectionLimitsTest, SoundFramingIsStillServed)
{
    restart(8);
    const QList<QByteArray> heads = {
        "Content-Length: 2\r\n",
        "Content-Length: 2\r\nContent-Length: 2\r\n", // the same length twice frames one body
        "Transfer-Encoding: chunked\r\n",
    };
    for (const QByteArray &head : heads) {
        SCOPED_TRACE(head.toStdString());
        RawConnection connection(server->apiPort());
        const QByteArray body = head.contains("chunked") ? QByteArray("2\r\n{}\r\n0\r\n\r\n") : QByteArray("{}");
        connection.send("POST /api/v1/no-such-route HTTP/1.1\r\n" + host() + "Content-Type: application/json\r\n"
                        + head + "\r\n" + body);
        ASSERT_TRUE(connection.replyArrived());
        EXPECT_TRUE(connection.received().startsWith("HTTP/1.1 404")) << connection.received().toStdString();
    }
}

} // namespace

} // namespace orvane::test
