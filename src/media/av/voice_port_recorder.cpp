/*
 * Puts the voice recorder's plain calls behind the coroutine interface of hold-to-talk and
 * forwards its levels. Nothing here awaits, so the recorder is never left halfway through a call.
 */
#include "media/av/voice_port_recorder.h"

#include "media/av/voice_recorder.h"

namespace orvane::media {

VoicePortPressvoiceRecorder::VoicePortPressvoiceRecorder(RecordVoiceRecorder *recorder, QObject *parent)
    : PressvoiceRecorder(parent), recorder_(recorder)
{
    if (recorder)
        connect(recorder, &RecordVoiceRecorder::levels, this, &PressvoiceRecorder::levels);
}

QCoro::Task<std::optional<RecordStartFailure>> VoicePortPressvoiceRecorder::start()
{
    if (!recorder_)
        co_return RecordStartFailure::other;
    // The path returned on success is dropped, as stop() hands it out again.
    if (recorder_->start())
        co_return std::nullopt;
    co_return recorder_->startFailure();
}

QCoro::Task<PressvoiceClip> VoicePortPressvoiceRecorder::stop()
{
    if (!recorder_)
        co_return PressvoiceClip{};
    const VoiceResult result = recorder_->stop();
    co_return PressvoiceClip{result.path, result.milliseconds};
}

QCoro::Task<void> VoicePortPressvoiceRecorder::cancel()
{
    if (recorder_)
        recorder_->cancel();
    co_return;
}

QCoro::Task<void> VoicePortPressvoiceRecorder::discard(PressvoiceClip clip)
{
    // Goes by the clip's path alone, so it works after the recorder is gone.
    deleteVoiceTemp(clip.path);
    co_return;
}

} // namespace orvane::media

#include "moc_voice_port_recorder.cpp"
