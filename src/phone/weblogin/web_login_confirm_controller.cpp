/*
 * Runs the approval as one coroutine: mark busy, announce it, await the request, then report
 * through approved() or through an error and changed(). A failed request ends as user text in
 * error_ and is not thrown to the caller.
 */
#include "phone/weblogin/web_login_confirm_controller.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"

#include <QPointer>

namespace orvane {

WebLoginConfirmController::WebLoginConfirmController(std::shared_ptr<CoreClient> core, SessionInfo session, QString qrId,
                                                     QObject *parent)
    : QObject(parent), core_(std::move(core)), session_(std::move(session)), qrId_(std::move(qrId))
{
}

QCoro::Task<void> WebLoginConfirmController::approve()
{
    if (busy_)
        co_return;
    busy_ = true;
    error_.reset();
    Q_EMIT changed();

    // The controller can be destroyed during the await. Members are used again only after this
    // guard is checked, and the client is held by a local copy.
    QPointer<WebLoginConfirmController> self(this);
    const auto core = core_;
    std::optional<QString> failure;
    try {
        if (!core)
            throw CoreException(0, kWebLoginApproveFailedText);
        // The client refuses a malformed id itself, before any request.
        co_await core->approveQrSession(session_.token, qrId_);
    } catch (const CoreException &refused) {
        // An exception without a message would leave the page's error line blank.
        failure = refused.message().isEmpty() ? kWebLoginApproveFailedText : refused.message();
    } catch (...) {
        failure = kWebLoginApproveFailedText;
    }
    if (!self)
        co_return;
    if (!failure) {
        // Busy stays on: the page closes now and nothing may be sent again.
        Q_EMIT approved();
        co_return;
    }
    busy_ = false;
    error_ = failure;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_web_login_confirm_controller.cpp"
