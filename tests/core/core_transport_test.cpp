/*
 * Drives CoreTransport over real local connections and checks what it sends, how it judges a
 * reply, and how each way of breaking down is reported. FakeServer answers by route, RawServer
 * writes exact bytes for damaged replies, and FullBacklogServer keeps a connection from being
 * made. A call ends with Json or an exception, and the two helpers below turn the latter into a
 * value to inspect. Tests of time limits pass in a ManualTime and move it by hand, so that 30
 * seconds cost no waiting; it is declared before the transport that uses it.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/core_transport.h"
#include "core/transport/kick_hub.h"

#include "fake_server.h"
#include "manual_time.h"
#include "raw_server.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::ManualTime;
using test::RawServer;
using test::runTask;

using Cause = CoreException::Cause;

// The braces follow the order method, path, bearer, body, query, headers, so this request has
// neither a token nor a body.
JsonRequest get(const QString &path)
{
    return JsonRequest{QStringLiteral("GET"), path, std::nullopt, std::nullopt, {}, {}};
}

// Runs the call to its end and returns the CoreException it threw. If the call succeeds, the test
// is marked as failed and a status of -1 comes back, so the caller's checks still run. Exceptions
// of other types pass through.
CoreException failureOf(CoreTransport &transport, JsonRequest request)
{
    try {
        runTask(transport.jsonAny(std::move(request)));
    } catch (const CoreException &e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return CoreException(-1, {});
}

// The CoreException a call that has failed ended with.
CoreException coreFailureIn(const std::exception_ptr &error)
{
    // An exception_ptr can be looked into only by throwing it again. It must not be null, which is
    // why the callers assert error() first; other exception types are caught and reported as a
    // failed check.
    try {
        std::rethrow_exception(error);
    } catch (const CoreException &e) {
        return e;
    } catch (...) {
    }
    ADD_FAILURE() << "the call did not fail with a CoreException";
    return CoreException(-1, {});
}

struct EnvelopeCase
{
    const char *name;
    int status;
    QByteArray body;
    bool succeeds;
    const char *data;    // expected data (JSON text) on success
    const char *message; // expected message on failure
    // The HTTP status, not the code in the body: a 200 reply with code 1 fails with status 200.
    qint64 failStatus;
};

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(EnvelopeTest, FollowsTheEnvelopeRule)
{
    const EnvelopeCase &c = GetParam();
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/x"), FakeReply::json(c.status, c.body));
    CoreTransport transport(server.baseUrl());
    if (c.succeeds) {
        const Json data = runTask(transport.json(get(QStringLiteral("/api/v1/x"))));
        EXPECT_EQ(data.dump(), c.data);
    } else {
        // failureOf goes through jsonAny, the success branch through json, so the table covers
        // both entry points.
        const CoreException e = failureOf(transport, get(QStringLiteral("/api/v1/x")));
        EXPECT_EQ(e.status(), c.failStatus);
        EXPECT_EQ(e.message().toStdString(), c.message);
    }
}

// A reply succeeds when the HTTP status is a success and the code is absent, 0, "OK" or even 1.0;
// the integer 1 fails. Code 0 does not rescue a 400. An empty 404 body and a body that is no
// object each have a text of their own, while an empty "msg" is kept empty. json() gives an empty
// object for a list or for no content. The long id is 2^53 + 1, which a double would change to one
// ending in 992.
INSTANTIATE_TEST_SUITE_P(
    Table, EnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"ObjectData", 200, R"({"code":0,"data":{"b":1,"a":2}})", true, R"({"b":1,"a":2})", "", 0},
        EnvelopeCase{"TextCode", 200, R"({"code":"OK","data":{"a":1}})", true, R"({"a":1})", "", 0},
        EnvelopeCase{"FractionCode", 200, R"({"code":1.0,"data":{"a":1}})", true, R"({"a":1})", "", 0},
        EnvelopeCase{"IntegerCodeOne", 200, R"({"code":1,"msg":"不行"})", false, "", "不行", 200},
        EnvelopeCase{"EmptyBody404", 404, "", false, "", "core 无响应", 404},
        EnvelopeCase{"Array404", 404, "[1,2]", false, "", "core 调用失败", 404},
        EnvelopeCase{"EmptyMsg", 404, R"({"msg":""})", false, "", "", 404},
        EnvelopeCase{"NoContent", 204, "", true, "{}", "", 0},
        EnvelopeCase{"ListDataAsMap", 200, R"({"code":0,"data":[1]})", true, "{}", "", 0},
        EnvelopeCase{"Status400CodeZero", 400, R"({"code":0,"msg":"bad"})", false, "", "bad", 400},
        EnvelopeCase{"BigIntegerKept", 200, R"({"data":{"id":9007199254740993}})", true,
                     R"({"id":9007199254740993})", "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoreTransport, FailedReplyKeepsCodeAndDataObject)
{
    FakeServer server;
    // A refusal can carry details the caller needs, so the textual code and the data object must
    // survive into the exception.
    server.on(QStringLiteral("POST /api/v1/x"),
              FakeReply::json(422, R"({"code":"E_X","msg":"m","data":{"field":"name"}})"));
    CoreTransport transport(server.baseUrl());
    const CoreException e = failureOf(transport, {QStringLiteral("POST"), QStringLiteral("/api/v1/x"), {}, Json::object(), {}, {}});
    ASSERT_TRUE(e.code().has_value());
    EXPECT_EQ(*e.code(), Json("E_X"));
    ASSERT_TRUE(e.data().has_value());
    EXPECT_EQ(e.data()->dump(), R"({"field":"name"})");
    EXPECT_EQ(e.textForm(), QStringLiteral("CoreException(422, m)"));
}

TEST(CoreTransport, SessionReplacedRaisesExactlyOneKickThenFails)
{
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/me"),
              FakeReply::json(401, R"({"code":"SESSION_REPLACED","msg":"replaced"})"));
    CoreTransport transport(server.baseUrl());
    QList<KickNotice> notices;
    // KickHub is a shared instance and the lambda holds a reference to a local list, so the
    // connection must be cut before the list goes away.
    const auto connection = QObject::connect(&KickHub::instance(), &KickHub::noticed,
                                             [&notices](const KickNotice &n) { notices << n; });
    const CoreException e = failureOf(transport, get(QStringLiteral("/api/v1/me")));
    QObject::disconnect(connection);
    EXPECT_EQ(e.status(), 401);
    EXPECT_EQ(e.message(), QStringLiteral("replaced"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, AccessHoldKind::Kicked);
    // The notice carries the program's own text, while the exception keeps the server's
    // "replaced".
    EXPECT_EQ(notices[0].message, QStringLiteral("你已在其他设备登录，当前设备已被踢下线"));
}

// Long replies are decoded beside the UI thread: the envelope rule holds for them all the same,
// and one that does not decode fails the call as a short one does.
TEST(CoreTransport, ALongReplyFollowsTheSameRules)
{
    // The filler alone is as long as the threshold, so together with the JSON around it each body
    // is longer.
    const QByteArray filler(CoreTransport::kOffThreadParseBytes, 'x');
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/long"),
              FakeReply::json(200, R"({"code":0,"data":{"pad":")" + filler + R"(","n":7}})"));
    server.on(QStringLiteral("GET /api/v1/refused"),
              FakeReply::json(403, R"({"code":403,"msg":"不行","pad":")" + filler + R"("})"));
    // The JSON stops inside an open string, so it is decoding that fails.
    server.on(QStringLiteral("GET /api/v1/broken"), FakeReply::json(200, R"({"code":0,"data":{"pad":")" + filler));
    CoreTransport transport(server.baseUrl());
    const Json data = runTask(transport.jsonAny(get(QStringLiteral("/api/v1/long"))));
    // The default of 0 makes a missing "n" fail the check.
    EXPECT_EQ(data.value("n", 0), 7);
    EXPECT_EQ(data.value("pad", std::string()).size(), std::size_t(filler.size()));
    const CoreException refused = failureOf(transport, get(QStringLiteral("/api/v1/refused")));
    EXPECT_EQ(refused.status(), 403);
    EXPECT_EQ(refused.message(), QStringLiteral("不行"));
    const CoreException broken = failureOf(transport, get(QStringLiteral("/api/v1/broken")));
    EXPECT_EQ(broken.status(), 0) << "a body that does not decode is a format failure";
}

TEST(CoreTransport, SendsHeadersBodyAndQueryInOrder)
{
    FakeServer server;
    server.on(QStringLiteral("POST /api/v1/conversations/7/read"), FakeReply::ok());
    // The base ends in a slash and the path begins with one; the server must still see a single
    // slash between them.
    CoreTransport transport(server.baseUrl() + QStringLiteral("/"));
    JsonRequest request{QStringLiteral("POST"), QStringLiteral("/api/v1/conversations/7/read"), QStringLiteral("tok"),
                        Json::parse(R"({"z":1,"a":"二"})"),
                        {{QStringLiteral("q"), QStringLiteral("a b")}, {QStringLiteral("e"), QString()}},
                        {{QStringLiteral("X-QR-Poll-Token"), QStringLiteral("p")}}};
    runTask(transport.jsonAny(request));
    const auto &r = server.last();
    EXPECT_EQ(r.path, QStringLiteral("/api/v1/conversations/7/read"));
    // A blank in a value is sent as a plus sign, and a null value leaves the bare key without an
    // equals sign.
    EXPECT_EQ(r.rawQuery, QStringLiteral("q=a+b&e"));
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("authorization"), "Bearer tok");
    EXPECT_EQ(r.header("x-qr-poll-token"), "p");
    EXPECT_EQ(r.body, QByteArray(R"({"z":1,"a":"二"})"));
}

TEST(CoreTransport, GetWithoutBodySendsNoContentType)
{
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/x"), FakeReply::ok());
    CoreTransport transport(server.baseUrl());
    runTask(transport.jsonAny(get(QStringLiteral("/api/v1/x"))));
    EXPECT_TRUE(server.last().header("content-type").isEmpty());
    // Without a bearer the header is left out altogether.
    EXPECT_TRUE(server.last().header("authorization").isEmpty());
    EXPECT_TRUE(server.last().body.isEmpty());
}

TEST(CoreTransport, UnsupportedMethodAndBadBase)
{
    // No server is needed here: the method is refused before any connection, or the message would
    // speak of a transport failure.
    CoreTransport transport(QStringLiteral("http://127.0.0.1:1"));
    const CoreException e = failureOf(transport, {QStringLiteral("HEAD"), QStringLiteral("/x"), {}, {}, {}, {}});
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.message(), QStringLiteral("unsupported method HEAD"));

    // Creating the transport accepts the bad address; the first call fails, and with a bare
    // FormatException instead of a CoreException.
    CoreTransport broken(QStringLiteral("not a url"));
    EXPECT_THROW(runTask(broken.jsonAny(get(QStringLiteral("/x")))), FormatException);
}

TEST(CoreTransport, ReplyThatIsNotJsonFailsWithStatusZero)
{
    FakeServer server;
    server.on(QStringLiteral("GET /x"), FakeReply::json(502, "<html>bad gateway</html>"));
    CoreTransport transport(server.baseUrl());
    const CoreException e = failureOf(transport, get(QStringLiteral("/x")));
    // The 502 is lost on purpose of the check: a body that cannot be read as JSON reports status 0
    // whatever the HTTP status was.
    EXPECT_EQ(e.status(), 0);
    EXPECT_TRUE(e.message().contains(QStringLiteral("parse"))) << e.message().toStdString();
    EXPECT_EQ(e.cause(), Cause::None);
    EXPECT_FALSE(looksLikeTransportFailure(e));
}

TEST(CoreTransport, MalformedUtf8IsRefused)
{
    FakeServer server;
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The reply must fail
    // instead of having the byte replaced.
    server.on(QStringLiteral("GET /x"), FakeReply::json(200, QByteArray("{\"data\":\"\xC3\x28\"}")));
    CoreTransport transport(server.baseUrl());
    const CoreException e = failureOf(transport, get(QStringLiteral("/x")));
    EXPECT_EQ(e.status(), 0);
    EXPECT_TRUE(e.message().contains(QStringLiteral("UTF-8")));
}

TEST(CoreTransport, ServerThatNeverAnswersIsNoAnswerWorthRetrying)
{
    FakeServer server;
    server.on(QStringLiteral("GET /x"), FakeReply::never());
    ManualTime time;
    CoreTransport transport(server.baseUrl(), time);
    // Started launches the call without waiting for its end, so the clock can be moved while it is
    // under way.
    test::Started<Json> call(transport.jsonAny(get(QStringLiteral("/x"))));
    time.advance(std::chrono::seconds(10)); // spent connecting: Qt has not had a turn yet
    // Once the request is out, the reply head has a limit of its own.
    ASSERT_TRUE(test::spinUntil(
        [&] { return server.requests().size() == 1 && time.nextDueIn() == std::chrono::seconds(30); }));
    // Stops one millisecond short of the limit; the next step of two goes one past it, which pins
    // the limit to 30 seconds.
    time.advance(std::chrono::milliseconds(29'999));
    EXPECT_FALSE(call.done());
    time.advance(std::chrono::milliseconds(2));
    ASSERT_TRUE(call.waitDone());
    ASSERT_TRUE(call.error());
    const CoreException e = coreFailureIn(call.error());
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.cause(), Cause::Timeout);
    EXPECT_EQ(e.message(), QStringLiteral("core 无响应"));
    // No answer is worth another try, yet it is not a transport failure, so the user sees its own
    // text and not the network message.
    EXPECT_TRUE(coreFailureWorthRetry(e));
    EXPECT_FALSE(looksLikeTransportFailure(e));
    EXPECT_EQ(presentError(e), QStringLiteral("core 无响应"));
}

// The connection and the reply head have limits of their own: a connection that is never made
// is a transport failure, a request the server took but never answered is "no answer". A
// body-less GET counts as out as soon as Qt wrote it.
TEST(CoreTransportLimits, ConnectLimitAndHeadLimitAreToldApart)
{
    ManualTime time;
    RawServer quiet;
    quiet.stayQuiet();
    CoreTransport taken(quiet.baseUrl(), time);
    test::Started<Json> unanswered(taken.jsonAny(get(QStringLiteral("/x"))));
    // If both phases shared one limit, 20 seconds would be left after this; the wait below asks
    // for a full 30.
    time.advance(std::chrono::seconds(10)); // spent connecting: Qt has not had a turn yet
    ASSERT_TRUE(test::spinUntil(
        [&] { return quiet.requestCount() == 1 && time.nextDueIn() == std::chrono::seconds(30); }));
    time.advance(std::chrono::milliseconds(29'999));
    EXPECT_FALSE(unanswered.done());
    time.advance(std::chrono::milliseconds(2));
    ASSERT_TRUE(unanswered.waitDone());
    ASSERT_TRUE(unanswered.error());
    const CoreException noAnswer = coreFailureIn(unanswered.error());
    EXPECT_EQ(noAnswer.cause(), Cause::Timeout);
    EXPECT_EQ(noAnswer.message(), QStringLiteral("core 无响应"));

    // The connection attempt stays pending here, so the transport never gets to send its request.
    test::FullBacklogServer full;
    ASSERT_TRUE(full.ready());
    CoreTransport stuck(full.baseUrl(), time);
    test::Started<Json> connecting(stuck.jsonAny(get(QStringLiteral("/x"))));
    time.advance(std::chrono::seconds(10));
    // Nothing visible happens that could be waited for, so a fixed number of turns is given to the
    // event loop.
    for (int turn = 0; turn < 20; ++turn) // lets Qt start connecting
        QCoreApplication::processEvents();
    // The connection's limit runs from the start of the call: 30 less the 10 already spent. A full
    // 30 would mean that the limit had been restarted.
    EXPECT_EQ(time.nextDueIn(), std::chrono::seconds(20)); // still the connection's limit
    // 10 and 19.999 seconds make 29.999, just inside the limit; the next two milliseconds cross
    // it.
    time.advance(std::chrono::milliseconds(19'999));
    EXPECT_FALSE(connecting.done());
    time.advance(std::chrono::milliseconds(2));
    ASSERT_TRUE(connecting.waitDone());
    ASSERT_TRUE(connecting.error());
    const CoreException notConnected = coreFailureIn(connecting.error());
    EXPECT_EQ(notConnected.status(), 0);
    // The same length of silence as in the first half, but the cause is Transport, because no
    // connection was made.
    EXPECT_EQ(notConnected.cause(), Cause::Transport);
    EXPECT_EQ(presentError(notConnected), kNetworkUnavailableText);
}

TEST(CoreTransport, RefusedConnectionIsShownAsNetworkUnavailable)
{
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, so
        // the number then belongs to a port where connections are refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    CoreTransport transport(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    const CoreException e = failureOf(transport, get(QStringLiteral("/x")));
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.cause(), Cause::Transport) << e.message().toStdString();
    EXPECT_TRUE(looksLikeTransportFailure(e));
    EXPECT_TRUE(coreFailureWorthRetry(e));
    EXPECT_EQ(presentError(e), QStringLiteral("网络不可用，请检查网络后重试"));
}

TEST(CoreTransport, ClosedConnectionIsATransportFailure)
{
    FakeServer server;
    // The server takes the request and closes without a reply, so there is no status to report.
    server.on(QStringLiteral("GET /x"), FakeReply::close());
    CoreTransport transport(server.baseUrl());
    const CoreException e = failureOf(transport, get(QStringLiteral("/x")));
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.cause(), Cause::Transport) << e.message().toStdString();
}

TEST(CoreTransport, ResetFailsTheCallInFlightAndTheNextCallSucceeds)
{
    FakeServer server;
    server.on(QStringLiteral("GET /slow"), FakeReply::never());
    server.on(QStringLiteral("GET /fast"), FakeReply::ok(R"({"n":1})"));
    CoreTransport transport(server.baseUrl());
    test::Started<Json> slow(transport.jsonAny(get(QStringLiteral("/slow"))));
    // The request must have reached the server before the reset; otherwise the test would not show
    // what happens to a call in flight.
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));

    transport.reset();
    ASSERT_TRUE(slow.waitDone());
    ASSERT_TRUE(slow.error());
    EXPECT_EQ(coreFailureIn(slow.error()).cause(), Cause::Transport);
    EXPECT_EQ(presentError(slow.error()), QStringLiteral("网络不可用，请检查网络后重试"));

    // The same transport is used again: a reset ends the calls under way but leaves it usable.
    const Json data = runTask(transport.json(get(QStringLiteral("/fast"))));
    EXPECT_EQ(data.dump(), R"({"n":1})");
}

TEST(CoreTransport, ConnectionsAreReusedBetweenCalls)
{
    FakeServer server;
    server.on(QStringLiteral("GET /a"), FakeReply::ok());
    CoreTransport transport(server.baseUrl());
    runTask(transport.jsonAny(get(QStringLiteral("/a"))));
    runTask(transport.jsonAny(get(QStringLiteral("/a"))));
    EXPECT_EQ(server.count(QStringLiteral("GET /a")), 2);
}

struct CutShortCase
{
    const char *name;
    QByteArray reply; // written out in full, then the connection is closed
};

class CutShortReplyTest : public ::testing::TestWithParam<CutShortCase>
{
};

// A reply counts only when it arrived whole, whatever status Qt had read before it broke.
TEST_P(CutShortReplyTest, IsATransportFailure)
{
    // RawServer sends the bytes as they are, so a head can promise more than the body delivers.
    RawServer server;
    server.answer(GetParam().reply);
    CoreTransport transport(server.baseUrl());
    const CoreException e = failureOf(transport, get(QStringLiteral("/api/v1/conversations")));
    // Holds for the 404 case as well: its status had arrived, but an incomplete reply must not
    // pass for the server's answer.
    EXPECT_EQ(e.status(), 0);
    EXPECT_EQ(e.cause(), Cause::Transport) << e.message().toStdString();
    EXPECT_EQ(presentError(e), kNetworkUnavailableText);
}

// Three cases promise 300 bytes and deliver fewer or none. The last one delivers the 24 bytes it
// promises, but they cannot be unpacked, and that counts as a transport failure too.
INSTANTIATE_TEST_SUITE_P(
    Table, CutShortReplyTest,
    ::testing::Values(
        CutShortCase{"ShortBody200", RawServer::reply("HTTP/1.1 200 OK", {"Content-Type: application/json",
                                                                            "Content-Length: 300"},
                                                      R"({"code":0,"data":{"items":[)")},
        CutShortCase{"HeadOnly200", RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: 300"}, {})},
        CutShortCase{"ShortBody404", RawServer::reply("HTTP/1.1 404 Not Found", {"Content-Length: 300"},
                                                      R"({"msg":"gone)")},
        CutShortCase{"BodyThatDoesNotDecompress",
                     RawServer::reply("HTTP/1.1 200 OK", {"Content-Encoding: gzip", "Content-Length: 24"},
                                      "this is not gzip at all!")}),
    [](const auto &info) { return std::string(info.param.name); });

// Whether Qt notices such a close as an error depends on timing; the call must fail every time.
TEST(CoreTransport, BodyCutOffBeforeItsEndFailsEveryTime)
{
    // Complete, valid JSON, so in the cases that send all of it the missing end of the transfer is
    // the one sign that something was lost.
    const QByteArray json = R"({"code":0,"data":{"n":1}})";
    // Chunk sizes are written in hexadecimal: these 25 bytes are announced as "19".
    const QByteArray size = QByteArray::number(json.size(), 16);
    const QList<QByteArray> chunked = {"Content-Type: application/json", "Transfer-Encoding: chunked"};
    // The third case has the closing zero chunk but lacks the blank line that ends the body, so it
    // is still incomplete.
    const struct
    {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"chunked, no last chunk", RawServer::reply("HTTP/1.1 200 OK", chunked, size + "\r\n" + json + "\r\n")},
        {"chunked, cut inside a chunk", RawServer::reply("HTTP/1.1 200 OK", chunked, size + "\r\n" + json.left(9))},
        {"chunked, cut inside the last chunk",
         RawServer::reply("HTTP/1.1 200 OK", chunked, size + "\r\n" + json + "\r\n0\r\n")},
        {"length, short body",
         RawServer::reply("HTTP/1.1 200 OK", {"Content-Type: application/json", "Content-Length: 300"}, json)},
    };
    RawServer server;
    CoreTransport transport(server.baseUrl());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.reply);
        // Counts the runs that succeeded, so that a failure is reported once per case with its
        // frequency.
        int taken = 0;
        // A single run could pass by lucky timing, hence the repetition.
        for (int run = 0; run < 50; ++run) {
            try {
                runTask(transport.jsonAny(get(QStringLiteral("/x"))));
                ++taken;
            } catch (const CoreException &e) {
                EXPECT_EQ(e.cause(), Cause::Transport) << e.message().toStdString();
            }
        }
        EXPECT_EQ(taken, 0) << "runs that took a cut-off body for a reply";
    }
}

TEST(CoreTransport, WholeRepliesOnAClosingConnectionStayReplies)
{
    RawServer server;
    const QByteArray ok = R"({"code":0,"data":{"n":1}})";
    // The length is exact, so the close that follows the body must not be taken for a break.
    server.answer(RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(ok.size())}, ok));
    CoreTransport transport(server.baseUrl());
    EXPECT_EQ(runTask(transport.json(get(QStringLiteral("/x")))).dump(), R"({"n":1})");

    // A compressed body is shorter once unpacked than the length its head declared.
    const QByteArray gzipped = QByteArray::fromHex(
        "1f8b0800000000000203ab564ace4f4955b232d0514a492c4954b2aa56ca53b232aaad05006c02fda819000000");
    // The declared length is that of the packed bytes, so it must not be compared with the
    // unpacked size.
    server.answer(RawServer::reply("HTTP/1.1 200 OK",
                                   {"Content-Encoding: gzip", "Content-Length: " + QByteArray::number(gzipped.size())},
                                   gzipped));
    EXPECT_EQ(runTask(transport.json(get(QStringLiteral("/x")))).dump(), R"({"n":2})");

    // A chunked body in two chunks with its last chunk and an empty trailer.
    server.answer(RawServer::reply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"},
                                   "a\r\n{\"code\":0,\r\na\r\n\"data\":{}}\r\n0\r\n\r\n"));
    // Both chunks are "a", that is 10 bytes, long and the JSON is split between them; the parts
    // must be joined before decoding.
    EXPECT_EQ(runTask(transport.json(get(QStringLiteral("/x")))).dump(), "{}");

    const QByteArray refused = R"({"code":7,"msg":"不行"})";
    server.answer(RawServer::reply("HTTP/1.1 422 Unprocessable Entity",
                                   {"Content-Length: " + QByteArray::number(refused.size())}, refused));
    const CoreException e = failureOf(transport, get(QStringLiteral("/x")));
    // A complete refusal keeps its own status and message, and no transport cause is added because
    // the connection closed.
    EXPECT_EQ(e.status(), 422);
    EXPECT_EQ(e.message(), QStringLiteral("不行"));
    EXPECT_EQ(e.cause(), Cause::None);
}

// CR, LF or NUL in a header value would end the header, or the whole request, early.
TEST(CoreTransport, HeaderValuesThatCouldSplitTheRequestAreRefusedBeforeSending)
{
    FakeServer server;
    // A working reply is registered so that a request that got out would succeed, which failureOf
    // would then report.
    server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
    CoreTransport transport(server.baseUrl());
    const QString unsafe[] = {
        QStringLiteral("t\r\n\r\nGET /smuggled HTTP/1.1"),
        QStringLiteral("t\r\nX-Injected: yes"),
        QStringLiteral("t\nX-Injected: yes"),
        QStringLiteral("t\rx"),
        QStringLiteral("t") + QChar(0) + QStringLiteral("x"),
    };
    for (const QString &value : unsafe) {
        JsonRequest asBearer = get(QStringLiteral("/api/v1/conversations"));
        asBearer.bearer = value;
        JsonRequest asHeader = get(QStringLiteral("/api/v1/conversations"));
        asHeader.headers = {{QStringLiteral("X-QR-Poll-Token"), value}};
        // Each value is tried in both places where a caller's text enters the head: the bearer
        // token and an extra header.
        for (const JsonRequest *request : {&asBearer, &asHeader}) {
            const CoreException e = failureOf(transport, *request);
            EXPECT_EQ(e.status(), 0);
            // Refused on this side, so there is neither an HTTP status nor a transport cause.
            EXPECT_EQ(e.cause(), Cause::None);
        }
    }
    // Five values in two places make ten calls, and none of them may reach the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace orvane
