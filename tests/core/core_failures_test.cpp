/*
 * Checks how failures are sorted and put into words: the text shown to the user, whether a failure
 * counts as a transport failure, and whether another try makes sense. The failures are built by
 * hand, so no connection is involved. CoreException carries a status or a cause, and wrapping()
 * turns lower-level exceptions into that form; the functions under test accept both wrapped and
 * bare ones.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PresentError, Table)
{
    const QString network = QStringLiteral("网络不可用，请检查网络后重试");
    // The technical socket text must not reach the user; the cause selects the general network
    // message instead.
    EXPECT_EQ(presentError(CoreException(CoreException::Cause::Transport,
                                         QStringLiteral("SocketException: Failed host lookup: 'x'"))),
              network);
    // A CoreException caused by a time-out keeps its own text, unlike the bare TimeoutException
    // below, which is shown as a network failure.
    EXPECT_EQ(presentError(CoreException(CoreException::Cause::Timeout, QStringLiteral("core 无响应"))),
              QStringLiteral("core 无响应"));
    EXPECT_EQ(presentError(CoreException(500, QStringLiteral("  服务器开小差了  "))), QStringLiteral("服务器开小差了"));
    // What follows "token" is masked: "bad token: abc123" loses its value and its colon becomes an
    // equals sign.
    EXPECT_EQ(presentError(CoreException(400, QStringLiteral("bad token: abc123"))),
              QStringLiteral("bad token=[已遮蔽]"));
    // An empty message stays empty; no general text is put in its place.
    EXPECT_EQ(presentError(CoreException(404, QString())), QString());
    EXPECT_EQ(presentError(TransportFailure(TransportFailure::Kind::Handshake, QStringLiteral("x"))), network);
    EXPECT_EQ(presentError(TimeoutException(QStringLiteral("3 s"))), network);
    EXPECT_EQ(presentError(StateError(QStringLiteral("群已解散"))), QStringLiteral("群已解散"));
    EXPECT_EQ(presentError(HostChannelException(QStringLiteral("E"), QStringLiteral(" 无权限 "))),
              QStringLiteral("无权限"));
    EXPECT_EQ(presentError(FormatException(QStringLiteral("Unexpected character"))),
              QStringLiteral("Unexpected character"));
    // Foreign exceptions that carry a type name in their text are stripped to the message: the
    // part after the status and comma here, the part after the colon in the next case.
    EXPECT_EQ(presentError(std::runtime_error("CoreException(500, 内部错误)")), QStringLiteral("内部错误"));
    EXPECT_EQ(presentError(std::runtime_error("ArgumentException(x): 参数不对")), QStringLiteral("参数不对"));
}

struct FailureKindCase
{
    const char *name;
    // An exception_ptr keeps the thrown type, so unrelated exception classes fit into one table.
    std::exception_ptr failure;
    bool transport;
    // Not the same as transport: every transport failure in the table is worth a retry, but so are
    // a missing answer, status 0 and status 503.
    bool worthRetry;
};

// Failures are told apart by kind and status; only a failure from outside the program's own
// kinds is judged by its text.
TEST(FailureKinds, DecideTransportAndRetry)
{
    using Cause = CoreException::Cause;
    // The first argument picks the constructor, either a Cause or a status number.
    const auto core = [](auto... args) { return std::make_exception_ptr(CoreException(args...)); };
    const FailureKindCase cases[] = {
        {"wrapped transport failure", core(Cause::Transport, QStringLiteral("SocketException: Connection refused")),
         true, true},
        {"no answer in time", core(Cause::Timeout, QStringLiteral("core 无响应")), false, true},
        {"local check", core(qint64(0), QStringLiteral("x")), false, true},
        {"service unavailable", core(qint64(503), QStringLiteral("x")), false, true},
        {"bad request", core(qint64(400), QStringLiteral("参数错误")), false, false},
        // The server's own words, whatever they say, are no transport failure and no time-out.
        {"server text naming a transport failure", core(qint64(500), QStringLiteral("Connection refused")), false,
         false},
        {"server text naming a time-out", core(qint64(500), QStringLiteral("请求超时")), false, false},
        {"empty body of a bad gateway", core(qint64(502), QStringLiteral("core 无响应")), false, false},
        {"socket failure",
         std::make_exception_ptr(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("x"))), true, true},
        {"time limit", std::make_exception_ptr(TimeoutException(QStringLiteral("3 s"))), true, true},
        {"state error", std::make_exception_ptr(StateError(QStringLiteral("x"))), false, false},
        {"outside text with errno", std::make_exception_ptr(std::runtime_error("OS Error: errno = 111")), true, true},
        {"outside text", std::make_exception_ptr(std::runtime_error("network is unreachable")), true, true},
        {"outside text without a fingerprint", std::make_exception_ptr(std::runtime_error("boom")), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(looksLikeTransportFailure(c.failure), c.transport) << c.name;
        EXPECT_EQ(coreFailureWorthRetry(c.failure), c.worthRetry) << c.name;
    }
}

TEST(FailureKinds, WrappingKeepsTheCauseAndTheText)
{
    const CoreException transport =
        CoreException::wrapping(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("Connection reset")));
    // Status 0 means that no HTTP status belongs to the failure.
    EXPECT_EQ(transport.status(), 0);
    EXPECT_EQ(transport.cause(), CoreException::Cause::Transport);
    EXPECT_EQ(transport.message(), QStringLiteral("SocketException: Connection reset"));
    // Wrapping a bare time limit gives Transport, not Timeout, which agrees with the "time limit"
    // case in the table above.
    EXPECT_EQ(CoreException::wrapping(TimeoutException(QStringLiteral("no data"))).cause(),
              CoreException::Cause::Transport);
    // A format failure gets no cause; its kind survives just as the prefix of the message.
    const CoreException format = CoreException::wrapping(FormatException(QStringLiteral("Unexpected character")));
    EXPECT_EQ(format.cause(), CoreException::Cause::None);
    EXPECT_EQ(format.message(), QStringLiteral("FormatException: Unexpected character"));
}

TEST(CoreException, TextForms)
{
    EXPECT_EQ(CoreException(401, QStringLiteral("m")).textForm(), QStringLiteral("CoreException(401, m)"));
    // The class supplies status 403 and the code itself; the caller passes the text and the action
    // id. Its text form still begins with the base class's name.
    const DeviceVerifyRequiredException verify(QStringLiteral("请验证设备"), std::nullopt, 42);
    EXPECT_EQ(verify.status(), 403);
    EXPECT_EQ(*verify.code(), Json("CODE_DEVICE_VERIFY_REQUIRED"));
    EXPECT_EQ(verify.actionId(), 42);
    EXPECT_EQ(verify.textForm(), QStringLiteral("CoreException(403, 请验证设备)"));
}

} // namespace
} // namespace orvane
