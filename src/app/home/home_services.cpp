// What the home owns for the whole process while it lives: the security-event reporter and
// the conversation cloud-delete queue with the two steps it needs of the home, and the order
// in which the home lets everything go.
#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "app/session/auth_session_controller.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "desktop/boot/boot_canvas_watch.h"
#include "im/housekeeping/conv_cloud_delete_hooks.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_session.h"
#include "sensitive/security_event_reporter.h"
#include "sensitive/security_event_store.h"
#include "update/update_controller.h"

namespace orvane {

// Both getters build their object on first use, so securityEvents_ is already set when the last
// line flushes through it directly; using the field before its getter ran would dereference null.
void HomeController::startServices()
{
    // Other screens (sign-in failures, conversation deletes) add to whatever is current.
    installSecurityEventReporter(securityEvents());
    publishConvCloudDeleteQueue(cloudDeletes());
    runHomeDetached(securityEvents_->flush(), QStringLiteral("security events"));
}

// Makes the reporter on the first call and returns the same one afterwards, so callers such as
// startServices and noteAppState share a single queue.
const std::shared_ptr<SecurityEventReporter> &HomeController::securityEvents()
{
    if (!securityEvents_) {
        QPointer<HomeController> self(this);
        // Each batch goes through the newest core client.
        SecurityEventSender send = [self](Json events) -> QCoro::Task<void> {
            // Fails instead of returning, because a normal return would read as a delivered batch.
            // The disposed_ test covers a home that was released but whose object still exists.
            if (!self || self->disposed_)
                throw StateError(QStringLiteral("the home is gone"));
            // The local copy keeps this client alive through the wait even if useCoreClient swaps
            // core_ meanwhile.
            const std::shared_ptr<CoreClient> client = self->core_;
            co_await client->postClientEvents(std::move(events));
        };
        std::shared_ptr<SecurityEventStore> store =
            options_.securityEventStore ? options_.securityEventStore : createSecurityEventStore();
        securityEvents_ = std::make_shared<SecurityEventReporter>(std::move(store), std::move(send), *clock_, *timers_);
    }
    return securityEvents_;
}

const std::shared_ptr<ConvCloudDeleteQueue> &HomeController::cloudDeletes()
{
    if (!cloudDeletes_) {
        QPointer<HomeController> self(this);
        // The delete step keeps the read port that was current when the queue was made, whereas
        // probeCloudConversation reads services_->readPort afresh on each call.
        std::shared_ptr<SdkNimReadPort> port = services_->readPort;
        ConvCloudDeleteQueueDeps deps;
        deps.store = options_.cloudDeleteStore ? options_.cloudDeleteStore : createConvCloudDeleteStore();
        deps.cloudDelete = [port](QString nimId) -> QCoro::Task<void> {
            if (!port)
                throw StateError(QStringLiteral("no IM read port"));
            co_await port->deleteConversation(std::move(nimId), false);
        };
        deps.probe = [self](QString nimId) -> QCoro::Task<std::optional<CloudConversationSnapshot>> {
            if (!self)
                throw StateError(QStringLiteral("the home is gone"));
            co_return co_await self->probeCloudConversation(std::move(nimId));
        };
        deps.coreHide = [self](QString nimId) -> QCoro::Task<void> {
            if (!self)
                throw StateError(QStringLiteral("the home is gone"));
            co_await self->hideCoreConversation(std::move(nimId));
        };
        // Captured by shared pointer rather than through the home, so the queue can ask for the
        // account even after the home is gone.
        const std::shared_ptr<NimSession> nim = nim_;
        deps.signedInAccount = [nim] { return nim->signedInAccount(); };
        deps.stepLimit = kCloudDeleteStepLimit;
        deps.clock = clock_;
        deps.timers = timers_;
        deps.debug = [](const QString &line) { debugLog(QStringLiteral("cloud delete: ") + line); };
        cloudDeletes_ = std::make_shared<ConvCloudDeleteQueue>(std::move(deps));
    }
    return cloudDeletes_;
}

QCoro::Task<std::optional<CloudConversationSnapshot>> HomeController::probeCloudConversation(QString nimId)
{
    const std::shared_ptr<SdkNimReadPort> port = services_->readPort;
    // A missing port must fail: an empty answer means the cloud no longer has the conversation,
    // which is a different result.
    if (!port)
        throw StateError(QStringLiteral("no IM read port"));
    const NimCloudConversationLook look = co_await port->lookupCloudConversation(std::move(nimId));
    if (!look.exists)
        co_return std::nullopt;
    co_return CloudConversationSnapshot{look.lastMessageAt};
}

QCoro::Task<void> HomeController::hideCoreConversation(QString nimId)
{
    // Without a session, or for another account's conversation, the hide fails rather than
    // finishing: the entry stays queued until its own account is signed in.
    const std::optional<SessionInfo> session = auth_->session();
    // Client, token and account are all copied before the wait, so a session change or client swap
    // during the call can't mix two accounts in one request.
    const std::shared_ptr<CoreClient> client = core_;
    // Worked out before the wait: no temporaries inside the awaited expression.
    std::optional<QString> token;
    QString accid;
    if (session) {
        token = session->token;
        accid = session->accid;
    }
    // The qualified name picks the free function; unqualified, the lookup would stop at this
    // member, which takes only the id.
    co_await orvane::hideCoreConversation(client, token, accid, std::move(nimId));
}

void HomeController::dispose()
{
    if (disposed_)
        return;
    // Set before anything is released, so a second call returns at once and callbacks that test
    // the flag stop working on a home half taken down.
    disposed_ = true;
    if (watch_)
        watch_->close();

    if (securityEvents_) {
        // The installed reporter is process-wide, so it is cleared only while it is still this
        // home's; another one may have been put there since.
        if (installedSecurityEventReporter() == securityEvents_)
            installSecurityEventReporter(nullptr);
        securityEvents_->dispose();
    }
    if (cloudDeletes_) {
        withdrawConvCloudDeleteQueue(cloudDeletes_.get());
        cloudDeletes_->dispose();
    }

    if (activationHook_ && options_.updateController)
        options_.updateController->clearActivationHook(*activationHook_);
    activationHook_.reset();
    // What the home listens to outlives it.
    for (const QMetaObject::Connection &connection : std::exchange(listening_, {}))
        disconnect(connection);
    disconnect(appState_);

    if (linkProbe_)
        linkProbe_->stop();
    // Destroying the timers ends both loops, since each tick would otherwise start the next wait.
    offlineRetry_.reset();
    webUpdatePoll_.reset();

    for (const QMetaObject::Connection &connection : std::exchange(subscriptions_, {}))
        disconnect(connection);

    if (reads_)
        reads_->dispose();
}

} // namespace orvane
