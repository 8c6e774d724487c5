#include "desktop/ports/dsk_file_picker.h"

#include "core/async/signal_once.h"
#include "core/transport/errors.h"
#include "desktop/host/desktop_host.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace orvane {

namespace {

// Opened and awaited, not the static getters: their nested loop would return into a page
// that was deleted while the dialog was up.
QCoro::Task<QStringList> openFileDialog(bool allowMultiple)
{
    QPointer<QFileDialog> dialog =
        new QFileDialog(nullptr, QStringLiteral("选择文件"), {}, QStringLiteral("所有文件 (*)"));
    dialog->setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QCoro::Task<void> finished = signalOnce(dialog.data(), &QDialog::finished, dialog.data());
    dialog->open();
    co_await std::move(finished);
    if (!dialog)
        co_return QStringList{};
    const QStringList paths = dialog->result() == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
    dialog->deleteLater();
    co_return paths;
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
