#pragma once

#include "chat/pressvoice/pressvoice_copy.h"
#include "media/av/pressvoice_recorder.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

using media::PressvoiceClip;
using media::PressvoiceRecorder;
using media::RecordStartFailure;

enum class PressvoiceState { idle, recording, cancelZone, transcribeZone, transcribing };
enum class PressvoiceZone { send, cancel, transcribe };

// 0.18 of the width, kept within 56..120 logical pixels.
double pressvoiceZoneThreshold(double width);
// What a finger dx away from where it went down asks for (dx < 0: to the left).
PressvoiceZone pressvoiceZoneFor(bool transcribeAllowed, double dx, double width);

// What the hold-to-talk control hands the controller; rebuilt on every attach so the controller
// always calls the latest callbacks and recorder.
struct PressvoiceBinding
{
    std::shared_ptr<PressvoiceRecorder> recorder;
    // Owns the clip from the call on (sends it, then deletes its file).
    std::function<QCoro::Task<void>(PressvoiceClip)> send;
    // Empty: no transcribe zone. Answers the text, or none.
    std::function<QCoro::Task<std::optional<QString>>(PressvoiceClip)> transcribe;
    // Replaces the composer's whole text, the caret at its end.
    std::function<void(const QString &)> replaceComposerText;
    std::function<void(const QString &)> transcribed;
    std::function<void(const QString &)> notice;
    // The recorder did not start, and why; the controller is idle again.
    std::function<void(RecordStartFailure)> startFailed;
    PressvoiceCopy copy;
    std::chrono::milliseconds tick{1000};
    std::chrono::milliseconds maxDuration{60000};
    std::chrono::milliseconds transcribeLimit{30000};
};

// The state machine behind hold-to-talk: records while the control is held, and on release
// sends, cancels or turns the clip into composer text as the finger's zone says. Clips whose
// transcription fails are kept until the user sends or deletes them. The chat page owns one for
// its whole life; destroying it (or dispose) cancels a running recording and deletes kept clips.
class PressvoiceController final : public QObject
{
    Q_OBJECT
public:
    explicit PressvoiceController(TimerSource &timers = systemTimers(), QObject *parent = nullptr);
    ~PressvoiceController() override;

    PressvoiceState state() const { return state_; }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    bool capturing() const { return capturing_; }
    std::optional<double> level() const { return level_; }
    const PressvoiceBinding *binding() const { return binding_ ? &*binding_ : nullptr; }
    bool releasing() const { return releasing_; }
    bool isDisposed() const { return disposed_; }
    QList<PressvoiceClip> pending() const { return pending_; }

    void attach(PressvoiceBinding binding);
    void detach();
    QCoro::Task<void> start();
    void moveTo(PressvoiceZone zone);
    QCoro::Task<void> release();
    QCoro::Task<void> cancel();
    QCoro::Task<void> sendPending(PressvoiceClip clip);
    QCoro::Task<void> discardPending(PressvoiceClip clip);
    void dispose();

Q_SIGNALS:
    // The state, the elapsed time, the capturing flag or the kept clips changed.
    void changed();
    void levelChanged();

private:
    // Completed once per start: whether capture began.
    struct StartResult;

    void setState(PressvoiceState state);
    void notify();
    void stopCapture();
    void onTick(int generation);
    QCoro::Task<void> releaseToSend();
    QCoro::Task<void> releaseToText(int generation);
    QCoro::Task<std::optional<PressvoiceClip>> stopChecked();
    void noticeText(const QString &text);
    std::shared_ptr<PressvoiceRecorder> knownRecorder() const;

    TimerSource &timers_;
    std::optional<PressvoiceBinding> binding_;
    std::shared_ptr<PressvoiceRecorder> lastRecorder_;
    PressvoiceState state_ = PressvoiceState::idle;
    std::chrono::milliseconds elapsed_{0};
    bool capturing_ = false;
    std::optional<double> level_;
    QList<PressvoiceClip> pending_;
    int generation_ = 0;
    bool releasing_ = false;
    bool limitReached_ = false;
    std::shared_ptr<StartResult> startResult_;
    std::optional<PressvoiceClip> transcribing_;
    std::unique_ptr<Timer> tickTimer_;
    QMetaObject::Connection levelSubscription_;
    bool disposed_ = false;
};

} // namespace orvane
