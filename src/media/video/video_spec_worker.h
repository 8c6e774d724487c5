#pragma once

#include "media/video/video_spec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane::media {

// One transcoded-video check, copied whole to a background worker.
struct TranscodedCheckMsg
{
    int width = 0;
    int height = 0;
    qint64 size = 0;
    int duration = 0; // whole seconds
    QString extension;
    QString stage;
    QByteArray bytes;
};

// What the worker hands back for a rejection: the reason's name, the user text and the log
// line, which the caller writes (the log lives on the UI thread).
struct TranscodedCheckAnswer
{
    QString reasonName;
    QString text;
    QString logLine;
};

// The worker's function: the check without logging.
std::optional<TranscodedCheckAnswer> transcodedVideoCheckEntry(const TranscodedCheckMsg &msg);

// checkTranscodedVideo in place up to 1 MiB, in a worker ("checkTranscodedVideo") above;
// the same answer either way, and never before the caller's next turn of the event loop.
QCoro::Task<std::optional<VideoSpecHit>> checkTranscodedVideoOffMain(QByteArray bytes, int durationSeconds,
                                                                     QString extension, int width, int height,
                                                                     qint64 size,
                                                                     QString stage = QStringLiteral("transcoded"));

} // namespace orvane::media
