#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace orvane {

class OvixButton;
class OvixTheme;

inline const QString kActionIdHelpText = QStringLiteral("收不到验证码？将行动编号发给管理员申请放行");

// The flow's action number with a copy button, so that a user who gets no e-mail can send the
// number to an administrator and have the flow released.
class ActionIdRow : public QWidget
{
public:
    ActionIdRow(const OvixTheme &theme, qint64 actionId, QWidget *parent = nullptr);

    qint64 actionId() const { return actionId_; }
    void setActionId(qint64 actionId);
    // "已复制" once copied, for the life of the row.
    const std::optional<QString> &copyLabel() const { return copyLabel_; }
    // Puts the number on the clipboard.
    void copy();

private:
    void render();

    qint64 actionId_;
    std::optional<QString> copyLabel_;
    QLabel *text_;
    OvixButton *copy_;
};

} // namespace orvane
