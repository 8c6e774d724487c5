#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QStringList>
#include <functional>

namespace orvane {

// The chosen paths that are existing files of at least one byte, with their base names (the
// text after the last slash or backslash; "file" when that is empty) and sizes.
QList<DskPickedFile> dskPickedFiles(const QStringList &paths);

// The live file picker: the platform's open-file dialog on the desktop host, nothing off it.
class DskDesktopFilePicker final : public DskFilePickerMemory
{
public:
    // Yields the chosen paths (none when cancelled); the open-file dialog by default.
    using Dialog = std::function<QCoro::Task<QStringList>(bool allowMultiple)>;

    explicit DskDesktopFilePicker(Dialog dialog = {});

    // Fails with a Failure "无法选择文件" when the dialog cannot be run.
    QCoro::Task<QList<DskPickedFile>> pick(bool allowMultiple = true) override;

private:
    Dialog dialog_;
};

} // namespace orvane
