#pragma once

#include "media/av/record_start_failure.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace orvane::media {

// One finished recording of hold-to-talk.
struct PressvoiceClip
{
    QString path;
    qint64 milliseconds = 0;
    bool operator==(const PressvoiceClip &) const = default;
};

// What the hold-to-talk controller records through.
class PressvoiceRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins recording into a new temporary file: none once it records, else why it does not.
    virtual QCoro::Task<std::optional<RecordStartFailure>> start() = 0;
    // Ends the recording; may fail.
    virtual QCoro::Task<PressvoiceClip> stop() = 0;
    // Ends the recording and deletes its file.
    virtual QCoro::Task<void> cancel() = 0;
    // Deletes a clip's file.
    virtual QCoro::Task<void> discard(PressvoiceClip clip) = 0;
    // Whether `levels` is emitted at all.
    virtual bool offersLevels() const { return true; }

Q_SIGNALS:
    // Input levels, 0 (silence) to 1 (loud), while recording.
    void levels(double level);
};

} // namespace orvane::media
