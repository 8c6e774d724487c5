#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;

namespace orvane {

struct FileDialogRequest
{
    QString title;
    QString filter; // Qt's filter form: "图片 (*.png *.jpg)"
    bool allowMultiple = true;
};

// The open and save dialogs of the desktop. Every text of a request is data for the dialog
// (a name field, a title); nothing is ever spliced into a command line or a script.
class FileDialogPort
{
public:
    virtual ~FileDialogPort() = default;

    // The chosen paths; empty when cancelled. Fails when no dialog can be shown.
    virtual QCoro::Task<QStringList> open(FileDialogRequest request) = 0;
    // The chosen path; none when cancelled or when no dialog can be shown. `suggestedName`
    // fills the dialog's name field as it is.
    virtual QCoro::Task<std::optional<QString>> save(QString title, QString suggestedName) = 0;
};

// The program's dialogs: Qt's file dialog, shown window-modal and awaited without a nested
// event loop.
class QtFileDialogPort final : public FileDialogPort
{
public:
    QCoro::Task<QStringList> open(FileDialogRequest request) override;
    QCoro::Task<std::optional<QString>> save(QString title, QString suggestedName) override;
};

// Sets up a save dialog with the suggested name in its name field (exposed for tests).
void prepareSaveDialog(QFileDialog &dialog, const QString &title, const QString &suggestedName);

} // namespace orvane
