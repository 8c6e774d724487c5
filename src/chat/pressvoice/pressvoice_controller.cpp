/*
 * Runs one voice recording at a time as a state machine, from start through zone changes to send,
 * cancel or transcribe, and keeps clips whose transcription failed. The methods are coroutines
 * that can overlap while the recorder answers, so each start takes a new generation number, and a
 * step that resumes under another number gives up its work. start also publishes its outcome in a
 * shared StartResult, which release and cancel await before touching the recorder. Because the
 * controller can be destroyed during a wait, the coroutines copy what they need first and check a
 * QPointer afterwards.
 */
#include "chat/pressvoice/pressvoice_controller.h"

#include "core/async/deadline.h"
#include "core/async/one_shot.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>

namespace orvane {

// Examples: a width of 300 gives 54, raised to 56; 500 gives 90; 800 gives 144, lowered to 120.
double pressvoiceZoneThreshold(double width) { return std::clamp(0.18 * width, 56.0, 120.0); }

PressvoiceZone pressvoiceZoneFor(bool transcribeAllowed, double dx, double width)
{
    const double threshold = pressvoiceZoneThreshold(width);
    // Both edges belong to the outer zones. At width 500 a dx of -90 cancels and 89 sends; 90
    // transcribes if that is allowed and otherwise still sends.
    if (dx <= -threshold)
        return PressvoiceZone::cancel;
    if (dx >= threshold && transcribeAllowed)
        return PressvoiceZone::transcribe;
    return PressvoiceZone::send;
}

// The outcome of one start, held by shared pointer so that waiters can read it after the
// controller is gone or a newer start has replaced it.
struct PressvoiceController::StartResult
{
    OneShot done;
    bool started = false;

