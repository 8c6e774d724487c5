#pragma once

#include "update/update_install_exception.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

// The system's package installer as an update needs it: the port a host implements. The
// downloader hands it only a file it has just hashed again against the manifest
// (UpdateDownloader::handOver); the port itself still refuses anything that is not a package
// of its own system.
class PackageInstaller
{
public:
    virtual ~PackageInstaller() = default;

    // Whether this host may install packages at all; false when it cannot tell.
    virtual QCoro::Task<bool> canInstallApk() = 0;
    // Hands the package file at `path` to the system's installer. Fails with
    // UpdateInstallException: the host's own text, else "无法启动安装".
    virtual QCoro::Task<void> installApk(QString path) = 0;
    // Opens the system's screen that allows installing packages. Fails with
    // UpdateInstallException: the host's own text, else "无法打开授权页".
    virtual QCoro::Task<void> requestInstallPermission() = 0;
};

} // namespace orvane
