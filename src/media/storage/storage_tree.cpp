/*
 * Opens a root folder and walks the tree below it by descriptor, adding up the regular files and
 * deleting them on request. The StorageRoot constructor settles the state and keeps a descriptor
 * only for a real folder; walk hands that one, or one for a direct subfolder, to a
 * StorageTreeWalk. There folder lists the names and entry handles them one by one, calling folder
 * again for subfolders. Both share the byte count and the first failure, which stops the loops at
 * each level.
 */
#include "media/storage/storage_tree.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::media {
namespace {

// Each level holds two descriptors; our caches are one or two levels deep.
constexpr int kStorageTreeMaxDepth = 64;

// A link at the last step makes the open fail, with ELOOP or ENOTDIR depending on the flags and
// the system, so the callers treat both codes alike.
constexpr int kStorageOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct StorageTreeWalk
{
    const StorageRoot::Visit &visit;
    bool remove;
    qint64 bytes = 0;
    std::optional<QString> failure;

    QString failedText() const { return remove ? kStorageClearFailed : kStorageReadFailed; }

    // Walks the open folder `dirfd` (still owned by the caller).
    void folder(int dirfd, int depth, const QString &first)
    {
        // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate
        // and `dirfd` stays open for the calls in entry and for the caller.
        const int listed = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
        DIR *dir = listed >= 0 ? fdopendir(listed) : nullptr;
        if (!dir) {
            if (listed >= 0)
                ::close(listed);
            failure = failedText();
            return;
        }
        while (!failure) {
            // readdir returns null both at the end and on an error; only an errno cleared
            // beforehand tells the two apart.
            errno = 0;
            const dirent *item = readdir(dir);
            if (!item) {
                if (errno != 0)
                    failure = failedText();
                break;
            }
            const char *name = item->d_name;
            if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
                continue;
            entry(dirfd, name, depth, first);
        }
        closedir(dir);
    }

    void entry(int dirfd, const char *name, int depth, const QString &first)
    {
        struct stat info {};
        if (fstatat(dirfd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) // gone since it was listed
                failure = failedText();
            return;
        }
        if (S_ISREG(info.st_mode)) {
            // Whatever stands under the name now, unlinkat removes that entry itself: a link
            // swapped in is removed as a link, its target untouched.
            if (remove && unlinkat(dirfd, name, 0) != 0) {
                if (errno != ENOENT)
                    failure = failedText();
                return;
            }
            // When removing, this is reached only after the unlink succeeded, so a file that could
            // not be deleted is not counted.
            const qint64 size = qint64(info.st_size);
            bytes += size;
            visit(size, first);
            return;
        }
        if (!S_ISDIR(info.st_mode))
            return; // links, devices, pipes, sockets
        // The root is depth 0, so a folder at depth 63 is still read and a folder inside that one
        // fails the walk.
        if (depth + 1 >= kStorageTreeMaxDepth) {
            failure = kStorageTooDeep;
            return;
        }
        const int sub = openat(dirfd, name, kStorageOpenFolder);
        if (sub < 0) {
            // Gone, or swapped for a link since it was measured: nothing to follow.
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                failure = failedText();
            return;
        }
        // The name becomes `first` only at depth 0 and is passed on unchanged below: for a/b/file
        // under the root the visitor gets "a".
        folder(sub, depth + 1, depth == 0 ? QFile::decodeName(name) : first);
        ::close(sub);
    }
};

} // namespace

bool storageSingleName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

StorageRoot::StorageRoot(const QString &path, bool mustOwn)
{
    if (path.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(path);
    struct stat seen {};
    if (lstat(native.constData(), &seen) != 0) {
        state_ = errno == ENOENT || errno == ENOTDIR ? StorageRootState::missing : StorageRootState::failed;
        return;
    }
    if (S_ISLNK(seen.st_mode)) {
        state_ = StorageRootState::link;
        return;
    }
    if (!S_ISDIR(seen.st_mode))
        return; // missing
    if (mustOwn && seen.st_uid != geteuid()) {
        state_ = StorageRootState::foreign;
        return;
    }
    const int fd = open(native.constData(), kStorageOpenFolder);
    if (fd < 0) {
        if (errno == ENOENT)
            state_ = StorageRootState::missing;
        else if (errno == ELOOP || errno == ENOTDIR)
            state_ = StorageRootState::link; // swapped for a link since it was looked at
        else
            state_ = StorageRootState::failed;
        return;
    }
    struct stat opened {};
    // Device and inode must match what lstat saw, so that the ownership check above holds for the
    // folder actually opened. A mismatch is reported as a link.
    if (fstat(fd, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) {
        ::close(fd);
        state_ = StorageRootState::link;
        return;
    }
    fd_ = fd;
    state_ = StorageRootState::folder;
}

StorageRoot::~StorageRoot()
{
    if (fd_ >= 0)
        ::close(fd_);
}

StorageRoot::Outcome StorageRoot::walk(const Visit &visit, bool remove, const QString &child) const
{
    Outcome outcome;
    if (fd_ < 0)
        return outcome;
    StorageTreeWalk walker{visit, remove};
    if (child.isEmpty()) {
        walker.folder(fd_, 0, QString());
    } else {
        // openat would resolve ".." or "a/b" to something other than a direct subfolder; such a
        // name gives 0 bytes and no failure.
        if (!storageSingleName(child))
            return outcome;
        const int sub = openat(fd_, QFile::encodeName(child).constData(), kStorageOpenFolder);
        if (sub < 0) {
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                outcome.failure = walker.failedText();
            return outcome;
        }
        walker.folder(sub, 1, child);
        ::close(sub);
    }
    outcome.bytes = walker.bytes;
    outcome.failure = walker.failure;
    return outcome;
}

} // namespace orvane::media
