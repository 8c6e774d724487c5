#pragma once

#include "update/package_installer.h"

#include <QStringList>

namespace orvane::test {

// Records what reaches the installer instead of opening anything; it may say the host may
// not install packages.
class RecordingPackageInstaller final : public PackageInstaller
{
public:
    QCoro::Task<bool> canInstallApk() override { co_return allowed; }
    QCoro::Task<void> installApk(QString path) override
    {
        installed << path;
        co_return;
    }
    QCoro::Task<void> requestInstallPermission() override
    {
        ++permissionAsked;
        co_return;
    }

    bool allowed = true;
    QStringList installed;
    int permissionAsked = 0;
};

} // namespace orvane::test
