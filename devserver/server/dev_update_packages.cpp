/*
 * Stores update packages as files in one private folder and serves them whole or in part. A name
 * is checked before it becomes a path, both when storing and when serving. Serving opens the file
 * once and takes its size, its range and its bytes from that one descriptor, so replacing the
 * package meanwhile does not mix two files.
 */
#include "devserver/server/dev_update_packages.h"

#include "core/transport/errors.h"
#include "platform/private_file_io.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr qsizetype kMaxPackageNameChars = 128;

// Opens a kept package for reading, never through a link and never anything but a regular
// file (a pipe would block the server).
class DevPackageFd
{
public:
    explicit DevPackageFd(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat info = {};
        // Checks the opened descriptor and not the path, so the file examined is the one later
        // read.
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd_);
            // Marks the descriptor as gone, or the destructor would close it a second time.
            fd_ = -1;
        }
        size_ = fd_ >= 0 ? qint64(info.st_size) : -1;
    }
    ~DevPackageFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    DevPackageFd(const DevPackageFd &) = delete;
    DevPackageFd &operator=(const DevPackageFd &) = delete;

    bool valid() const { return fd_ >= 0; }
    qint64 size() const { return size_; }
    std::optional<QByteArray> read(qint64 first, qint64 length) const
    {
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            // One call may bring fewer bytes than asked: if 60 of 100 arrive, the next asks for 40
            // at first + 60.
            const ssize_t n = ::pread(fd_, bytes.data() + done, size_t(length - done), off_t(first + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt; // shorter than it was a moment ago
            done += n;
        }
        return bytes;
    }

private:
    int fd_;
    qint64 size_ = -1;
};

} // namespace

// Made absolute once, so a later change of working directory does not move the folder.
DevUpdatePackages::DevUpdatePackages(QString folder) : folder_(QDir(folder).absolutePath())
{
    makePrivateFolder(folder_);
}

bool DevUpdatePackages::validName(const QString &name)
{
    // The slash is not in the set, so pathOf() can join an accepted name to the folder without
    // leaving it.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return name.size() <= kMaxPackageNameChars && name != QLatin1String(".") && name != QLatin1String("..")
        && allowed.match(name).hasMatch();
}

QString DevUpdatePackages::pathOf(const QString &name) const
{
    return folder_ + QLatin1Char('/') + name;
}

void DevUpdatePackages::store(const QString &name, const QByteArray &bytes)
{
    if (!validName(name))
        throw Failure(QStringLiteral("a package name is letters, digits, \".\", \"_\" and \"-\", not \".\" or \"..\""));
    if (bytes.size() > kMaxPackageBytes)
        throw Failure(QStringLiteral("a package holds at most %1 bytes").arg(kMaxPackageBytes));
    // Made again should someone have removed it while the server ran.
    makePrivateFolder(folder_);
    replacePrivateFile(pathOf(name), bytes);
}

std::optional<DevUpdatePackages::Served> DevUpdatePackages::serve(const QString &name,
                                                                const QByteArray &rangeHeader) const
{
    if (!validName(name))
        return std::nullopt;
    const DevPackageFd file(pathOf(name));
    if (!file.valid())
        return std::nullopt;
    Served served{httpByteRange(rangeHeader, file.size()), {}};
    // The range cannot be met, so the status goes back with no bytes and nothing is read.
    if (served.range.status == 416)
        return served;
    std::optional<QByteArray> bytes = file.read(served.range.first, served.range.length);
    if (!bytes)
        return std::nullopt;
    served.bytes = std::move(*bytes);
    return served;
}

} // namespace orvane
