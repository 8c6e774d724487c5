/*
 * Puts together the texts of the code step from plain values, without any state.
 */
#include "desktop/signin/flows/verify_code_labels.h"

namespace orvane {

QString verifyCodeTtlLabel(qint64 seconds)
{
    return QStringLiteral("剩余 ") + QString::number(seconds) + QStringLiteral(" s");
}

QString verifyCodeSentNotice(const QString &email)
{
    return QStringLiteral("验证码已发送至 ") + email;
}

QString verifyResendCoolingLabel(qint64 seconds)
{
    return QStringLiteral("重新发送（") + QString::number(seconds) + QStringLiteral("）");
}

QString formatActionId(qint64 id)
{
    if (id < 0)
        return QStringLiteral("000000");
    // Pads with zeros to six digits and never cuts: 42 gives "000042", 1234567 stays "1234567".
    return QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
}

} // namespace orvane
