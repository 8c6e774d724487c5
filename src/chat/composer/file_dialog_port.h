#pragma once

#include "media/files/file_dialog_port.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QFileDialog;

namespace orvane {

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
