/*
 * Reads, replaces, streams, renames and removes files through POSIX calls that do not follow a
 * link at the final name. PrivateFd holds a file's descriptor until it is closed or handed to a
 * QFile, and an opened file is examined through that descriptor, so the file checked is the file
 * used. The readers report a missing or unsuitable file as an empty result, while other trouble
 * throws SecureStorageFailure. Purging a folder is the exception: it ignores failures.
 */
#include "platform/private_file_io.h"

#include "platform/secure_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvane {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;

// Closes the descriptor on every way out.
class PrivateFd
{
public:
    explicit PrivateFd(int fd) : fd_(fd) {}
    ~PrivateFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Two owners would close the same number twice, and the second close could hit a file opened
    // in between.
    PrivateFd(const PrivateFd &) = delete;
    PrivateFd &operator=(const PrivateFd &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over to a new owner.
    int release() { return std::exchange(fd_, -1); }
    // Closes now so that a failing close (a delayed write error) can be reported.
    bool close()
    {
        // Cleared first, so the destructor does not close the number again even when close()
        // reports an error.
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The error code is a parameter because cleanup can change errno; callers that clean up first save
// it beforehand.
[[noreturn]] void failPrivateFile(const char *what, int error)
{
    throw SecureStorageFailure(QLatin1String(what) + QStringLiteral(": ")
                               + QString::fromStdString(std::generic_category().message(error)));
}

bool writeAllPrivate(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered: if 4096 of 10000 were taken, the next turn
        // offers the remaining 5904.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO gives the caller something to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

void makePrivateFolder(const QString &path)
{
    // cleanPath drops a trailing slash: "/a/b/" becomes "/a/b", whose parent is "/a". With the
    // slash left on, the parent would come out as "/a/b" and the open below would follow a link.
    const QString clean = QDir::cleanPath(path);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(clean).absolutePath()))
        throw SecureStorageFailure(QStringLiteral("cannot create the storage folder"));
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), kPrivateFolderMode) != 0 && errno != EEXIST)
        failPrivateFile("cannot create the storage folder", errno);
    // Opened without following, so that the mode change below cannot land on a folder that a
    // link points to.
    const PrivateFd folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        failPrivateFile("the storage folder is not a plain folder", errno);
    // Needed for a folder that already existed with wider rights, since mkdir sets the mode only
    // on one it creates.
    if (::fchmod(folder.get(), kPrivateFolderMode) != 0)
        failPrivateFile("cannot make the storage folder private", errno);
}

std::optional<QByteArray> readPrivateFile(const QString &path, qint64 maxSize)
{
    // Non-blocking, so that opening a pipe returns at once instead of waiting for a writer.
    const PrivateFd file(::open(QFile::encodeName(path).constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        // Nothing under the name, a link refused by O_NOFOLLOW, or a socket: none of them is a
        // stored value.
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO)
            return std::nullopt;
        failPrivateFile("cannot open a stored value", errno);
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0)
        failPrivateFile("cannot read a stored value", errno);
    if (!S_ISREG(info.st_mode) || info.st_size > maxSize)
        return std::nullopt;

    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failPrivateFile("cannot read a stored value", errno);
        if (n == 0)
            return bytes;
        // The file grew after the size check: still not ours to hold.
        if (bytes.size() + n > maxSize)
            return std::nullopt;
        bytes.append(chunk, qsizetype(n));
    }
}

void replacePrivateFile(const QString &path, const QByteArray &bytes)
{
    // A fresh name next to the target (created exclusively, 0600) that is then renamed over
    // the target's name: rename replaces a link itself, so nothing outside is written.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    // mkostemp writes the chosen name into temp. It lies in the target's own folder because rename
    // cannot cross file systems.
    PrivateFd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (!file.valid())
        failPrivateFile("cannot write a stored value", errno);
    // The order matters: the data is complete, flushed to disk and closed before the rename makes
    // it visible. The first step to fail skips the others and leaves the old file in place.
    if (!writeAllPrivate(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close()) {
        const int error = errno;
        ::unlink(temp.constData());
        failPrivateFile("cannot write a stored value", error);
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        failPrivateFile("cannot write a stored value", error);
    }
}

void removePrivateFile(const QString &path)
{
    // A name that is already gone counts as removed; for a link, unlink takes the link and not its
    // target.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        failPrivateFile("cannot remove a stored value", errno);
}

std::optional<qint64> privateFileSize(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        failPrivateFile("cannot read a stored value", errno);
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

namespace {

// Hands an open descriptor to a QFile that closes it.
std::unique_ptr<QFile> privateFileOf(PrivateFd &fd, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.get(), mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        throw SecureStorageFailure(QStringLiteral("cannot open a stored value"));
    // Given up only after open succeeded; until then PrivateFd still closes it, and afterwards the
    // QFile does.
    fd.release();
    return file;
}

} // namespace

std::unique_ptr<QFile> openPrivateFileForRead(const QString &path)
{
    PrivateFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == ENOTDIR)
            return nullptr;
        failPrivateFile("cannot open a stored value", errno);
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        failPrivateFile("cannot read a stored value", errno);
    if (!S_ISREG(info.st_mode))
        return nullptr;
    // Reads of a regular file never block; the flag only kept a pipe from holding the open.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        failPrivateFile("cannot read a stored value", errno);
    return privateFileOf(fd, QIODevice::ReadOnly);
}

// Starts afresh for an offset of 0 or less, otherwise continues an existing file there. With
// offset 4096, a file of 5000 bytes is cut to 4096, one of 4096 keeps its length, and one of 3000
// throws.
std::unique_ptr<QFile> openPrivateFileForWrite(const QString &path, qint64 offset)
{
    const QByteArray name = QFile::encodeName(path);
    if (offset <= 0) {
        // A fresh file of our own: nothing that stood under the name is written through.
        removePrivateFile(path);
        // O_EXCL makes the open fail if something took the name after the removal.
        PrivateFd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid())
            failPrivateFile("cannot write a stored value", errno);
        return privateFileOf(fd, QIODevice::WriteOnly);
    }
    PrivateFd fd(::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        failPrivateFile("cannot write a stored value", errno);
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        failPrivateFile("cannot write a stored value", errno);
    if (!S_ISREG(info.st_mode) || info.st_size < offset)
        throw SecureStorageFailure(QStringLiteral("the stored value is not what was written"));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (::fchmod(fd.get(), 0600) != 0 || (info.st_size > offset && ::ftruncate(fd.get(), offset) != 0)
        || flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        failPrivateFile("cannot write a stored value", errno);
    auto file = privateFileOf(fd, QIODevice::WriteOnly);
    // The descriptor starts at position 0, so without the seek new data would overwrite the
    // beginning.
    if (!file->seek(offset))
        throw SecureStorageFailure(QStringLiteral("cannot write a stored value"));
    return file;
}

void renamePrivateFile(const QString &from, const QString &to)
{
    // An existing target file is replaced in one step; both names must be on the same file system,
    // or rename fails.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        failPrivateFile("cannot rename a stored value", errno);
}

// Best effort: a folder that cannot be opened, or an entry that cannot be examined, is passed over
// in silence. Subfolders stay, and keepNames holds bare file names, not paths.
void purgePrivateFolder(const QString &folder, const QStringList &keepNames)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    // On success the stream owns dirFd, so it is closed by hand only when this fails; the number
    // stays usable for the calls below.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (keepNames.contains(QFile::decodeName(raw)))
            continue;
        struct stat info = {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        // unlinkat never follows: a link goes, its target stays.
        (void)::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir); // closes dirFd too
}

} // namespace orvane
