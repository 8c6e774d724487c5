/*
 * Wraps Qt's file dialog in coroutines. open and save each build a dialog without a parent and
 * pass it to runFileDialog, which shows it, waits for its finished signal and disposes of it. A
 * cancelled dialog becomes an empty list from open and no value from save.
 */
#include "chat/composer/file_dialog_port.h"

#include "core/async/signal_once.h"

#include <QFileDialog>
#include <QPointer>

namespace orvane {

namespace {

// Shows the dialog and waits for its answer; the chosen files, or none when cancelled.
QCoro::Task<std::optional<QStringList>> runFileDialog(QPointer<QFileDialog> dialog)
{
    // The wait is set up before the dialog is shown, so its finished signal cannot be missed.
    QCoro::Task<void> finished = signalOnce(dialog.data(), &QFileDialog::finished, dialog.data());
    dialog->open();
    // An abandoned wait counts as a cancel, and the dialog is not touched on that path.
    try {
        co_await std::move(finished);
    } catch (const AbandonedError &) {
        co_return std::nullopt;
    }
    // The QPointer is null if the dialog was deleted during the wait.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QStringList> chosen;
    if (dialog->result() == QDialog::Accepted)
        chosen = dialog->selectedFiles();
    // Deletion is left to the event loop because this code may be running inside the dialog's own
    // finished signal. The chosen files are read before that.
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

void prepareSaveDialog(QFileDialog &dialog, const QString &title, const QString &suggestedName)
{
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Keeps the dialog's question about replacing an existing file; dskSaveChatFileAs relies on it
    // and does not ask again.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(suggestedName);
}

QCoro::Task<QStringList> QtFileDialogPort::open(FileDialogRequest request)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, request.title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!request.filter.isEmpty())
        dialog->setNameFilter(request.filter);
    const std::optional<QStringList> chosen = co_await runFileDialog(dialog);
    co_return chosen.value_or(QStringList{});
}

QCoro::Task<std::optional<QString>> QtFileDialogPort::save(QString title, QString suggestedName)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr);
    prepareSaveDialog(*dialog, title, suggestedName);
    const std::optional<QStringList> chosen = co_await runFileDialog(dialog);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen->first();
}

} // namespace orvane
