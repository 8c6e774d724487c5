#pragma once

#include "media/pictures/avatar_encode.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <variant>

namespace orvane {

// The text an add shows after "转换失败：" when the picture cannot be made into a sticker.
inline const QString kStickerUnusableText = QStringLiteral("无法处理图片");

// A sticker made from a file, or the user text of why it could not be made.
using StickerPngOutcome = std::variant<StickerPng, QString>;

// A picture file is refused before decoding when it is larger than the image limit of sends
// (30 MiB) or its header claims no size or more pixels than the bounded picture reader takes
// (media/pictures/bounded_picture.h): either could make one add take the memory of the whole
// program.
// Reads the file within the image limit, checks the size its header declares, decodes it
// scaled to fit kStickerMaxEdge square (never up), turned upright, and encodes it as PNG with
// its transparency. Any thread.
StickerPngOutcome stickerPngFromFile(const QString &path);

// The same for bytes already read (at most the image limit).
StickerPngOutcome stickerPngFromBytes(const QByteArray &bytes);

// stickerPngFromFile in a background worker; fails with StateError carrying the user text.
QCoro::Task<StickerPng> encodeStickerFile(QString path);

} // namespace orvane
