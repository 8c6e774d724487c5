/*
 * Checks a password in a fixed order, empty, too short, too long, then character classes, and
 * reports just the first failure.
 */
#include "signin/auth_password_rule.h"

namespace orvane {

bool passwordHasRequiredClasses(const QString &text)
{
    bool letter = false;
    bool digit = false;
    bool special = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Skipped, not refused: "密码Abc12!" still passes on its ASCII characters.
        if (u > 127)
            continue;
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            letter = true;
        else if (u >= u'0' && u <= u'9')
            digit = true;
        else if ((u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126))
            special = true;
    }
    return letter && digit && special;
}

std::optional<QString> validateAuthPassword(const QString &text, bool forNewPassword)
{
    if (text.isEmpty())
        return kAuthPasswordEmptyText;
    if (text.size() < kAuthPasswordMin)
        return forNewPassword ? kNewPasswordShortText : kAuthPasswordShortText;
    if (text.size() > kAuthPasswordMax)
        return forNewPassword ? kNewPasswordLongText : kAuthPasswordLongText;
    // Only a new password is held to the classes: "abcdefgh" will do at sign-in, yet as a new one
    // it fails here.
    if (forNewPassword && !passwordHasRequiredClasses(text))
        return kNewPasswordClassesText;
    return std::nullopt;
}

} // namespace orvane
