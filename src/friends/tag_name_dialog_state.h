#pragma once

#include "core/records/contact_tag.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// Saves a tag name on the server and answers the tag as the server kept it. It must not be a
// coroutine lambda: its captures would dangle while the save runs.
using ContactTagSubmit = std::function<QCoro::Task<ContactTag>(QString name)>;

// The name entry shared by creating and renaming a tag: the typed text (at most 24
// characters), busy while the submit runs, and the last error.
class TagNameDialogState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 24;
    static inline const QString kBlankName = QStringLiteral("标签名不能为空");
    static inline const QString kSaveFailed = QStringLiteral("分组标签没有保存");

    TagNameDialogState(ContactTagSubmit submit, QString initial, QObject *parent = nullptr);

    const QString &text() const { return text_; }
    // Takes the typed text, cut to 24 characters (code points).
    void setText(const QString &text);
    // The counter under the field: "n/24".
    QString counter() const;
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }

    // Sends the trimmed name; the tag to close the dialog with, or none while it stays open (a
    // blank name, a failure, already busy).
    QCoro::Task<std::optional<ContactTag>> save();

Q_SIGNALS:
    void changed();

private:
    ContactTagSubmit submit_;
    QString text_;
    bool busy_ = false;
    std::optional<QString> error_;
};

// The text cut to at most `limit` code points.
QString cutToCodePoints(const QString &text, int limit);

} // namespace orvane
