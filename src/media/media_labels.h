#pragma once

#include <QString>
#include <QtGlobal>

namespace orvane::media {

// The colour family of a file bubble.
enum class FileTone { Doc, Sheet, Slides, Image, Video, Audio, Archive, Generic };

// "1023 B", "1.0 KB", "38.1 MB" (MB is the largest unit of the chat labels); negative reads 0 B.
QString formatByteSize(qint64 bytes);
// Whole seconds with the double prime: "12″".
QString formatDurationSeconds(int seconds);
// Exact lower-case match of the extension.
FileTone fileToneOf(const QString &ext);
// The short badge of a file bubble ("PDF", "JPG", "DOC"); "?" for unknown types.
QString fileTypeMark(const QString &ext);

// Video or voice by extension or MIME type; `mime` may be empty.
bool looksLikeVideo(const QString &name, const QString &mime = {});
bool looksLikeAudio(const QString &name, const QString &mime = {});

// The bare name with its extension replaced; a name whose only dot leads keeps it.
QString replaceExt(const QString &name, const QString &ext);

} // namespace orvane::media
