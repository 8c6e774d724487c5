#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace orvane {

class FileDialogPort;

// The chosen paths that are existing files of at least one byte, with their base names (the
// text after the last slash or backslash; "file" when that is empty) and sizes.
QList<DskPickedFile> dskPickedFiles(const QStringList &paths);

// The live file picker: the platform's open-file dialog on the desktop host, nothing off it.
class DskDesktopFilePicker final : public DskFilePickerMemory
{
public:
    // Yields the chosen paths (none when cancelled); the open dialog of `dialogs` unfiltered
    // by default.
    using Dialog = std::function<QCoro::Task<QStringList>(bool allowMultiple)>;

    // `dialogs`: the program's file dialogs when none.
    explicit DskDesktopFilePicker(Dialog dialog = {}, std::shared_ptr<FileDialogPort> dialogs = {});
    ~DskDesktopFilePicker() override;

    // Fail with a Failure "无法选择文件" when the dialog cannot be run.
    QCoro::Task<QList<DskPickedFile>> pick(bool allowMultiple = true) override;
    // Through pickLocalFile: the dialog filtered to the accept text's types.
    QCoro::Task<std::optional<PickedLocalFile>> pickOne(std::optional<QString> accept) override;

private:
    std::shared_ptr<FileDialogPort> dialogs_;
    Dialog dialog_;
};

} // namespace orvane
