#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::media {

inline constexpr char16_t kVideoInputPrefix[] = u"orvane_vin_";

// Writes the video to a new "orvane_vin_<microseconds>.<ext>" file in the private temporary
// folder (created exclusively, owner only), flushed, and returns its path. The extension is
// the name's ("mp4" when it has none usable). Fails with the video state error.
QString writeVideoTemp(const QByteArray &bytes, const QString &name);

// The bytes of a transcoded file: read in place up to 1 MiB, in a worker ("readTranscoded")
// above. A missing or empty file, or an empty read, fails with the video state error.
QCoro::Task<QByteArray> readTranscodedBytes(QString path);

// Deletes a temporary video file of ours. An empty path, a missing file and every failure
// are ignored, and so is a path outside the private temporary folder: the pipeline may be
// handed the user's own file, which is never ours to delete.
void deleteVideoTemp(const QString &path);

} // namespace orvane::media
