#pragma once

#include "qtmedia/qt_media_module.h"

namespace orvane::media {

// The program's Qt Multimedia library, loaded on first use from beside the program (or from the
// build tree, for a program that runs there). Null when it cannot be loaded: whatever needs it
// then fails as it does without a sound device or a camera.
qtmedia::Module *qtMedia();

} // namespace orvane::media
