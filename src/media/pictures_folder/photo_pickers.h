#pragma once

#include "media/files/picked_local_file.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvane {

namespace media {
class HostChannel;
}

// A video chosen by the native video picker; always on disk, never carried as bytes.
struct PickedVideoFile
{
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<QString> mime;

    bool operator==(const PickedVideoFile &) const = default;
};

inline const QString kPickedFileBytesRefused = QStringLiteral("大文件通道不得回传字节");
inline const QString kPickedVideoBytesRefused = QStringLiteral("视频通道不得回传字节");

// A picker reply ("pickPhoto", "pickFile") as a picked file: the path form when it names a
// path (with a size above 0), else the bytes form; none when cancelled or malformed. A reply
// carrying a path and bytes together fails with StateError kPickedFileBytesRefused.
std::optional<PickedLocalFile> pickedFileFromChannel(const QVariant &reply);

// A "pickVideo" reply as a picked video (trimmed name and path, size above 0); none when
// cancelled or malformed. Any bytes in the reply fail with StateError kPickedVideoBytesRefused.
std::optional<PickedVideoFile> pickedVideoFromChannel(const QVariant &reply);

// One file from the photo channel's picker: the photo picker when the accept text asks for
// images, else the file picker. None when the user cancelled. The channel's failures
// (missing implementation, native errors) reach the caller unchanged. The channel outlives
// the call (process-wide, or owned by the caller's frame).
QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(media::HostChannel &photo, std::optional<QString> accept);

// One video from the photo channel's video picker; none when the user cancelled.
QCoro::Task<std::optional<PickedVideoFile>> pickVideoFile(media::HostChannel &photo, std::optional<QString> accept);

} // namespace orvane
