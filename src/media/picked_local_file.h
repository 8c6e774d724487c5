#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

// A local file picked for upload; its bytes stay on disk unless a caller read them.
struct PickedLocalFile
{
    QString name;
    QString path;
    qint64 size = 0;
    std::optional<QByteArray> bytes;
    // The type the picker or recorder gave ("audio/mp4"); empty when unknown.
    QString mime;

    bool operator==(const PickedLocalFile &) const = default;
};

} // namespace orvane
