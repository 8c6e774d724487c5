/*
 * Maps a failed call to an event name, a reason and a numeric code. classifySecurityFailure()
 * picks the reason function by the kind of flow, and that function compares the server's code, the
 * status or fixed phrases in the message. Within each function the first match wins, so the order
 * of the tests is part of the result. A reason missing from securityWhitelist() would make
 * QueuedSecurityEvent::fromJson() refuse an event that carries it.
 */
#include "sensitive/security_classify.h"

#include "core/transport/core_exception.h"

#include <QStringList>
#include <limits>

namespace orvane {
namespace {

bool secContainsAny(const QString &text, std::initializer_list<const char16_t *> parts)
{
    for (const char16_t *part : parts) {
        if (text.contains(QStringView(part)))
            return true;
    }
    return false;
}

bool secServerCodeIs(const CoreException &error, const char *code)
{
    // The code may be absent or not a string, and get_ref needs a string, so both checks come
    // first.
    return error.code() && error.code()->is_string() && error.code()->get_ref<const std::string &>() == code;
}

std::optional<QString> secLoginReason(const CoreException &error, const QString &message)
{
    if (secServerCodeIs(error, "USER_BANNED") || message.contains(u"封禁"))
        return QStringLiteral("banned");
    if (message.contains(u"禁用"))
        return QStringLiteral("account_disabled");
    if (secContainsAny(message, {u"请先验证邮箱", u"还没验证"}))
        return QStringLiteral("not_verified");
    if (secServerCodeIs(error, "USER_LOCKED") || secContainsAny(message, {u"冻结", u"连续输错", u"异常登录"}))
        return QStringLiteral("frozen_temp");
    if (message.contains(u"邮箱或密码不正确"))
        return QStringLiteral("bad_password");
    return std::nullopt;
}

std::optional<QString> secResetReason(const QString &message)
{
    if (message.contains(u"重置未完成"))
        return QStringLiteral("kick_failed");
    if (message.contains(u"次数过多"))
        return QStringLiteral("code_too_many");
    // An invalid code is reported as expired too; the two are not told apart.
    if (secContainsAny(message, {u"过期", u"无效"}))
        return QStringLiteral("code_expired");
    if (message.contains(u"验证码不正确"))
        return QStringLiteral("bad_code");
    // Tested last, so a text that also speaks of the code is filed under the code.
    if (isLocalWeakPassword(message))
        return QStringLiteral("weak_password");
    return std::nullopt;
}

std::optional<QString> secSendCodeReason(const CoreException &error, const QString &message)
{
    if (message.contains(u"未注册"))
        return QStringLiteral("no_account");
    if (message.contains(u"今日"))
        return QStringLiteral("daily_limit");
    // The daily limit is tested before this, so a 429 whose text holds "今日" gives daily_limit, not
    // cool_down.
    if (error.status() == 429 || message.contains(u"稍后再试"))
        return QStringLiteral("cool_down");
    if (error.status() == 503 || secContainsAny(message, {u"邮件", u"未就绪"}))
        return QStringLiteral("mail_unavailable");
    return std::nullopt;
}

} // namespace

// The server names most of these refusals only in its text, so this is the one place that
// reads failure texts to decide: a changed wording loses an event, never misleads a flow.
std::optional<AuthFailureEvent> classifySecurityFailure(const QString &kind, const std::exception &error)
{
    const auto *core = dynamic_cast<const CoreException *>(&error);
    // Status 0 is turned away here, so the status can serve as the reason code further down.
    if (!core || core->status() == 0)
        return std::nullopt;
    const QString &message = core->message();
    std::optional<QString> reason;
    QString event;
    if (kind == QLatin1String("login")) {
        event = QStringLiteral("login_fail");
        reason = secLoginReason(*core, message);
    } else if (kind == QLatin1String("reset")) {
        event = QStringLiteral("reset_fail");
        reason = secResetReason(message);
    } else if (kind == QLatin1String("send_code")) {
        event = QStringLiteral("send_code_fail");
        reason = secSendCodeReason(*core, message);
    }
    // An unknown kind ends here as well, since it never sets a reason.
    if (!reason)
        return std::nullopt;
    // The HTTP status stands in unless the server sent an integer code: status 403 with
    // "USER_BANNED" gives 403, with 1021 it gives 1021. An unsigned code above the qint64 maximum
    // would turn negative when converted, so the status is kept for it.
    std::optional<qint64> reasonCode = core->status();
    if (const auto &code = core->code(); code && code->is_number_integer()
        && !(code->is_number_unsigned() && code->get<quint64>() > quint64(std::numeric_limits<qint64>::max())))
        reasonCode = code->get<qint64>();
    return AuthFailureEvent{event, *reason, reasonCode};
}

bool isLocalWeakPassword(const QString &message)
{
    // A prompt to fill in a field is not a verdict on the password, even if it also quotes a rule
    // such as "密码至少".
    if (message.contains(u"请填写"))
        return false;
    return secContainsAny(message, {u"密码至少", u"纯数字", u"特殊字符", u"密码最长", u"密码太长"});
}

} // namespace orvane
