#pragma once

#include "core/transport/errors.h"

#include <QString>
#include <QtGlobal>
#include <exception>

namespace orvane::media {

// The user texts of a video that could not be made ready; the pipeline moves on to its next
// encoder attempt only on a state error with exactly kVideoProcessFailedText.
inline constexpr char16_t kVideoProcessFailedText[] = u"视频处理失败，请换一条视频再发";
inline constexpr char16_t kVideoProcessTimeoutText[] = u"视频处理超时，请换一条视频再发";

// One successful transcode attempt. The caller owns the output file and deletes it.
struct TranscodedVideo
{
    QString outputPath;
    int durationSeconds = 0; // as the reply gave it; 0 when it had none
    int width = 0;
    int height = 0;
    QString ext = QStringLiteral("mp4"); // lower case

    friend bool operator==(const TranscodedVideo &, const TranscodedVideo &) = default;
};

// The native side reported that the user cancelled the transcode; shows no text.
class VideoTranscodeCancelled : public Failure
{
public:
    VideoTranscodeCancelled() : Failure(QStringLiteral("cancelled")) {}
};

// The video bit rate to ask for: 85 % of 100 MiB spread over the duration, kept within
// 200,000 … 3,500,000 bit/s; 3,500,000 for a duration under 1 s.
qint64 videoTargetBitrate(qint64 durationSeconds);

// The byte budget of one transcode: the target rate plus 160 kbit/s of audio (at most
// 4 Mbit/s in all) over the duration (at least 1 s), within 1 … 104,857,600 bytes.
qint64 videoTranscodeMaxBytes(qint64 durationSeconds);

// A one-line text of a failure for the log: a native error's message under its type name,
// any other failure's type name and text.
QString videoTranscodeErrText(const std::exception &error);

} // namespace orvane::media
