#pragma once

#include "media/host_channel.h"
#include "media/video/video_send_plan.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::media {

// Makes a picked video sendable: transcodes it on `channel` in up to three attempts (with our
// bit-rate plan at 1920, then the encoder's defaults or 1280), checks every output and deletes
// every temporary file it owns, however it ends. An output more than a second shorter than
// `durationSeconds` (the probed input) was cut at its byte budget: the attempt has no usable
// file and the next one runs. Exactly one of `bytes` and `path` carries the
// video: a non-empty path is used as it is (and deleted at the end only when it lies in our
// private temporary folder), else the bytes are written to a new temporary input.
// Fails with VideoTranscodeCancelled, a TimeoutException, or a StateError whose message is the
// user text. `job` names the transcode on the channel, so a cancel reaches this video only.
QCoro::Task<VideoSendPayload> prepareVideoForSend(HostChannel &channel, QByteArray bytes, int durationSeconds,
                                                  QString name, QString path, QString job = {});

} // namespace orvane::media
