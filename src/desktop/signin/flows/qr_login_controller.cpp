/*
 * Runs a QR sign-in session as coroutines over the auth API. boot() resets the state, creates a
 * ticket, runs the first tick() itself and then arms the timer; later ticks ask for the ticket's
 * status until it is approved or expired. The controller may be deleted or booted again during a
 * wait, so the code after one checks a guarded pointer and the generation number before it touches
 * members.
 */
#include "desktop/signin/flows/qr_login_controller.h"

#include "core/api/auth_api.h"
#include "core/transport/core_exception.h"
#include "core/base/ovix_qr.h"

#include <QPointer>

namespace orvane {
namespace {

// The server's own words for a refused call. A call that got no reply at all has only a
// transport text, which is no message for a person.
std::optional<QString> qrServerMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        if (core.status() != 0 && !core.message().trimmed().isEmpty())
            return core.message();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QString qrLoginPayload(const QrSessionTicket &ticket)
{
    return ticket.qrUrl.isEmpty() ? ovixWebLoginQrData(ticket.qrId) : ticket.qrUrl;
}

const Clock &QrLoginController::qrMonotonicClock()
{
    return monotonicClock();
}

QrLoginController::QrLoginController(std::shared_ptr<AuthApi> client, SignedInCallback onAuthed,
                                     QrLoginRequest request, TimerSource &timers, const Clock &clock,
                                     QObject *parent)
    : QObject(parent), client_(std::move(client)), onAuthed_(std::move(onAuthed)), request_(std::move(request)),
      clock_(clock)
{
    pollTimer_ = timers.createTimer([this] {
        // Armed before the poll: a tick() that finds the code too old stops the timer at once, and
        // starting it afterwards would bring it back.
        pollTimer_->start(kPollPeriod);
        tick();
    });
}

QrLoginController::~QrLoginController() = default;

QString QrLoginController::payload() const
{
    return ticket_ ? qrLoginPayload(*ticket_) : QString();
}

bool QrLoginController::pollArmed() const
{
    return pollTimer_->isActive();
}

QCoro::Task<void> QrLoginController::boot()
{
    pollTimer_->stop();
    approved_ = false;
    loading_ = true;
    expired_ = false;
    polling_ = false;
    error_.reset();
    ticket_.reset();
    startedAt_.reset();
    const quint64 generation = ++generation_;
    Q_EMIT changed();

    QPointer<QrLoginController> self(this);
    const std::shared_ptr<AuthApi> client = client_; // kept alive by this frame
    std::exception_ptr failure;
    QrSessionTicket ticket;
    try {
        ticket = co_await client->createQrSession(request_.deviceName, request_.platform);
    } catch (...) {
        failure = std::current_exception();
    }
    // If boot() ran again during the wait, the older call compares, say, 1 with 2 and returns
    // without clearing loading_, which now belongs to the newer one.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    if (failure) {
        error_ = qrServerMessage(failure).value_or(kQrCreateFailedText);
        Q_EMIT changed();
        co_return;
    }
    if (ticket.pollToken.trimmed().isEmpty()) {
        error_ = kQrNoPollTokenText;
        Q_EMIT changed();
        co_return;
    }
    ticket_ = ticket;
    startedAt_ = clock_.nowMicros();
    Q_EMIT changed();

    // The timer is armed after the first poll has ended, and only if that poll has not already
    // settled the session.
    co_await tick();
    if (!self || generation != generation_)
        co_return;
    if (!expired_ && !approved_)
        pollTimer_->start(kPollPeriod);
}

QCoro::Task<void> QrLoginController::tick()
{
    // A poll that takes 4 s makes the ticks at 1.5 s and 3 s return here, so a session has one
    // poll out at a time.
    if (!ticket_ || approved_ || expired_ || polling_)
        co_return;
    // Compared in microseconds: from an age of 120,000,000 on, the code expires here without
    // asking the server.
    if (startedAt_
        && clock_.nowMicros() - *startedAt_ >= std::chrono::duration_cast<std::chrono::microseconds>(kLifetime).count()) {
        expire();
        co_return;
    }
    polling_ = true;
    const quint64 generation = generation_;
    // Copied, since boot() may reset ticket_ while the call is out.
    const QrSessionTicket ticket = *ticket_;
    QPointer<QrLoginController> self(this);
    const std::shared_ptr<AuthApi> client = client_;
    try {
        const QrSessionPoll poll = co_await client->pollQrSession(ticket.qrId, ticket.pollToken);
        if (!self || approved_ || generation != generation_) {
            // After a new boot() the flag belongs to the newer session's poll and must not be
            // cleared from here.
            if (self && generation == generation_)
                polling_ = false;
            co_return;
        }
        if (poll.status == QStringLiteral("expired")) {
            polling_ = false;
            expire();
            co_return;
        }
        if (poll.isApproved()) {
            approved_ = true;
            pollTimer_->stop();
            polling_ = false;
            Q_EMIT changed();
            // A slot of changed() may have deleted the controller, so this is tested again before
            // onAuthed_ is read.
            if (!self)
                co_return;
            const SignedInCallback onAuthed = onAuthed_; // the host may delete the view from it
            enterSignedInSession(onAuthed, poll.session());
            co_return;
        }
    } catch (...) {
        // A failed poll leaves the timer running. Without words from the server error_ becomes
        // empty, so a lost connection shows no message.
        if (self && generation == generation_ && !approved_) {
            error_ = qrServerMessage(std::current_exception());
            Q_EMIT changed();
        }
    }
    if (self && generation == generation_)
        polling_ = false;
}

void QrLoginController::expire()
{
    pollTimer_->stop();
    expired_ = true;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_qr_login_controller.cpp"
