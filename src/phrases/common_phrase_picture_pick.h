#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class FileDialogPort;

// A picture the user chose for a phrase.
struct PickedPhrasePicture
{
    QByteArray bytes;
    QString name;
};

// The filter of the picture dialog.
QString commonPhrasePictureFilter();

// Asks the file dialog for one picture and reads it without ever holding more than the
// original-image limit. None when nothing (or an empty file) was chosen, and when the
// picture is over the limit, which `notice` then tells in the limit's own words. Fails with
// CommonPhraseException "图片无效" for a file that is no picture or whose header claims too many
// pixels (nothing is decoded), and with a Failure when the file cannot be read.
QCoro::Task<std::optional<PickedPhrasePicture>> pickCommonPhrasePicture(std::shared_ptr<FileDialogPort> dialogs,
                                                                        std::function<void(QString)> notice);

} // namespace orvane
