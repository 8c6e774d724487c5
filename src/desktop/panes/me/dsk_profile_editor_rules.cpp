/*
 * Gives the one-field dialog its wording and limits, and judges what was typed by those limits. A
 * spec from dskProfileFieldSpec is what dskCheckProfileField works with: it trims first, then
 * tests for emptiness and length, and answers with the text to save or an error.
 */
#include "desktop/panes/me/dsk_profile_editor_rules.h"

namespace orvane {

DskProfileFieldSpec dskProfileFieldSpec(DskProfileField field)
{
    if (field == DskProfileField::nickname)
        return {field,
                QStringLiteral("昵称"),
                QStringLiteral("dsk-settings-nickname-field"),
                QStringLiteral("dsk-settings-nickname-save"),
                64,
                1,
                false,
                QStringLiteral("请填写昵称")};
    return {field,
            QStringLiteral("签名"),
            QStringLiteral("dsk-settings-signature-field"),
            QStringLiteral("dsk-settings-signature-save"),
            255,
            4,
            true,
            std::nullopt};
}

std::variant<QString, DskProfileFieldError> dskCheckProfileField(const DskProfileFieldSpec &spec, const QString &entry)
{
    const QString text = entry.trimmed();
    if (text.isEmpty() && !spec.emptyAllowed)
        return DskProfileFieldError{spec.emptyError.value_or(QStringLiteral("不能为空"))};
    // Counted after trimming and in UTF-16 code units, so one emoji outside the BMP uses two of
    // the 64.
    if (text.size() > spec.maxLength)
        return DskProfileFieldError{QStringLiteral("不能超过 %1 字").arg(spec.maxLength)};
    return text;
}

} // namespace orvane
