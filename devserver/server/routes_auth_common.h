#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

class DevRouter;
struct DevContext;

// Shared by the sign-in, e-mail flow and QR route files.
void addAuthFlowRoutes(DevRouter &router, DevContext &context);
void addAuthQrRoutes(DevRouter &router, DevContext &context);

// The user texts of the account routes.
namespace AuthText {
inline const QString kBadCredentials = QStringLiteral("邮箱或密码不正确");
inline const QString kBadEmail = QStringLiteral("邮箱格式不正确");
inline const QString kEmailTaken = QStringLiteral("该邮箱已注册");
inline const QString kEmailUnknown = QStringLiteral("该邮箱未注册");
inline const QString kBadCode = QStringLiteral("验证码不正确");
inline const QString kCodeExpired = QStringLiteral("验证码已过期");
inline const QString kTooManyCodes = QStringLiteral("验证码错误次数过多");
inline const QString kNoCode = QStringLiteral("请先获取邮箱验证码");
inline const QString kNotVerified = QStringLiteral("请先验证邮箱");
inline const QString kFlowGone = QStringLiteral("操作已失效，请重新开始");
inline const QString kDeviceVerify = QStringLiteral("检测到异常登录，请输入发送到邮箱的验证码");
inline const QString kBanned = QStringLiteral("账号已被封禁");
inline const QString kLocked = QStringLiteral("连续输错密码次数过多，账号已暂时冻结，请 15 分钟后再试");
inline const QString kAdminLocked = QStringLiteral("账号已被管理员暂时冻结");
inline const QString kNotReleased = QStringLiteral("该操作尚未获管理员放行，请输入邮箱验证码");
inline const QString kQrGone = QStringLiteral("二维码已失效");
inline const QString kQrOtherAccount = QStringLiteral("二维码已被其他账号确认");
inline const QString kTooFrequent = QStringLiteral("请求过于频繁，请稍后再试");
} // namespace AuthText

// Lower-cased and trimmed when it is a plausible address (6 to 120 characters), else none.
std::optional<QString> authEmail(const QString &text);
// The failure text of a new password, none when it passes (8 to 128 characters with a
// letter, a digit and ASCII punctuation).
std::optional<QString> authPasswordProblem(const QString &password);
// "a***@example.com": what a reply may show of an address.
QString authMaskedEmail(const QString &email);

// E-mail codes: six digits, ten minutes, five wrong tries.
inline constexpr qint64 kAuthCodeSeconds = 600;
inline constexpr int kAuthCodeTries = 5;

} // namespace orvane
