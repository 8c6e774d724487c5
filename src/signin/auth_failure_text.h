#pragma once

#include <QString>
#include <exception>

namespace orvane {

inline const QString kAuthNoServerText = QStringLiteral("连不上服务器。请检查网络后再试。");
inline const QString kAuthMailFailedText = QStringLiteral("邮件发送失败，请稍后再试。");
inline const QString kAuthNotDoneText = QStringLiteral("操作没有完成。请再试一次。");
inline const QString kRegisterNotDoneText = QStringLiteral("注册没有完成。请再试一次。");
inline const QString kRegisterTakenText = QStringLiteral("该账号已被占用，请更换手机号或邮箱后再注册。");

// The user text for a failed sign-in, registration, reset or QR call. No reply at all (a
// transport failure or a time limit) is decided by the failure's kind; past that, the
// server's message is the only thing there is to go on, so this function reads its text.
QString explainAuthFailure(const std::exception &failure);
QString explainAuthFailure(const std::exception_ptr &failure);

// The same for completing a registration, which can also fail on an account the IM side
// already holds.
QString explainRegisterFinish(const std::exception &failure);
QString explainRegisterFinish(const std::exception_ptr &failure);

} // namespace orvane
