#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// An input filter of an auth field: takes the text before and after an edit, gives the text
// the field keeps.
using AuthInputFilter = std::function<QString(const QString &oldText, const QString &newText)>;

// The e-mail field's filter: only A-Z, a-z, 0-9 and @ . _ + - survive, typed or pasted.
const AuthInputFilter &emailInputFormatter();
QString formatAuthEmailInput(const QString &oldText, const QString &newText);

inline const QString kAuthEmailEmptyText = QStringLiteral("请先填写邮箱。验证码和登录都用这个地址。");
inline const QString kAuthEmailBadText = QStringLiteral("邮箱格式不对。请检查是否漏了 @，改完再试。");

// The error text for a typed e-mail, none when it will do. Letter case does not matter; the
// callers send the trimmed text as typed.
std::optional<QString> validateAuthEmail(const QString &text);

} // namespace orvane