    void settle(bool value)
    {
        if (done.settled())
            return;
        // Written before done settles, since a waiter reads it as soon as it resumes.
        started = value;
        done.settle();
    }
};

namespace {

// Whether the recording of one start began; false when there was no start. Touches only what
// it is given, so it may finish after the controller is gone.
template<typename Result>
QCoro::Task<bool> pressvoiceStarted(std::shared_ptr<Result> result)
{
    if (!result)
        co_return false;
    co_await result->done.wait();
    co_return result->started;
}

} // namespace

PressvoiceController::PressvoiceController(TimerSource &timers, QObject *parent) : QObject(parent), timers_(timers) {}

PressvoiceController::~PressvoiceController() { dispose(); }

void PressvoiceController::attach(PressvoiceBinding binding)
{
    if (disposed_)
        return;
    // Remembered apart from the binding, so that after a detach clips can still be discarded. It
    // is copied before the move empties the argument.
    lastRecorder_ = binding.recorder;
    binding_ = std::move(binding);
}

void PressvoiceController::detach()
{
    // Ends a running recording or transcription but leaves pending_ alone, so kept clips survive
    // until a later attach.
    if (state_ != PressvoiceState::idle)
        cancel();
    binding_.reset();
}

std::shared_ptr<PressvoiceRecorder> PressvoiceController::knownRecorder() const
{
    if (binding_ && binding_->recorder)
        return binding_->recorder;
    return lastRecorder_;
}

void PressvoiceController::setState(PressvoiceState state)
{
    if (state == state_ || disposed_)
        return;
    state_ = state;
    Q_EMIT changed();
}

void PressvoiceController::notify()
{
    if (!disposed_)
        Q_EMIT changed();
}

void PressvoiceController::noticeText(const QString &text)
{
    if (binding_ && binding_->notice)
        binding_->notice(text);
}

void PressvoiceController::stopCapture()
{
    // Stopped, not destroyed: the tick that reaches the limit stops capture from inside the timer.
    if (tickTimer_)
        tickTimer_->stop();
    // The recorder may go on emitting levels until it has really stopped, so the link is cut here.
    QObject::disconnect(levelSubscription_);
    capturing_ = false;
    if (level_) {
        level_.reset();
        if (!disposed_)
            Q_EMIT levelChanged();
    }
}

QCoro::Task<void> PressvoiceController::start()
{
    if (!binding_ || state_ != PressvoiceState::idle || releasing_ || disposed_)
        co_return;
    // From here on, ticks and waits belonging to an earlier start no longer match.
    const int generation = ++generation_;
    elapsed_ = std::chrono::milliseconds(0);
    capturing_ = false;
    limitReached_ = false;
    if (level_) {
        level_.reset();
        Q_EMIT levelChanged();
    }
    auto result = std::make_shared<StartResult>();
    startResult_ = result;
    // Copied because the binding may be replaced or reset while the recorder is starting.
    const std::shared_ptr<PressvoiceRecorder> recorder = binding_->recorder;
    const std::chrono::milliseconds tick = binding_->tick;
    setState(PressvoiceState::recording); // the overlay shows before the recorder answers

    QPointer<PressvoiceController> self(this);
    // Starts as a failure, so a binding without a recorder takes the same path as one that could
    // not start.
    std::optional<RecordStartFailure> failure = RecordStartFailure::other;
    if (recorder) {
        try {
            failure = co_await recorder->start();
        } catch (...) {
            failure = RecordStartFailure::other;
        }
    }
    const bool started = !failure;
    // self is tested first, because the other two checks read members.
    if (!self || self->disposed_ || self->generation_ != generation) {
        // Settles as not started, so a waiting cancel leaves the recorder alone and the cancel
        // below is the single one.
        result->settle(false);
        // Cancelled (or gone) while the recorder was starting: nobody will stop this recording.
        if (started)
            co_await recorder->cancel();
        co_return;
    }
    if (started) {
        capturing_ = true;
        tickTimer_ = timers_.createTimer([this, generation] { onTick(generation); });
        tickTimer_->start(tick);
        if (recorder->offersLevels()) {
            levelSubscription_ = connect(recorder.get(), &PressvoiceRecorder::levels, this, [this](double value) {
                // Drops a level that arrives after capture has ended, which would otherwise bring
                // back the value stopCapture cleared.
                if (!capturing_)
                    return;
                level_ = std::clamp(value, 0.0, 1.0);
                Q_EMIT levelChanged();
            });
        }
        // The state has been recording since before the wait, so setState would emit nothing; this
        // reports that capture has really begun.
        notify();
        // Comes after the timer and level link are set up, because a waiting release calls
        // stopCapture next and has to find them.
        result->settle(true);
        co_return;
    }
    result->settle(false);
    // Set to idle before the failure callback runs, so the host sees a controller that has
    // finished.
    setState(PressvoiceState::idle);
    if (binding_ && binding_->startFailed)
        binding_->startFailed(*failure);
}

void PressvoiceController::onTick(int generation)
{
    if (generation != generation_ || !binding_ || disposed_)
        return;
    // Time is counted in ticks, not read from a clock. With 1000 ms ticks and a 60000 ms limit,
    // tick 59 rearms the timer and tick 60 releases.
    elapsed_ += binding_->tick;
    if (elapsed_ < binding_->maxDuration) {
        notify();
        tickTimer_->start(binding_->tick);
        return;
    }
    // Set before release, which leads to releaseToSend reading it to choose the notice.
    limitReached_ = true;
    release(); // as if the finger were lifted in its zone now
}

void PressvoiceController::moveTo(PressvoiceZone zone)
{
    // Once the recording is being released, its zone is fixed.
    if (releasing_ || state_ == PressvoiceState::idle || state_ == PressvoiceState::transcribing)
        return;
    switch (zone) {
    case PressvoiceZone::cancel:
        setState(PressvoiceState::cancelZone);
        break;
    case PressvoiceZone::transcribe:
        // The host may have attached a binding without transcription since the zone was computed,
        // so this falls back to plain recording.
        setState(binding_ && binding_->transcribe ? PressvoiceState::transcribeZone : PressvoiceState::recording);
        break;
    case PressvoiceZone::send:
        setState(PressvoiceState::recording);
        break;
    }
}

QCoro::Task<void> PressvoiceController::release()
{
    if (!binding_ || releasing_ || disposed_ || state_ == PressvoiceState::idle
        || state_ == PressvoiceState::transcribing)
        co_return;
    // The zone at the moment of release decides, whatever the state becomes during the waits
    // below.
    const PressvoiceState state = state_;
    const int generation = generation_;
    // Set before the first wait, so a second release, a zone change or a new start is refused.
    // cancel still gets through and is noticed by the generation.
    releasing_ = true;
    const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder();

    QPointer<PressvoiceController> self(this);
    // A quick tap can be released before the recorder has answered; stopping must wait until it is
    // known whether anything started.
    const bool started = co_await pressvoiceStarted(startResult_);
    if (!self)
        co_return;
    std::exception_ptr error;
    // A cancel during the wait has raised the generation and deals with the recorder itself.
    if (started && generation_ == generation) {
        stopCapture();
        try {
            switch (state) {
            case PressvoiceState::recording:
                co_await releaseToSend();
                break;
            case PressvoiceState::cancelZone:
                ++generation_;
                setState(PressvoiceState::idle);
                if (recorder)
                    co_await recorder->cancel();
                break;
            case PressvoiceState::transcribeZone:
                co_await releaseToText(generation);
                break;
            case PressvoiceState::idle:
            case PressvoiceState::transcribing:
                break;
            }
        } catch (...) {
            // Held back until releasing_ is cleared below; thrown straight away, it would leave
            // the controller refusing every further start.
            error = std::current_exception();
        }
        if (!self) {
            if (error)
                std::rethrow_exception(error);
            co_return;
        }
    }
    releasing_ = false;
    notify();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<std::optional<PressvoiceClip>> PressvoiceController::stopChecked()
{
    // Read before the wait, so stopping and discarding use the same recorder even if the binding
    // changes.
    const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder();
    const PressvoiceCopy copy = binding_ ? binding_->copy : PressvoiceCopy();
    QPointer<PressvoiceController> self(this);
    std::optional<PressvoiceClip> clip;
    if (recorder) {
        try {
            clip = co_await recorder->stop();
        } catch (...) {
            // A recorder that throws is treated like one that returns no clip, so both end in the
            // same notice.
            clip.reset();
        }
    }
    if (!clip) {
        if (self)
            self->noticeText(copy.recordFailed);
        co_return std::nullopt;
    }
    // A clip of 999 ms is discarded with a notice, and one of 1000 ms is kept.
    if (clip->milliseconds < 1000) {
        recorder->discard(*clip);
        if (self)
            self->noticeText(copy.tooShort);
        co_return std::nullopt;
    }
    co_return clip;
}

QCoro::Task<void> PressvoiceController::releaseToSend()
{
    setState(PressvoiceState::idle); // the overlay goes at once
    const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder();
    // Copied up front: a detach while the recording stops resets the binding, and the clip still
    // goes out through this copy.
    const auto send = binding_ ? binding_->send : nullptr;
    const PressvoiceCopy copy = binding_ ? binding_->copy : PressvoiceCopy();
    const bool limitReached = limitReached_;
    QPointer<PressvoiceController> self(this);
    const std::optional<PressvoiceClip> clip = co_await stopChecked();
    if (!clip)
        co_return;
    if (!self || !send) {
        // The page went while the recording stopped: nothing will send this clip.
        recorder->discard(*clip);
        co_return;
    }
    if (limitReached)
        noticeText(copy.limitReached);
    co_await send(*clip);
}

QCoro::Task<void> PressvoiceController::releaseToText(int generation)
{
    setState(PressvoiceState::transcribing);
    const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder();
    const auto transcribe = binding_ ? binding_->transcribe : nullptr;
    const std::chrono::milliseconds limit = binding_ ? binding_->transcribeLimit : std::chrono::milliseconds(30000);
    QPointer<PressvoiceController> self(this);
    const std::optional<PressvoiceClip> clip = co_await stopChecked();
    if (!self) {
        if (clip)
            recorder->discard(*clip);
        co_return;
    }
    if (!clip) {
        // After a cancel the state is already idle and might belong to a newer recording, so it is
        // left alone.
        if (generation_ == generation)
            setState(PressvoiceState::idle);
        co_return;
    }
    if (generation_ != generation) {
        recorder->discard(*clip); // cancelled while the recording stopped
        co_return;
    }

    // Stored so that cancel can take the clip and delete it while the transcription is running.
    transcribing_ = clip;
    std::optional<QString> text;
    bool timedOut = false;
    try {
        if (transcribe)
            text = co_await withTimeout(transcribe(*clip), limit, QStringLiteral("transcription"), timers_);
    } catch (const TimeoutException &) {
        timedOut = true; // the transcription runs on; its late answer is dropped
    } catch (...) {
        text.reset();
    }
    // Cancelled meanwhile: the cancel has deleted the clip.
    if (!self || generation_ != generation)
        co_return;

    // The clip is past the point where cancel may delete it; from here it is either discarded or
    // moved to pending_ below.
    transcribing_.reset();
    // No answer, an error and a text of blanks all end up empty here, and the clip is then kept
    // instead of lost.
    const QString trimmed = text ? text->trimmed() : QString();
    if (!trimmed.isEmpty()) {
        if (binding_ && binding_->replaceComposerText)
            binding_->replaceComposerText(trimmed);
        // The composer already holds the text when the overlay goes, and the clip is deleted just
        // after that.
        setState(PressvoiceState::idle);
        recorder->discard(*clip);
        if (binding_ && binding_->transcribed)
            binding_->transcribed(trimmed);
        co_return;
    }
    // Added before the state change, whose changed signal makes listeners read the kept clips.
    pending_.append(*clip);
    setState(PressvoiceState::idle);
    const PressvoiceCopy copy = binding_ ? binding_->copy : PressvoiceCopy();
    noticeText(timedOut ? copy.transcribeTimedOut : copy.transcribeFailed);
}

QCoro::Task<void> PressvoiceController::cancel()
{
    if (state_ == PressvoiceState::idle)
        co_return;
    const PressvoiceState state = state_;
    // Invalidates whatever is still waiting under the old number: a start, a tick, a release or a
    // transcription.
    ++generation_;
    stopCapture();
    // Takes the clip out, so that exactly one place is left to delete it.
    const std::optional<PressvoiceClip> held = std::exchange(transcribing_, std::nullopt);
    setState(PressvoiceState::idle);
    const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder();
    if (!recorder)
        co_return;
    // From here on only locals: a dispose starts this and the controller may be gone next.
    if (state != PressvoiceState::transcribing) {
        // If the recorder is still starting, this waits for the outcome. It reads false when start
        // has already cleaned up by itself, so the recorder is cancelled once.
        const std::shared_ptr<StartResult> result = startResult_;
        if (co_await pressvoiceStarted(result))
            co_await recorder->cancel();
    } else if (held) {
        co_await recorder->discard(*held);
    }
}

QCoro::Task<void> PressvoiceController::sendPending(PressvoiceClip clip)
{
    if (!binding_ || !pending_.contains(clip))
        co_return;
    // Removed before sending, so a second tap on the same row finds nothing to send.
    pending_.removeOne(clip);
    notify();
    if (const auto send = binding_->send)
        co_await send(clip);
}

QCoro::Task<void> PressvoiceController::discardPending(PressvoiceClip clip)
{
    if (!pending_.contains(clip))
        co_return;
    pending_.removeOne(clip);
    notify();
    // Works after a detach too, through the recorder remembered in lastRecorder_.
    if (const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder())
        co_await recorder->discard(clip);
}

void PressvoiceController::dispose()
{
    // The destructor calls this as well, so an earlier explicit call must make it a no-op.
    if (disposed_)
        return;
    // Runs while disposed_ is still false, since setState does nothing afterwards and listeners
    // would not learn that the recording ended.
    if (state_ != PressvoiceState::idle)
        cancel();
    // Kept clips have no other owner left to send or delete them, so they are discarded before the
    // list is cleared.
    if (const std::shared_ptr<PressvoiceRecorder> recorder = knownRecorder()) {
        for (const PressvoiceClip &clip : std::as_const(pending_))
            recorder->discard(clip);
    }
    pending_.clear();
    stopCapture();
    disposed_ = true;
    binding_.reset();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace orvane

#include "moc_pressvoice_controller.cpp"
