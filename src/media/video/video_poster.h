#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvane::media {

// The packets read before a file counts as having no picture: a clip whose first frame
// needs more is not one we can show a poster of.
inline constexpr int kVideoPosterMaxPackets = 600;
// A picture declaring more than this on either side is refused before anything is decoded.
inline constexpr int kVideoPosterMaxSide = 8192;

// The first frame of the first video stream of a local file that decodes, scaled to fit in
// `box` (never enlarged), upright as the file says it is shown; a null image when there is
// none. Only the file itself is opened (the "file" protocol and the transcoder's video
// demuxers: a playlist or concat list opens nothing), and only an H.264, HEVC or MPEG-4 stream
// is decoded; at most kVideoPosterMaxPackets packets
// are read, so memory does not grow with the file's length. Blocking: run it in a worker.
QImage videoPosterFrame(const QString &path, QSize box);

// The same in a worker ("videoPosterFrame").
QCoro::Task<QImage> videoPosterFrameOffMain(QString path, QSize box);

} // namespace orvane::media
