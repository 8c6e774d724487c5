// Requests that wait until the home can meet them: update checks on activation, the update
// page an update notification asked for, the chats of tapped message notifications, the pages of
// tapped friend notices, and the web host's update poll.
#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "app/home/home_detached.h"
#include "app/session/auth_session_controller.h"
#include "contacts/friend_notice_router.h"
#include "core/base/debug_log.h"
#include "notices/message_notify.h"
#include "update/update_controller.h"

#include <QGuiApplication>
#include <QPointer>

namespace orvane {

// The one gate for openings that must wait: a hold is tested apart from the session, because a
// held account may still have one.
bool HomeController::canOpenDeferred() const { return !disposed_ && !booting_ && auth_->session() && !hold_; }

bool HomeController::updatePageWanted() const
{
    const UpdateController *update = options_.updateController;
    return update && update->updateDialogPending() && canOpenDeferred();
}

bool HomeController::foreground() const
{
    if (options_.foreground)
        return options_.foreground();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void HomeController::onActivationPage()
{
    UpdateController *update = options_.updateController;
    if (disposed_ || booting_ || !update)
        return;
    runHomeDetached(update->checkOnActivation(), QStringLiteral("update check"));
}

// Runs one request at a time under updatePageBusy_, which stays set until the page's task ends.
// Each exit after the flag is set clears it, except when the home itself is gone; a missed one
// would block later requests for good.
QCoro::Task<void> HomeController::openPendingUpdatePage()
{
    UpdateController *update = options_.updateController;
    if (!update || updatePageBusy_ || booting_ || !updatePageWanted())
        co_return;
    QPointer<HomeController> self(this);
    QPointer<UpdateController> updates(update);
    updatePageBusy_ = true;
    try {
        // Only a missing manifest with an urgency other than Required needs a check first; a
        // required update goes straight on.
        if (!update->manifest() && update->urgency() != UpdateUrgency::Required) {
            co_await update->check();
            if (!self)
                co_return;
            // A check that found nothing ends the request quietly; the flag stays for later.
            if (!updates || !update->manifest() || !updatePageWanted()) {
                updatePageBusy_ = false;
                co_return;
            }
        }
        // Cleared before the page opens, so the same request isn't opened again once the page
        // closes.
        update->clearUpdateDialogPending();
        // A required update shows the window's lock instead.
        if (update->urgency() != UpdateUrgency::Required && options_.openUpdatePage) {
            // A local copy keeps the callable and what it captured alive while its coroutine is
            // suspended, even if the home and its options are destroyed.
            const std::function<QCoro::Task<void>()> open = options_.openUpdatePage;
            co_await open();
        }
    } catch (...) {
        if (self)
            updatePageBusy_ = false;
        throw;
    }
    if (self)
        updatePageBusy_ = false;
}

QCoro::Task<void> HomeController::consumeMessageNotify()
{
    QPointer<MessageNotifyRouter> router(services_->messageNotify.get());
    if (!router || messageNotifyBusy_ || disposed_)
        co_return;
    // Tested before take(), so a tap that arrives during the boot, a hold or a signed-out spell
    // stays with the router.
    if (!router->hasTarget() || !canOpenDeferred())
        co_return;
    const std::optional<MessageNotifyTarget> target = router->take();
    const std::optional<SessionInfo> session = auth_->session();
    if (!target || !session)
        co_return;
    if (!options_.openMessageChat) {
        debugLog(QStringLiteral("message notify dropped: no chat page"));
        co_return;
    }
    QPointer<HomeController> self(this);
    messageNotifyBusy_ = true;
    // Kept rather than rethrown at once, so the busy flag is released and a waiting tap started
    // before the caller sees the failure.
    std::exception_ptr failure;
    try {
        MessageChatArgs args;
        args.core = core_;
        args.nim = nim_;
        args.offline = offline_;
        args.reads = reads_;
        args.session = *session;
        args.stickTop = services_->stickTop;
        args.target = *target;
        args.uploader = uploader();
        const MessageChatOpener open = options_.openMessageChat;
        const MessageChatOutcome outcome = co_await open(std::move(args));
        // The token of the session the chat was opened with goes along, so an account signed in
        // meanwhile is not ended by this late answer.
        if (self && outcome == MessageChatOutcome::Unauthorized)
            co_await onUnauthorized(session->token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Must come before the next run starts: consumeMessageNotify returns at once while the
        // flag is set.
        messageNotifyBusy_ = false;
        // A tap that came while this chat opened waits no longer.
        if (router && router->hasTarget())
            runHomeDetached(consumeMessageNotify(), QStringLiteral("message notify"));
    }
    if (failure)
        std::rethrow_exception(failure);
}

void HomeController::onFriendNotice()
{
    // Without a session the notice waits in the router for the next sign-in's chance.
    const std::optional<SessionInfo> session = auth_->session();
    if (disposed_ || !session)
        return;
    const std::optional<FriendNoticeOpen> notice = FriendNoticeRouter::instance().take();
    if (!notice)
        return;
    FriendPageArgs args;
    args.core = core_;
    args.session = *session;
    args.nim = nim_;
    args.uploader = uploader();
    // A notice taken here is used up: with no opener, another kind, or an accepted notice without
    // an accid, nothing opens and nothing is put back.
    if (notice->kind == QLatin1String("request") || notice->kind == QLatin1String("rejected")) {
        if (options_.openFriendRequests)
            options_.openFriendRequests(std::move(args));
    } else if (notice->kind == QLatin1String("accepted") && notice->accid) {
        if (options_.openFriendProfile)
            options_.openFriendProfile(std::move(args), *notice->accid);
    }
}

void HomeController::armWebUpdatePoll()
{
    UpdateController *update = options_.updateController;
    if (disposed_ || !update || update->platform() != UpdateHostPlatform::Web)
        return;
    if (!webUpdatePoll_) {
        QPointer<HomeController> self(this);
        webUpdatePoll_ = timers_->createTimer([self] {
            if (!self || self->disposed_)
                return;
            // In the background the check is skipped but the wait is still renewed, so polling
            // goes on.
            if (self->foreground())
                self->onActivationPage();
            self->armWebUpdatePoll();
        });
    }
    std::chrono::milliseconds wait = update->untilNextCheck();
    // A positive wait is used as it is, say 40 s. At zero or below, 300 s applies while failures
    // are under kWebSlowAfter and 900 s from there on, so the timer doesn't spin.
    if (wait <= std::chrono::milliseconds(0))
        wait = update->failures() < UpdateController::kWebSlowAfter ? kWebUpdatePoll : kWebUpdateSlowPoll;
    webUpdatePoll_->start(wait);
}

bool HomeController::webUpdatePollArmed() const { return webUpdatePoll_ && webUpdatePoll_->isActive(); }

void HomeController::startDeferredOpenings()
{
    // Started apart, so a slow or failing update page doesn't hold back the chats.
    runHomeDetached(openPendingUpdatePage(), QStringLiteral("update page"));
    runHomeDetached(consumeMessageNotify(), QStringLiteral("message notify"));
}

// The openings start only after the welcome hook finishes or fails; the home is tested again
// because it may be gone by then.
QCoro::Task<void> HomeController::welcomeThenOpenings()
{
    QPointer<HomeController> self(this);
    Q_EMIT welcomeDue();
    if (welcomeHook_) {
        const std::function<QCoro::Task<void>()> welcome = welcomeHook_;
        try {
            co_await welcome();
        } catch (...) {
            // A welcome that could not show holds nothing up.
        }
    }
    if (self)
        startDeferredOpenings();
}

} // namespace orvane
