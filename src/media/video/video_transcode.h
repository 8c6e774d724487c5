#pragma once

#include "media/host_channel.h"
#include "media/video/mp4_tracks.h"
#include "media/video/video_transcode_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace orvane::media {

// The "transcode" request of one attempt, its keys in the order they are sent.
QList<std::pair<QString, QVariant>> videoTranscodeRequest(const QString &inputPath, bool applyEncoderSettings,
                                                          const QString &attemptLabel, int durationSeconds,
                                                          int longEdge, bool setBitrate, bool setCbr);

// One transcode attempt on `channel` ("ovix/video"). Fails with VideoTranscodeCancelled, a
// TimeoutException or the video state error; a reply value of the wrong type passes through.
// A non-empty `job` goes along as "job", so a cancel of that job stops this one and no other.
QCoro::Task<TranscodedVideo> transcodeVideoForSend(HostChannel &channel, QString inputPath,
                                                   bool applyEncoderSettings, QString attemptLabel,
                                                   int durationSeconds, int longEdge, bool setBitrate,
                                                   bool setCbr, QString job = {});

// Asks the channel to stop a transcode: the one of `job`, or without one the running one; a
// missing native side and a native error are ignored.
QCoro::Task<void> cancelVideoTranscode(HostChannel &channel, QString job = {});

// The profile and level of an H.264 file; "-" and "-" when it cannot be read.
H264ProfileLevelLabel h264LabelOfFile(const QString &path);

} // namespace orvane::media

namespace orvane::media {

// A reply value of another type than the request expects; ends the pipeline unchanged.
class VideoReplyTypeError : public Failure
{
public:
    using Failure::Failure;
};

} // namespace orvane::media
