#pragma once

#include "media/av/pressvoice_recorder.h"

#include <QPointer>

namespace orvane::media {

class RecordVoiceRecorder;

// Hold-to-talk's recorder over the page's voice recorder, which it does not own; once that
// recorder is gone, start fails and stop answers an empty clip.
class VoicePortPressvoiceRecorder final : public PressvoiceRecorder
{
    Q_OBJECT
public:
    explicit VoicePortPressvoiceRecorder(RecordVoiceRecorder *recorder, QObject *parent = nullptr);

    QCoro::Task<std::optional<RecordStartFailure>> start() override;
    QCoro::Task<PressvoiceClip> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> discard(PressvoiceClip clip) override;

private:
    QPointer<RecordVoiceRecorder> recorder_;
};

} // namespace orvane::media
