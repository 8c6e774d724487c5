#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

struct MultipartFilePart
{
    QString fileName;
    QString contentType;
    QByteArray bytes;
};

// The part of a multipart/form-data body with the given field name; none when the content
// type is not multipart with a boundary, the body is cut short, or no such part exists.
std::optional<MultipartFilePart> multipartFilePart(const QByteArray &contentType, const QByteArray &body,
                                                   const QByteArray &field);

} // namespace orvane
