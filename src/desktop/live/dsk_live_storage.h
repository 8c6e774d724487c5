#pragma once

#include "media/storage/storage_scan.h"

#include <QString>
#include <memory>

class QWidget;

namespace orvane {

struct ChatRunServices;

// This device's storage: the folders of the process's chat caches (caches of their own when
// the run has none: the same folders) and `updateFolder` as the cache root.
media::StorageDevice dskStorageDevice(std::shared_ptr<ChatRunServices> chat, QString updateFolder);

// Pushes the storage page framed over the window of `from`; it scans that device.
void dskOpenStorage(QWidget *from, std::shared_ptr<ChatRunServices> chat, QString updateFolder);

} // namespace orvane
