#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

// A local file picked for upload, in one of two forms: its path and size on disk (the bytes
// stay there until a caller reads them), or its bytes with an empty path and size 0.
struct PickedLocalFile
{
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<QByteArray> bytes;
    std::optional<QString> mime;

    bool operator==(const PickedLocalFile &) const = default;
};

} // namespace orvane
