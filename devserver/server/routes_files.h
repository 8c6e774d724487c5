#pragma once

#include <QString>
#include <optional>

namespace orvane {

struct DevContext;

// A file kept on this server.
struct DevStoredFile
{
    QString id;
    QString name;
    qint64 sizeBytes = 0;
};

// The file that an absolute address of this server's own downloads names ("<base>/files/<id>"
// with or without the name after it); none for any other address or a file that is not kept.
std::optional<DevStoredFile> devOwnFile(DevContext &context, const QString &url);

} // namespace orvane
