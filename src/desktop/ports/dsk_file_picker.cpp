#include "desktop/ports/dsk_file_picker.h"

#include "core/errors.h"
#include "desktop/host/desktop_host.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace orvane {

namespace {

QCoro::Task<QStringList> openFileDialog(bool allowMultiple)
{
    const QString title = QStringLiteral("选择文件");
    const QString filter = QStringLiteral("所有文件 (*)");
    if (allowMultiple)
        co_return QFileDialog::getOpenFileNames(nullptr, title, {}, filter);
    const QString path = QFileDialog::getOpenFileName(nullptr, title, {}, filter);
    co_return path.isEmpty() ? QStringList{} : QStringList{path};
}

} // namespace

QList<DskPickedFile> dskPickedFiles(const QStringList &paths)
{
    QList<DskPickedFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() < 1)
            continue;
        const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        QString name = path.mid(slash + 1);
        if (name.isEmpty())
            name = QStringLiteral("file");
        files.append({name, path, info.size()});
    }
    return files;
}

DskDesktopFilePicker::DskDesktopFilePicker(Dialog dialog) : dialog_(std::move(dialog))
{
    if (!dialog_)
        dialog_ = openFileDialog;
}

QCoro::Task<QList<DskPickedFile>> DskDesktopFilePicker::pick(bool allowMultiple)
{
    countPick();
    if (!dskDesktopHost())
        co_return QList<DskPickedFile>{};
    Dialog dialog = dialog_;
    QStringList paths;
    try {
        paths = co_await dialog(allowMultiple);
    } catch (...) {
        throw StateError(QStringLiteral("无法选择文件"));
    }
    co_return dskPickedFiles(paths);
}

} // namespace orvane
