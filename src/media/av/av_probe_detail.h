#pragma once

// The probe's inner workings, for its own tests.

#include "media/av/av_probe.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvane::media::detail {

// Demuxers a probe may use: the transcoder's video containers (kFfmpegVideoDemuxers) and audio
// ones. Playlists (HLS, DASH), concat scripts and image sequences, which open further files,
// are left out.
const QByteArray &avFormatWhitelist();
// Protocols a probe may use: local files only.
extern const char *const kAvProtocolWhitelist;

struct AvProbeSettings
{
    TimerSource *timers = nullptr; // the system timers when null
    std::chrono::milliseconds limit = kAvProbeLimit;
    // Waits at the end of the file for more data, as for a file still being written: an input
    // that never answers, for tests of the limit.
    bool waitAtEnd = false;
    // Told, from the worker, the path of a bytes probe's temporary file once it is written.
    std::function<void(const QString &path)> tempFileMade;
};

QCoro::Task<AvProbeResult> probeAvBytesWith(QByteArray bytes, QString name, AvProbeSettings settings);
QCoro::Task<AvProbeResult> probeAvFileWith(QString path, AvProbeSettings settings);

} // namespace orvane::media::detail
