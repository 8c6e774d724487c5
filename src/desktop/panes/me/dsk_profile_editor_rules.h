#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace orvane {

enum class DskProfileField { nickname, signature };

// How the one-field dialog edits a profile field.
struct DskProfileFieldSpec {
    DskProfileField field;
    QString title;
    QString fieldKey;
    QString saveKey;
    int maxLength = 0; // UTF-16 code units
    int lines = 1;
    bool emptyAllowed = false;
    std::optional<QString> emptyError;
};

DskProfileFieldSpec dskProfileFieldSpec(DskProfileField field);

// A field's entry after the dialog's check: the trimmed text to save, or the error the dialog
// shows while it stays open.
struct DskProfileFieldError {
    QString text;
};
std::variant<QString, DskProfileFieldError> dskCheckProfileField(const DskProfileFieldSpec &spec, const QString &entry);

} // namespace orvane
