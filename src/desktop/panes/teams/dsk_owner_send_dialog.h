#pragma once

#include "desktop/panes/teams/dsk_owner_send_form.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace orvane {

class OvixButton;
class OvixTheme;

// The owner-send dialog's body (at most kWidth wide) over its form: the member picker, text or picture, the
// message field with its counter and the error line. Renders the form and forwards input.
class DskOwnerSendView final : public QWidget
{
public:
    static constexpr int kWidth = 360;
    static inline const QString kTitle = QStringLiteral("代成员发消息");
    static inline const QString kImageHint = QStringLiteral("发送时将选择图片并上传");

    DskOwnerSendView(const OvixTheme &theme, DskOwnerSendForm *form, QWidget *parent = nullptr);

    DskOwnerSendForm &form() { return *form_; }
    // The dialog's buttons, which the sheet places; the view keeps them in step with the form.
    void setButtons(OvixButton *cancel, OvixButton *submit);

private:
    void render();
    void textEdited();

    DskOwnerSendForm *form_;
    QComboBox *picker_;
    OvixButton *textMode_;
    OvixButton *imageMode_;
    QLabel *imageHint_;
    QPlainTextEdit *field_;
    QLabel *counter_;
    QLabel *error_;
    OvixButton *cancel_ = nullptr;
    OvixButton *submit_ = nullptr;
};

// The owner-send dialog over the anchor's window; answers the name of the member the message
// went out as, or none when it was left.
QCoro::Task<std::optional<QString>> showDskOwnerSend(QWidget *anchor, QString selfAccid, QList<DskPerson> members,
                                                     DskOwnerSendDeps deps);

} // namespace orvane
