#pragma once

#include "update/package_installer.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace orvane {

// The desktop's side of installing an update: a verified Debian package is opened with the
// system's handler for packages, whose installer shows what it installs and asks for the
// administrator itself. This program runs nothing and never makes a file executable; any
// other file (a Windows installer above all, which an emulator could run) is refused before
// anything opens it.
class DskPackageInstaller final : public PackageInstaller
{
public:
    // Opens a local file with the desktop's handler for its type; false when nothing did.
    using FileOpener = std::function<bool(const QUrl &)>;

    // The desktop's own handler (QDesktopServices).
    DskPackageInstaller();
    explicit DskPackageInstaller(FileOpener open);

    QCoro::Task<bool> canInstallApk() override;
    // Fails with UpdateInstallException("无法启动安装") for anything but a Debian package or
    // when the desktop did not open it.
    QCoro::Task<void> installApk(QString path) override;
    // Nothing to allow first: the package installer asks for the administrator itself.
    QCoro::Task<void> requestInstallPermission() override;

private:
    FileOpener open_;
};

// A regular file (not a link, a pipe or a folder) whose name ends ".deb" and whose bytes begin
// as a Debian package does: the ar archive's "!<arch>\n" and "debian-binary" as its first member.
bool isDebianPackageFile(const QString &path);

} // namespace orvane
