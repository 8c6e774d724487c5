#pragma once

#include "core/records/auth_records.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class QLabel;

namespace orvane {

class CoreClient;
class OvixButton;
class OvixTheme;
class WebLoginConfirmController;

inline const QString kWebLoginApprovedText = QStringLiteral("已授权 Web 端登录");

// Asks the signed-in user to let a web browser that showed a QR code sign in with this
// account. Closes with true once the server approved, with false on "取消".
class WebLoginConfirmPage final : public OvixScaffold
{
    Q_OBJECT
public:
    WebLoginConfirmPage(const OvixTheme &theme, std::shared_ptr<CoreClient> core, SessionInfo session, QString qrId,
                        QWidget *parent = nullptr);

    WebLoginConfirmController &controller() { return *controller_; }

private:
    void render();

    WebLoginConfirmController *controller_;
    QLabel *error_ = nullptr;
    OvixButton *confirm_ = nullptr;
    OvixButton *cancel_ = nullptr;
};

// Opens the approval over the page stack of `context` and waits for it; after an approval,
// and while `context` is still there, "已授权 Web 端登录" shows for four seconds.
QCoro::Task<void> presentWebLoginConfirm(QWidget *context, std::shared_ptr<CoreClient> client, QString qrId,
                                         SessionInfo session);

} // namespace orvane
