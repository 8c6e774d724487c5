#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <memory>

namespace orvane {

// The temporary copy of a byte upload: a new file with an unpredictable name in a private
// folder, readable and writable by the user alone, one per upload. It is removed by remove()
// or, at the latest, when the object goes.
class UploadTempFile
{
public:
    // Writes and flushes the bytes into `folder`; the extension is kept only when it is plain
    // (letters and digits). Fails with StateError "临时文件写入失败".
    static std::unique_ptr<UploadTempFile> create(const QString &folder, const QByteArray &bytes, const QString &ext);

    QString path() const { return path_; }
    // Closes and deletes the file; failures are ignored.
    void remove();

    UploadTempFile(const UploadTempFile &) = delete;
    UploadTempFile &operator=(const UploadTempFile &) = delete;
    ~UploadTempFile();

private:
    UploadTempFile() = default;

    QTemporaryFile file_;
    QString path_;
};

} // namespace orvane
