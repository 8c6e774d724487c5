#pragma once

#include <QString>
#include <optional>

namespace orvane {

inline constexpr int kAuthPasswordMin = 8;
inline constexpr int kAuthPasswordMax = 128;

inline const QString kAuthPasswordEmptyText = QStringLiteral("请填写密码。至少 8 位。");
inline const QString kAuthPasswordShortText = QStringLiteral("密码至少 8 位。请再加长一点。");
inline const QString kAuthPasswordLongText = QStringLiteral("密码最长 128 位。请缩短后再试。");
inline const QString kNewPasswordShortText = QStringLiteral("密码至少 8 位");
inline const QString kNewPasswordLongText = QStringLiteral("密码最长 128 位");
inline const QString kNewPasswordClassesText = QStringLiteral("密码须同时包含字母、数字和特殊字符");

// The error text for a password, none when it will do. Lengths count UTF-16 code units and
// the text is taken as typed (never trimmed). A new password must also hold the three classes.
std::optional<QString> validateAuthPassword(const QString &text, bool forNewPassword = false);

// A letter, a digit and an ASCII punctuation character. Anything outside ASCII, the space and
// control characters count as none of them.
bool passwordHasRequiredClasses(const QString &text);

} // namespace orvane
