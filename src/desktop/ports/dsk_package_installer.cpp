/*
 * Checks an update file before the desktop is asked to open it. installApk() makes the path
 * absolute, runs isDebianPackageFile() on it and then calls the opener given at construction; a
 * refusal by either is logged and thrown as the same UpdateInstallException. The check reads no
 * more than the first 68 bytes: the 8-byte archive magic and the 60-byte header of the first
 * member.
 */
#include "desktop/ports/dsk_package_installer.h"

#include "core/base/debug_log.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

const QString kInstallFailedText = QStringLiteral("无法启动安装");

constexpr qsizetype kArMagicBytes = 8;
constexpr qsizetype kArHeaderBytes = 60;

// The first bytes of a file, read without following a link and without waiting on a pipe;
// none when it is not a regular file.
std::optional<QByteArray> debLeadingBytes(const QString &path, qsizetype count)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info = {};
    std::optional<QByteArray> bytes;
    // Asked of the open descriptor, not the path, so the type tested belongs to the very file that
    // is read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray read(count, Qt::Uninitialized);
        qsizetype done = 0;
        // One read may return fewer bytes than asked or be interrupted by a signal, so reading
        // goes on until the count, the end of the file or an error. A short file yields the bytes
        // it has, and the caller must compare the size.
        while (done < count) {
            const ssize_t n = ::read(fd, read.data() + done, size_t(count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        read.truncate(done);
        bytes = read;
    }
    ::close(fd);
    return bytes;
}

} // namespace

bool isDebianPackageFile(const QString &path)
{
    if (!path.endsWith(QLatin1String(".deb")))
        return false;
    const auto bytes = debLeadingBytes(path, kArMagicBytes + kArHeaderBytes);
    if (!bytes || bytes->size() < kArMagicBytes + kArHeaderBytes || !bytes->startsWith("!<arch>\n"))
        return false;
    // Offsets now count from the start of the header: the name fills bytes 0 to 15, the two
    // closing bytes are 58 and 59.
    const QByteArray header = bytes->mid(kArMagicBytes);
    if (header.mid(58, 2) != "`\n")
        return false;
    // GNU ar ends a member name with "/", dpkg-deb does not; both pad with blanks.
    QByteArray name = header.left(16).trimmed();
    // "debian-binary/" followed by two blanks has been trimmed to 14 characters and loses its
    // slash here, leaving the 13 compared below.
    if (name.endsWith('/'))
        name.chop(1);
    return name == "debian-binary";
}

DskPackageInstaller::DskPackageInstaller()
    : DskPackageInstaller([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

DskPackageInstaller::DskPackageInstaller(FileOpener open) : open_(std::move(open)) {}

QCoro::Task<bool> DskPackageInstaller::canInstallApk() { co_return true; }

QCoro::Task<void> DskPackageInstaller::installApk(QString path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty() || !isDebianPackageFile(absolute)) {
        debugLog(QStringLiteral("update install refused: not a Debian package"));
        throw UpdateInstallException(kInstallFailedText);
    }
    if (!open_(QUrl::fromLocalFile(absolute))) {
        debugLog(QStringLiteral("update install: the desktop did not open the package"));
        throw UpdateInstallException(kInstallFailedText);
    }
    co_return;
}

QCoro::Task<void> DskPackageInstaller::requestInstallPermission() { co_return; }

} // namespace orvane
