/*
 * Turns sign-up style input into checked values: an e-mail address comes back trimmed and
 * lower-cased or not at all, and a password gets the text of the first rule it breaks, or none.
 */
#include "devserver/server/routes_auth_common.h"

#include <QRegularExpression>

namespace orvane {

std::optional<QString> authEmail(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.[A-Za-z]{2,}$"));
    const QString email = text.trimmed().toLower();
    if (email.size() < 6 || email.size() > 120 || !shape.match(email).hasMatch())
        return std::nullopt;
    return email;
}

std::optional<QString> authPasswordProblem(const QString &password)
{
    if (password.size() < 8)
        return QStringLiteral("密码至少 8 位");
    if (password.size() > 128)
        return QStringLiteral("密码最长 128 位");
    // The three classes are ASCII. A space or a Chinese character sets no flag but is not refused
    // either.
    bool letter = false, digit = false, mark = false;
    for (const QChar c : password) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            letter = true;
        else if (u >= '0' && u <= '9')
            digit = true;
        else if ((u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126))
            mark = true;
    }
    if (!letter || !digit || !mark)
        return QStringLiteral("密码须同时包含字母、数字和特殊字符");
    return std::nullopt;
}

QString authMaskedEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return QStringLiteral("***");
    return email.left(1) + QStringLiteral("***") + email.mid(at);
}

} // namespace orvane
