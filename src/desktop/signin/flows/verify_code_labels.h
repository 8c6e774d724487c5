#pragma once

#include <QString>

namespace orvane {

// "剩余 n s": what is left of the e-mail code's lifetime.
QString verifyCodeTtlLabel(qint64 seconds);
// "验证码已发送至 " and the address.
QString verifyCodeSentNotice(const QString &email);
// "重新发送（n）" while the resend cools down.
QString verifyResendCoolingLabel(qint64 seconds);
// The flow's action number as a user reads it out: at least six digits, "000000" for a
// negative number.
QString formatActionId(qint64 id);

} // namespace orvane
