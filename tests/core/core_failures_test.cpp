#include "core/core_exception.h"
#include "core/core_failures.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PresentError, Table)
{
    const QString network = QStringLiteral("网络不可用，请检查网络后重试");
    EXPECT_EQ(presentError(CoreException(0, QStringLiteral("SocketException: Failed host lookup: 'x'"))), network);
    EXPECT_EQ(presentError(CoreException(500, QStringLiteral("  服务器开小差了  "))), QStringLiteral("服务器开小差了"));
    EXPECT_EQ(presentError(CoreException(400, QStringLiteral("bad token: abc123"))),
              QStringLiteral("bad token=[已遮蔽]"));
    EXPECT_EQ(presentError(CoreException(404, QString())), QString());
    EXPECT_EQ(presentError(TransportFailure(TransportFailure::Kind::Handshake, QStringLiteral("x"))), network);
    EXPECT_EQ(presentError(TimeoutException(QStringLiteral("3 s"))), network);
    EXPECT_EQ(presentError(StateError(QStringLiteral("群已解散"))), QStringLiteral("群已解散"));
    EXPECT_EQ(presentError(HostChannelException(QStringLiteral("E"), QStringLiteral(" 无权限 "))),
              QStringLiteral("无权限"));
    EXPECT_EQ(presentError(FormatException(QStringLiteral("Unexpected character"))),
              QStringLiteral("Unexpected character"));
    EXPECT_EQ(presentError(std::runtime_error("CoreException(500, 内部错误)")), QStringLiteral("内部错误"));
    EXPECT_EQ(presentError(std::runtime_error("ArgumentException(x): 参数不对")), QStringLiteral("参数不对"));
}

TEST(LooksLikeTransportFailure, RecognisesTheFingerprintAnywhere)
{
    EXPECT_TRUE(looksLikeTransportFailure(CoreException(500, QStringLiteral("Connection refused"))));
    EXPECT_TRUE(looksLikeTransportFailure(std::runtime_error("OS Error: errno = 111")));
    EXPECT_TRUE(looksLikeTransportFailure(std::runtime_error("network is unreachable")));
    EXPECT_FALSE(looksLikeTransportFailure(CoreException(500, QStringLiteral("内部错误"))));
    EXPECT_FALSE(looksLikeTransportFailure(StateError(QStringLiteral("x"))));
}

TEST(CoreFailureWorthRetry, Table)
{
    EXPECT_TRUE(coreFailureWorthRetry(CoreException(503, QStringLiteral("x"))));
    EXPECT_TRUE(coreFailureWorthRetry(CoreException(500, QStringLiteral("请求超时"))));
    EXPECT_TRUE(coreFailureWorthRetry(CoreException(0, QStringLiteral("x"))));
    EXPECT_TRUE(coreFailureWorthRetry(CoreException(502, QStringLiteral("core 无响应"))));
    EXPECT_FALSE(coreFailureWorthRetry(CoreException(400, QStringLiteral("参数错误"))));
    // A transport message with a real status is the server's word, not a transport failure.
    EXPECT_FALSE(coreFailureWorthRetry(CoreException(500, QStringLiteral("Connection refused"))));
    EXPECT_TRUE(coreFailureWorthRetry(TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("x"))));
    EXPECT_FALSE(coreFailureWorthRetry(StateError(QStringLiteral("x"))));
}

TEST(ReadJsonInt, Table)
{
    EXPECT_EQ(readJsonInt(Json(3.9)), 3);
    EXPECT_EQ(readJsonInt(Json(-2.5)), -2);
    EXPECT_EQ(readJsonInt(Json("12")), 0);
    EXPECT_EQ(readJsonInt(Json()), 0);
    EXPECT_EQ(readJsonInt(Json(true)), 0);
    EXPECT_EQ(readJsonInt(Json::array({1})), 0);
    EXPECT_EQ(readJsonInt(Json(9007199254740993LL)), 9007199254740993LL);
}

TEST(CoreException, TextForms)
{
    EXPECT_EQ(CoreException(401, QStringLiteral("m")).textForm(), QStringLiteral("CoreException(401, m)"));
    const DeviceVerifyRequiredException verify(QStringLiteral("请验证设备"), std::nullopt, 42);
    EXPECT_EQ(verify.status(), 403);
    EXPECT_EQ(*verify.code(), Json("CODE_DEVICE_VERIFY_REQUIRED"));
    EXPECT_EQ(verify.actionId(), 42);
    EXPECT_EQ(verify.textForm(), QStringLiteral("CoreException(403, 请验证设备)"));
}

} // namespace
} // namespace orvane
