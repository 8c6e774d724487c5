#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// One image of the desktop draft. A dropped image file keeps only its first bytes (enough to
// recognise it) with its path and size; a pasted one keeps the whole image.
struct WinComposerImage
{
    QString id;
    QByteArray bytes;
    QString name;
    QString sourcePath; // empty when `bytes` is the whole image
    qint64 byteSize = 0; // 0 when unknown

    bool operator==(const WinComposerImage &) const = default;
};

// One file of the desktop draft.
struct WinComposerFile
{
    QString id;
    QString name;
    QString path; // trimmed
    qint64 byteSize = 0;

    bool operator==(const WinComposerFile &) const = default;
};

// Draft ids: only in-memory keys for removal, unique within the process.
QString winComposerImageId(qint64 byteCount, const QString &sourcePath, const QString &name);
QString winComposerFileId(qint64 byteSize, const QString &path, const QString &name);

// What follows the last "/" or "\"; "file" when that is empty.
QString dskBaseName(const QString &path);

} // namespace orvane
