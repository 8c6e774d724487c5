/*
 * Turns paths chosen in an open-file dialog into picked-file records. Both picks count the call
 * first, then return empty off the desktop host without opening a dialog; otherwise they await the
 * dialog and replace whatever it throws with one StateError. pick() passes the raw paths through
 * dskPickedFiles(), while pickOne() leaves the choice to pickLocalFile().
 */
#include "desktop/ports/dsk_file_picker.h"

#include "chat/composer/file_dialog_port.h"
#include "chat/composer/pick_local_file.h"
#include "core/transport/errors.h"
#include "desktop/host/desktop_host.h"

#include <QFileInfo>
#include <algorithm>

namespace orvane {

QList<DskPickedFile> dskPickedFiles(const QStringList &paths)
{
    QList<DskPickedFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Folders, missing paths and empty files are left out without an error, so the result can
        // be shorter than the input.
        if (!info.isFile() || info.size() < 1)
            continue;
        // Without a separator both searches give -1 and mid(0) keeps the whole text; "/a/b.txt"
        // gives 2, hence "b.txt".
        const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        QString name = path.mid(slash + 1);
        if (name.isEmpty())
            name = QStringLiteral("file");
        files.append({name, path, info.size()});
    }
    return files;
}

DskDesktopFilePicker::DskDesktopFilePicker(Dialog dialog, std::shared_ptr<FileDialogPort> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtFileDialogPort>()), dialog_(std::move(dialog))
{
    if (!dialog_) {
        dialog_ = [ports = dialogs_](bool allowMultiple) {
            FileDialogRequest request;
            request.title = QStringLiteral("选择文件");
            request.allowMultiple = allowMultiple;
            return ports->open(request);
        };
    }
}

DskDesktopFilePicker::~DskDesktopFilePicker() = default;

QCoro::Task<QList<DskPickedFile>> DskDesktopFilePicker::pick(bool allowMultiple)
{
    countPick();
    if (!dskDesktopHost())
        co_return QList<DskPickedFile>{};
    // Copied into the coroutine frame, so the callable survives if the picker is destroyed while
    // the dialog is open.
    Dialog dialog = dialog_;
    QStringList paths;
    try {
        paths = co_await dialog(allowMultiple);
    } catch (...) {
        throw StateError(QStringLiteral("无法选择文件"));
    }
    co_return dskPickedFiles(paths);
}

QCoro::Task<std::optional<PickedLocalFile>> DskDesktopFilePicker::pickOne(std::optional<QString> accept)
{
    countPick();
    if (!dskDesktopHost())
        co_return std::nullopt;
    std::shared_ptr<FileDialogPort> dialogs = dialogs_;
    std::optional<PickedLocalFile> picked;
    try {
        picked = co_await pickLocalFile(dialogs, std::move(accept));
    } catch (...) {
        throw StateError(QStringLiteral("无法选择文件"));
    }
    co_return picked;
}

} // namespace orvane
