#pragma once

#include "chat/composer/win_composer_draft.h"

#include <QList>

namespace orvane {

class ClipboardSource;

// The images on the clipboard, trying in order: the images of a copied file list (at most
// 9), a PNG by name ("paste.png"), a bitmap with version-5 or plain header ("paste.bmp").
// Never fails: empty when the clipboard cannot be read or holds no image.
QList<WinComposerImage> readWinClipboardImages(ClipboardSource &clipboard);

} // namespace orvane
