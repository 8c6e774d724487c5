/*
 * Runs the client's sign-in calls against a fake HTTP server and checks both directions. Each test
 * sets a reply for a route, runs the call to its end with runTask(), then inspects the request the
 * server recorded and the value or exception that came back. Many replies carry missing or wrongly
 * typed fields, to fix which of them the client tolerates and which make a call fail.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "run_task.h"

#include <QFile>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

class AuthEndpoints : public ::testing::Test
{
protected:
    test::FakeServer server;
    // Members are initialised in the order they are declared, so server must stay above client,
    // which needs its address.
    IoCoreClient client{server.baseUrl()};

    Json lastBody() const { return Json::parse(server.last().body.toStdString()); }
};

TEST_F(AuthEndpoints, LoginSendsOnlyGivenKeysInOrderAndKeepsTheEmail)
{
    server.on(QStringLiteral("POST /api/v1/auth/login"), FakeReply::ok(R"({"accid":"u1","token":"t1","email":"x@y"})"));
    const SessionInfo session = runTask(client.login(kDesktopDeviceName, QStringLiteral("a@b.example"),
                                                     QStringLiteral("pw"), {}, {}, {}));
    // The reply says "x@y", but the session keeps the address the caller signed in with.
    EXPECT_EQ(session, (SessionInfo{QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("a@b.example")}));
    // The empty platform, code and device id leave no keys behind. The expected text is not in
    // alphabetical order, so the comparison also fixes the order of the keys.
    EXPECT_EQ(lastBody().dump(), R"({"email":"a@b.example","password":"pw","device_name":"Windows 电脑"})");

    runTask(client.login(kDesktopDeviceName, QStringLiteral("a@b.example"), QStringLiteral("pw"), QStringLiteral("windows"),
                         QStringLiteral("123456"), QStringLiteral("dev-1")));
    EXPECT_EQ(lastBody().dump(), R"({"email":"a@b.example","password":"pw","platform":"windows","device_name":"Windows 电脑","device_id":"dev-1","code":"123456"})");
}

TEST_F(AuthEndpoints, LoginWithoutTokenIsAParseFailureNotACoreFailure)
{
    server.on(QStringLiteral("POST /api/v1/auth/login"), FakeReply::ok(R"({"accid":"u1"})"));
    // The server reports success here, so the failure comes from reading the reply: a session
    // without a token is not accepted.
    EXPECT_THROW(runTask(client.login(kDesktopDeviceName, {}, {}, {}, {}, {})), JsonParseError);
}

TEST_F(AuthEndpoints, DeviceVerificationIsPromoted)
{
    // Promotion needs both the 403 status and the code; the same code with 401 stays a plain
    // CoreException. Without data the action id is empty, while one of the wrong type, "x", still
    // counts as present and reads as 0.
    const struct
    {
        int status;
        QByteArray body;
        bool promoted;
        std::optional<qint64> actionId;
    } cases[] = {
        {403, R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","msg":"验证","data":{"action_id":42,"masked_email":"a***"}})", true, 42},
        {403, R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","msg":"验证"})", true, std::nullopt},
        {403, R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","data":{"action_id":"x"}})", true, 0},
        {401, R"({"code":"CODE_DEVICE_VERIFY_REQUIRED","msg":"验证"})", false, std::nullopt},
    };
    for (const auto &c : cases) {
        server.on(QStringLiteral("POST /api/v1/auth/login"), FakeReply::json(c.status, c.body));
        try {
            runTask(client.login(kDesktopDeviceName, {}, {}, {}, {}, {}));
            ADD_FAILURE() << "login did not fail";
        } catch (const DeviceVerifyRequiredException &e) {
            EXPECT_TRUE(c.promoted) << c.body.toStdString();
            EXPECT_EQ(e.actionId(), c.actionId) << c.body.toStdString();
            EXPECT_EQ(e.status(), 403);
        } catch (const CoreException &e) {
            EXPECT_FALSE(c.promoted) << c.body.toStdString();
            EXPECT_EQ(e.status(), c.status);
        }
    }
}

TEST_F(AuthEndpoints, QrSessionChecksAndHeaders)
{
    server.on(QStringLiteral("POST /api/v1/auth/qr-session"), FakeReply::ok(R"({"qr_id":"q","qr_url":5})"));
    const QrSessionTicket ticket = runTask(client.createQrSession(QStringLiteral("  "), QString()));
    EXPECT_EQ(ticket.qrId, QStringLiteral("q"));
    // The reply has the number 5 for the address; a wrong type reads as empty here and does not
    // fail the call.
    EXPECT_TRUE(ticket.qrUrl.isEmpty());
    // Spaces and a null string both count as not given, so the request goes out with neither a
    // body nor a content type.
    EXPECT_TRUE(server.last().body.isEmpty());
    EXPECT_TRUE(server.last().header("content-type").isEmpty());

    // Ids of the wrong shape never reach the server.
    for (const QString &bad : {QStringLiteral("abcdefghijklmno"), QStringLiteral("abcdefgh/ijklmnopq"), QString()}) {
        // The first id has 15 letters, one fewer than the id accepted below; the second has a
        // slash, which would split the request path; the third is empty.
        try {
            runTask(client.pollQrSession(bad, QStringLiteral("p")));
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const CoreException &e) {
            EXPECT_EQ(e.status(), 400);
            EXPECT_EQ(e.message(), QStringLiteral("二维码已失效"));
        }
    }
    // The one request is the earlier createQrSession(); the three rejected polls added none.
    EXPECT_EQ(server.requests().size(), 1);

    const QString id = QStringLiteral("abcdefghijklmnop");
    server.on(QStringLiteral("GET /api/v1/auth/qr-session/") + id,
              FakeReply::ok(R"({"status":"approved","token":"t","accid":"u","email":"  ","token_claimed":false})"));
    // The spaces around the id are trimmed before it goes into the path; otherwise the request
    // would not match the route set above.
    const QrSessionPoll poll = runTask(client.pollQrSession(QStringLiteral("  ") + id + QStringLiteral(" "), QStringLiteral("pt")));
    EXPECT_EQ(server.last().header("x-qr-poll-token"), "pt");
    EXPECT_TRUE(poll.isApproved());
    // An address made up of spaces counts as no address, so the optional stays empty rather than
    // holding blanks.
    EXPECT_FALSE(poll.session().email.has_value());

    // A line break would end this header and begin another one. The client drops the whole token
    // instead of sending the part before the break, so neither header arrives.
    runTask(client.pollQrSession(id, QStringLiteral("p\nX-Evil: 1")));
    EXPECT_TRUE(server.last().header("x-qr-poll-token").isEmpty());
    EXPECT_TRUE(server.last().header("x-evil").isEmpty());
}

TEST(QrSessionPoll, IsApproved)
{
    const auto poll = [](const char *json) { return QrSessionPoll::fromJson(Json::parse(json)); };
    // A missing token_claimed counts as not claimed. The cases below each spoil one condition: a
    // claimed token, a status in another letter case, a blank accid, and a token that is not a
    // string.
    EXPECT_TRUE(poll(R"({"status":"approved","token":"t","accid":"a"})").isApproved());
    EXPECT_FALSE(poll(R"({"status":"approved","token":"t","accid":"a","token_claimed":true})").isApproved());
    EXPECT_FALSE(poll(R"({"status":"Approved","token":"t","accid":"a"})").isApproved());
    EXPECT_FALSE(poll(R"({"status":"approved","token":"t","accid":"  "})").isApproved());
    EXPECT_FALSE(poll(R"({"status":"approved","token":7,"accid":"a"})").isApproved());
}

TEST_F(AuthEndpoints, TokenRefreshNimTokenAndFlows)
{
    server.on(QStringLiteral("POST /api/v1/auth/refresh"), FakeReply::ok("{}"));
    // An empty object is a valid reply to a refresh; the missing value reads as 0.
    EXPECT_EQ(runTask(client.refresh(QStringLiteral("tok"))), 0);
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok");

    server.on(QStringLiteral("GET /api/v1/auth/nim-token"), FakeReply::ok(R"({"accid":"u","token":null})"));
    const NimLoginCredential credential = runTask(client.fetchNimToken(QStringLiteral("tok"), true));
    // The flag true becomes refresh=1 in the query; with false, further down, the query is left
    // out.
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("refresh=1"));
    EXPECT_EQ(credential.accid, QStringLiteral("u"));
    // A null token is tolerated and reads as empty, whereas the number 5 in the next reply makes
    // the call throw.
    EXPECT_TRUE(credential.token.isEmpty());
    server.on(QStringLiteral("GET /api/v1/auth/nim-token"), FakeReply::ok(R"({"accid":"u","token":5})"));
    EXPECT_THROW(runTask(client.fetchNimToken(QStringLiteral("tok"), false)), JsonParseError);
    EXPECT_TRUE(server.last().rawQuery.isEmpty());

    server.on(QStringLiteral("POST /api/v1/auth/register/verify"), FakeReply::ok());
    runTask(client.registerVerify(7, QStringLiteral("123")));
    EXPECT_EQ(lastBody().dump(), R"({"action_id":7,"code":"123"})");

    server.on(QStringLiteral("GET /api/v1/auth/reset/session"), FakeReply::ok(R"({"state":"ready","released":"yes"})"));
    const AuthFlowSession flow = runTask(client.resetSession(9));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("action_id=9"));
    EXPECT_TRUE(flow.ready());
    // The string "yes" is not taken for a boolean, so released stays false while the state is
    // still read.
    EXPECT_FALSE(flow.released);

    server.on(QStringLiteral("POST /api/v1/auth/register/complete"), FakeReply::ok(R"({"accid":"u","token":3})"));
    const SessionInfo registered = runTask(client.registerComplete(7, QStringLiteral("pw")));
    // Registration reads a token of the wrong type as empty, where fetchNimToken() throws for a
    // number. No address is passed in or returned, so the session has none.
    EXPECT_TRUE(registered.token.isEmpty());
    EXPECT_FALSE(registered.email.has_value());
}

} // namespace
} // namespace orvane
