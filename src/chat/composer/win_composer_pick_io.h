#pragma once

#include "chat/composer/file_dialog_port.h"
#include "chat/composer/win_composer_draft.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

namespace orvane {

// An image file or clipboard block is taken only with 1 to 30 MiB.
inline constexpr qint64 kComposerImageMaxBytes = 31'457'280;
inline constexpr int kComposerPickMaxImages = 9;

// The whole image read from a local file with an image extension, 1 to 30 MiB and image
// bytes; none otherwise.
std::optional<WinComposerImage> composerImageFromPath(const QString &path);

// The composer's image dialog: the first 9 chosen files that are images; empty when
// cancelled. Fails with "无法选择图片" when the dialog cannot be shown and with "无法读取图片"
// when no chosen file is an image.
QCoro::Task<QList<WinComposerImage>> pickWinComposerImages(std::shared_ptr<FileDialogPort> dialogs);

} // namespace orvane
