#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

struct FileDialogRequest
{
    QString title;
    QString filter; // Qt's filter form: "图片 (*.png *.jpg)"
    bool allowMultiple = true;
};

// The open and save dialogs of the desktop. Every text of a request is data for the dialog
// (a name field, a title); nothing is ever spliced into a command line or a script. Declared
// here, below the widgets, so the host channel's pickers can open them; the Qt dialogs
// themselves live with the composer (QtFileDialogPort).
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

} // namespace orvane
