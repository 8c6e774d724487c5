#pragma once

#include "core/records/auth_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

inline const QString kWebLoginApproveFailedText = QStringLiteral("授权失败，请重试");

// The approval of a web browser's QR sign-in session with the signed-in account. One request
// at a time; a result that arrives after the page is gone is dropped.
class WebLoginConfirmController : public QObject
{
    Q_OBJECT
public:
    WebLoginConfirmController(std::shared_ptr<CoreClient> core, SessionInfo session, QString qrId,
                              QObject *parent = nullptr);

    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }
    const QString &qrId() const { return qrId_; }

    // Asks the server to sign the browser in; ignored while a request runs.
    QCoro::Task<void> approve();

Q_SIGNALS:
    void changed();
    // The server approved the session.
    void approved();

private:
    std::shared_ptr<CoreClient> core_;
    SessionInfo session_;
    QString qrId_;
    bool busy_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
