/*
 * Checks which files the package installer hands to the desktop and what it reports when it does
 * not. Packages are built byte by byte as small ar archives and written into a temporary folder,
 * and the fixture's opener records each URL instead of launching anything. A test compares the
 * failure message with the list of opened URLs, which tells a file refused beforehand from one the
 * desktop would not open.
 */
#include "desktop/ports/dsk_package_installer.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvane {
namespace {

// An ar member header: name, mtime, owner, group, mode, size, end marker.
QByteArray arHeader(const QByteArray &name, qsizetype size)
{
    // Pads with spaces to a fixed width. The value must fit, since a longer one would push the
    // later fields out of place.
    const auto field = [](const QByteArray &value, qsizetype width) { return value + QByteArray(width - value.size(), ' '); };
    return field(name, 16) + field("0", 12) + field("0", 6) + field("0", 6) + field("100644", 8)
        + field(QByteArray::number(size), 10) + "`\n";
}

QByteArray debianPackage(const QByteArray &firstMember = "debian-binary")
{
    // The sizes in the headers match the contents, 4 for "2.0\n" and 2 for "xx". Both are even, so
    // no padding byte is needed between members. Only the first member's name varies, which lets a
    // test build a sound archive that is not a Debian package.
    return "!<arch>\n" + arHeader(firstMember, 4) + "2.0\n" + arHeader("control.tar.gz", 2) + "xx";
}

class PackageInstallerTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Sets the mode outright, whatever the umask, so that a test can compare it with exactly
        // 0600 later.
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        return path;
    }
    // The message installApk failed with; empty when it did not fail.
    QString failure(DskPackageInstaller &installer, const QString &path)
    {
        // Only UpdateInstallException is turned into a message; another exception leaves this
        // helper and fails the test.
        try {
            test::runTask(installer.installApk(path));
        } catch (const UpdateInstallException &e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir folder;
    QList<QUrl> opened;
    bool opens = true;
    // The opener reads opens at the time of the call, so a test can change the answer after the
    // fixture is built.
    DskPackageInstaller installer{[this](const QUrl &url) {
        opened.append(url);
        return opens;
    }};
};

TEST_F(PackageInstallerTest, OpensOnlyADebianPackageAndNeverMakesItExecutable)
{
    const QString package = write(QStringLiteral("orvane_1.0.10_all.deb"), debianPackage());
    EXPECT_TRUE(test::runTask(installer.canInstallApk()));
    EXPECT_EQ(failure(installer, package), QString());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(package)});
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(package).constData(), &info), 0);
    // Still the mode that write() gave it: installing added no execute bit.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The package installer asks for the administrator itself: nothing to allow first.
    test::runTask(installer.requestInstallPermission());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(PackageInstallerTest, RefusesAnythingElseWithoutOpeningIt)
{
    const QByteArray windowsInstaller = "MZ\x90\x00\x03\x00\x00\x00" + QByteArray(200, '\0');
    struct Case
    {
        const char *name;
        std::function<QString()> make; // answers the path handed over
    };
    // A complete package for the link case below, so that being a link is the one thing wrong
    // there.
    const QString valid = write(QStringLiteral("valid.deb"), debianPackage());
    // The cases vary name, content and kind of file separately: a right name over wrong bytes,
    // right bytes under a wrong name, and paths that are no regular file.
    const Case cases[] = {
        {"a Windows installer", [&] { return write(QStringLiteral("setup.exe"), windowsInstaller); }},
        {"a Windows installer named as a package", [&] { return write(QStringLiteral("setup.deb"), windowsInstaller); }},
        {"a renamed text file", [&] { return write(QStringLiteral("notes.deb"), QByteArray("not a package\n").repeated(10)); }},
        {"an ar archive of something else", [&] { return write(QStringLiteral("lib.deb"), debianPackage("control.tar.gz")); }},
        {"a package under another name", [&] { return write(QStringLiteral("package.zip"), debianPackage()); }},
        {"only the magic", [&] { return write(QStringLiteral("short.deb"), "!<arch>\n"); }},
        {"a link to a package", [&] {
             const QString link = QDir(folder.path()).filePath(QStringLiteral("link.deb"));
             QFile::link(valid, link);
             return link;
         }},
        {"a pipe", [&] {
             // The pipe has no writer, so opening it for a plain blocking read would hang the
             // test; it has to be refused by its kind first.
             const QString fifo = QDir(folder.path()).filePath(QStringLiteral("fifo.deb"));
             ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
             return fifo;
         }},
        {"a folder", [&] {
             QDir(folder.path()).mkdir(QStringLiteral("dir.deb"));
             return QDir(folder.path()).filePath(QStringLiteral("dir.deb"));
         }},
        {"a missing file", [&] { return QDir(folder.path()).filePath(QStringLiteral("gone.deb")); }},
        {"no path", [] { return QString(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(installer, c.make()), QStringLiteral("无法启动安装"));
    }
    // The opener would have answered true, so the refusals above came from the checks and not from
    // the desktop.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PackageInstallerTest, APackageTheDesktopDidNotOpenFails)
{
    opens = false;
    const QString package = write(QStringLiteral("orvane.deb"), debianPackage());
    EXPECT_EQ(failure(installer, package), QStringLiteral("无法启动安装"));
    // The message is the same as for a refused file, but one recorded URL shows that this package
    // passed the checks and failed at the opener.
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
} // namespace orvane
