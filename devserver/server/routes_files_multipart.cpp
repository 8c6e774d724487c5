/*
 * Takes one named part out of a multipart/form-data body held wholly in memory. multipartFilePart
 * gets the boundary from the content type, then steps from delimiter to delimiter and reads the
 * part headers until the name matches. Framing that breaks the expected pattern ends in none, not
 * in a partial file.
 */
#include "devserver/server/routes_files_multipart.h"

#include <QList>

namespace orvane {

namespace {

// The value of a "key=value" parameter in a header, quotes removed.
QByteArray multipartParameter(const QByteArray &header, const QByteArray &key)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        const qsizetype eq = piece.indexOf('=');
        // The key must be passed in lower case. Pieces without "=", such as "form-data", are
        // skipped.
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

std::optional<MultipartFilePart> multipartFilePart(const QByteArray &contentType, const QByteArray &body,
                                                   const QByteArray &field)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray boundary = multipartParameter(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    // A boundary of "abc" appears in the body as "--abc", and as "--abc--" at the end.
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            return std::nullopt; // the closing delimiter: no such part
        if (body.mid(start, 2) != "\r\n")
            return std::nullopt;
        start += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", start);
        if (headEnd < 0)
            return std::nullopt;
        // The line break before the delimiter belongs to the framing, so it is part of the search
        // and stays out of the file's bytes.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return std::nullopt;
        MultipartFilePart part;
        QByteArray name;
        for (const QByteArray &line : body.mid(start, headEnd - start).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                name = multipartParameter(value, "name");
                part.fileName = QString::fromUtf8(multipartParameter(value, "filename"));
            } else if (key == "content-type") {
                part.contentType = QString::fromUtf8(value);
            }
        }
        if (name == field) {
            // With headEnd at 100 and next at 150, the content starts at 104 and is 46 bytes long.
            part.bytes = body.mid(headEnd + 4, next - headEnd - 4);
            return part;
        }
        // Steps over the line break so that at points to the delimiter itself, as it did in the
        // first round.
        at = next + 2;
    }
    return std::nullopt;
}

} // namespace orvane
