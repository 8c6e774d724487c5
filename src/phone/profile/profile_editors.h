#pragma once

#include "ui/theme/ovix_scaffold.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace orvane {

// The page one profile text is edited on: the title bar's "完成" closes it with the field's
// text; leaving by back gives nothing. One line edits in a line field, more in a text box; the
// counter shows the length against the limit.
class ProfileTextEditPage final : public OvixScaffold
{
public:
    ProfileTextEditPage(const OvixTheme &theme, const QString &title, const QString &initial, int maxLength,
                        const QString &fieldKey, const QString &hint, int maxLines, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // Closes the page with the text, as "完成" does.
    void done();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void countAndClip();

    int maxLength_;
    QLineEdit *line_ = nullptr;
    QPlainTextEdit *box_ = nullptr;
    QLabel *counter_;
};

// Pushes the text edit page over `from`: the returned text, none when it was left without one.
QCoro::Task<std::optional<QString>> profileEditText(QWidget *from, OvixTheme theme, QString title, QString initial,
                                                    int maxLength, QString fieldKey, QString hint, int maxLines);

// The area dialog ("所在地区"): the field's text on "完成", none on "取消", the close button or back.
QCoro::Task<std::optional<QString>> profileAskArea(QWidget *anchor, OvixTheme theme, QString initial);

// The birthday picker: a calendar from 1900-01-01 to `last`, opened at `start`; the picked date
// on "确定", none otherwise.
QCoro::Task<std::optional<QDate>> profileAskBirthday(QWidget *anchor, OvixTheme theme, QDate start, QDate last);

} // namespace orvane
