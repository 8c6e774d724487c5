/*
 * Tests the rules that turn a failed sign-in, reset or code request into a security event. Each
 * table row gives a kind of request, an HTTP status, a message and an optional server code,
 * together with the event expected or none. The parameterised test builds a CoreException from the
 * row and compares the whole event. Two further tests cover errors that did not come from the
 * product server and the local check for weak passwords.
 */
#include "core/transport/core_exception.h"
#include "sensitive/security_classify.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct ClassifyCase
{
    const char *kind;
    qint64 status;
    const char *message;
    // Either a text or a whole number. A text can help to choose the reason, but only a whole
    // number replaces the status as the reason code.
    std::optional<Json> code;
    const char *event; // nullptr: no event
    const char *reason;
    std::optional<qint64> reasonCode;
};

// Readable case names in the test list.
void PrintTo(const ClassifyCase &c, std::ostream *os)
{
    *os << c.kind << " " << c.status << " " << c.message;
}

// Adds nothing to its base; it exists to give the table below a suite name and a parameter type.
class ClassifySecurityFailure : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifySecurityFailure, Decides)
{
    const ClassifyCase &c = GetParam();
    const CoreException error(c.status, QString::fromUtf8(c.message), c.code);
    const auto event = classifySecurityFailure(QString::fromUtf8(c.kind), error);
    // The streamed message reads through the optional, which works because gtest evaluates it only
    // on failure, when there is an event. The return keeps rows without an event away from the
    // checks below.
    if (!c.event) {
        EXPECT_FALSE(event.has_value()) << event->event.toStdString() << "/" << event->reason.toStdString();
        return;
    }
    ASSERT_TRUE(event.has_value());
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(*event, (AuthFailureEvent{QString::fromUtf8(c.event), QString::fromUtf8(c.reason), c.reasonCode}));
}

// A row needs a known kind, a real status and a matching text, code or status; with status 0 even
// a known text gives no event. For login 401, the code 40101 becomes the reason code, while
// "BAD_PASSWORD" leaves it at 401. Order matters within a kind as well: a 429 for send_code means
// cool_down unless the text speaks of the daily limit. Tests are numbered by position, so a row
// put in the middle shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifySecurityFailure,
    ::testing::Values(
        // sign-in: the status is the reason code unless the server sent an integer code
        ClassifyCase{"login", 401, "邮箱或密码不正确", std::nullopt, "login_fail", "bad_password", 401},
        ClassifyCase{"login", 401, "邮箱或密码不正确", Json("BAD_PASSWORD"), "login_fail", "bad_password", 401},
        ClassifyCase{"login", 401, "邮箱或密码不正确", Json(40101), "login_fail", "bad_password", 40101},
        ClassifyCase{"login", 403, "no text", Json("USER_BANNED"), "login_fail", "banned", 403},
        ClassifyCase{"login", 403, "账号已被封禁", std::nullopt, "login_fail", "banned", 403},
        ClassifyCase{"login", 403, "账号已禁用", std::nullopt, "login_fail", "account_disabled", 403},
        ClassifyCase{"login", 403, "请先验证邮箱", std::nullopt, "login_fail", "not_verified", 403},
        ClassifyCase{"login", 403, "你还没验证", std::nullopt, "login_fail", "not_verified", 403},
        ClassifyCase{"login", 423, "x", Json("USER_LOCKED"), "login_fail", "frozen_temp", 423},
        ClassifyCase{"login", 423, "连续输错密码", std::nullopt, "login_fail", "frozen_temp", 423},
        ClassifyCase{"login", 423, "检测到异常登录", std::nullopt, "login_fail", "frozen_temp", 423},
        // the first rule that holds decides: banned before disabled before bad password
        ClassifyCase{"login", 403, "封禁并禁用", std::nullopt, "login_fail", "banned", 403},
        ClassifyCase{"login", 401, "账号冻结，邮箱或密码不正确", std::nullopt, "login_fail", "frozen_temp", 401},
        ClassifyCase{"login", 0, "邮箱或密码不正确", std::nullopt, nullptr, nullptr, std::nullopt},
        ClassifyCase{"login", 500, "服务器错误", std::nullopt, nullptr, nullptr, std::nullopt},
        // reset
        ClassifyCase{"reset", 400, "重置未完成", std::nullopt, "reset_fail", "kick_failed", 400},
        ClassifyCase{"reset", 429, "验证码错误次数过多", std::nullopt, "reset_fail", "code_too_many", 429},
        ClassifyCase{"reset", 400, "验证码已过期", std::nullopt, "reset_fail", "code_expired", 400},
        ClassifyCase{"reset", 400, "验证码无效", Json(4002), "reset_fail", "code_expired", 4002},
        ClassifyCase{"reset", 400, "验证码不正确", std::nullopt, "reset_fail", "bad_code", 400},
        ClassifyCase{"reset", 400, "密码至少 8 位", std::nullopt, "reset_fail", "weak_password", 400},
        ClassifyCase{"reset", 400, "请填写新密码，密码至少 8 位", std::nullopt, nullptr, nullptr, std::nullopt},
        ClassifyCase{"reset", 0, "验证码不正确", std::nullopt, nullptr, nullptr, std::nullopt},
        // send code
        ClassifyCase{"send_code", 404, "该邮箱未注册", std::nullopt, "send_code_fail", "no_account", 404},
        ClassifyCase{"send_code", 429, "今日发送次数已用完", std::nullopt, "send_code_fail", "daily_limit", 429},
        ClassifyCase{"send_code", 429, "too many", std::nullopt, "send_code_fail", "cool_down", 429},
        ClassifyCase{"send_code", 400, "请稍后再试", std::nullopt, "send_code_fail", "cool_down", 400},
        ClassifyCase{"send_code", 503, "x", std::nullopt, "send_code_fail", "mail_unavailable", 503},
        ClassifyCase{"send_code", 500, "邮件服务未就绪", std::nullopt, "send_code_fail", "mail_unavailable", 500},
        ClassifyCase{"send_code", 500, "x", std::nullopt, nullptr, nullptr, std::nullopt},
        ClassifyCase{"other", 401, "邮箱或密码不正确", std::nullopt, nullptr, nullptr, std::nullopt}));

// Both errors carry the text that the table accepts for a login with status 401. Only the type or
// the cause of the error can therefore explain why no event comes back.
TEST(ClassifySecurityFailureKinds, OnlyProductServerFailuresCount)
{
    const StateError local(QStringLiteral("邮箱或密码不正确"));
    EXPECT_FALSE(classifySecurityFailure(QStringLiteral("login"), local).has_value());
    const CoreException transport(CoreException::Cause::Transport, QStringLiteral("邮箱或密码不正确"));
    EXPECT_FALSE(classifySecurityFailure(QStringLiteral("login"), transport).has_value());
}

// "请填写密码，密码至少 8 位" contains the same length rule as the first case, but the request to fill in a
// password outweighs it. An empty message is not weak either.
TEST(IsLocalWeakPassword, AskingToFillInIsNeverWeak)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {"密码至少 8 位", true},      {"不能是纯数字", true}, {"需要包含特殊字符", true},
        {"密码最长 64 位", true},     {"密码太长", true},     {"请填写密码，密码至少 8 位", false},
        {"请填写新密码", false},      {"验证码不正确", false}, {"", false},
    };
    for (const auto &[message, weak] : cases)
        EXPECT_EQ(isLocalWeakPassword(QString::fromUtf8(message)), weak) << message;
}

} // namespace
} // namespace orvane
