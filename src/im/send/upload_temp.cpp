/*
 * Writes the bytes of an upload to a temporary file that lives as long as its object. Creation
 * either returns a fully written and flushed file or throws, and the half-made object then deletes
 * what it had opened.
 */
#include "im/send/upload_temp.h"

#include "core/transport/errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {

std::unique_ptr<UploadTempFile> UploadTempFile::create(const QString &folder, const QByteArray &bytes,
                                                       const QString &ext)
{
    // Only a plain extension may shape the name; the key of the upload never does.
    static const QRegularExpression plainExt(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    // "JPG" gives the suffix ".jpg", while "tar.gz" contains a dot and gives none.
    const QString suffix = plainExt.match(ext).hasMatch() ? QStringLiteral(".") + ext.toLower() : QString();
    std::unique_ptr<UploadTempFile> temp(new UploadTempFile());
    temp->file_.setFileTemplate(QDir(folder).filePath(QStringLiteral("orvane_up_XXXXXXXXXXXX") + suffix));
    temp->file_.setAutoRemove(true);
    if (!temp->file_.open())
        throw StateError(QStringLiteral("临时文件写入失败"));
    // Kept as a separate copy, because remove() uses it both for the deletion by name and as the
    // sign that a file still exists.
    temp->path_ = temp->file_.fileName();
    temp->file_.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (temp->file_.write(bytes) != bytes.size() || !temp->file_.flush())
        throw StateError(QStringLiteral("临时文件写入失败"));
    return temp;
}

void UploadTempFile::remove()
{
    if (path_.isEmpty())
        return;
    file_.close();
    file_.remove();
    QFile::remove(path_);
    path_.clear();
}

UploadTempFile::~UploadTempFile() { remove(); }

} // namespace orvane
