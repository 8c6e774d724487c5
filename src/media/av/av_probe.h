#pragma once

#include "core/base/time_source.h"
#include "core/transport/errors.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace orvane::media {

// What a probe learns of a clip or video before it is sent.
struct AvProbeResult
{
    int durationSeconds = 0;
    int width = 0;  // of the first video stream; 0 when the media has no picture
    int height = 0;
    bool operator==(const AvProbeResult &) const = default;
};

// The media could not be opened or read as audio or video.
class AvProbeError : public Failure
{
public:
    using Failure::Failure;
};

// Whole seconds of a duration: below 1 ms 0, otherwise the milliseconds rounded to the
// nearest second (halves up), at least 1.
int durationSecondsOf(std::chrono::microseconds duration);

inline constexpr std::chrono::milliseconds kAvProbeLimit{15000};

// Probes bytes held in memory through a temporary file ("orvane_av_" + microseconds + "." +
// the name's extension, "mp4" when it has none) made in the private temporary folder and
// removed however the probe ends. Runs in a worker; fails with AvProbeError when the media
// cannot be opened and TimeoutException when the probe runs past 15 s on `timers`.
QCoro::Task<AvProbeResult> probeAvBytes(QByteArray bytes, QString name, TimerSource *timers = nullptr);

// Probes the file at `path`. Fails with StateError "无法读取时长" when the name is blank or
// there is no non-empty file there; otherwise as probeAvBytes.
QCoro::Task<AvProbeResult> probeVideoAtPath(QString name, QString path, TimerSource *timers = nullptr);

} // namespace orvane::media
