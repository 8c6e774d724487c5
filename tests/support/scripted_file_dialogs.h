#pragma once

#include "media/files/file_dialog_port.h"

#include <QList>
#include <QStringList>

namespace orvane::test {

// The open dialog as a test drives it: records every request and answers the scripted paths;
// the save dialog is always cancelled.
class ScriptedFileDialogs final : public FileDialogPort
{
public:
    QCoro::Task<QStringList> open(FileDialogRequest request) override
    {
        requests.append(request);
        co_return QStringList(chosen); // a copy: a returned member would be moved from
    }
    QCoro::Task<std::optional<QString>> save(QString, QString) override { co_return std::nullopt; }

    QStringList chosen;
    QList<FileDialogRequest> requests;
};

} // namespace orvane::test
