#include "media/av/voice_port_recorder.h"

#include "media/av/voice_recorder.h"

namespace orvane::media {

VoicePortPressvoiceRecorder::VoicePortPressvoiceRecorder(RecordVoiceRecorder *recorder, QObject *parent)
    : PressvoiceRecorder(parent), recorder_(recorder)
{
    if (recorder)
        connect(recorder, &RecordVoiceRecorder::levels, this, &PressvoiceRecorder::levels);
}

QCoro::Task<bool> VoicePortPressvoiceRecorder::start()
{
    co_return recorder_ && recorder_->start().has_value();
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
    deleteVoiceTemp(clip.path);
    co_return;
}

} // namespace orvane::media
