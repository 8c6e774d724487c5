#pragma once

#include "fake_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "recording_url_opener.h"
#include "run_task.h"
#include "update/download/update_downloader.h"
#include "update/install/update_install_flow.h"
#include "recording_package_installer.h"
#include "update/package_installer.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {

inline const QString kWindowsLatest = QStringLiteral("GET /api/update/windows/beta/latest");

// The process's update downloads, for one test: in a folder of the test's own, on its time.
class DownloadsInTemp
{
public:
    explicit DownloadsInTemp(ManualTime &time)
    {
        const QString where = dir_.path() + QStringLiteral("/orvane_update");
        UpdateDownloadSlot::instance().setPorts([&time, where] {
            UpdateDownloaderPorts ports;
            ports.timers = &time;
            ports.clock = &time;
            ports.folder = [where] { return where; };
            return ports;
        });
    }
    ~DownloadsInTemp()
    {
        UpdateDownloadSlot::instance().clear();
        UpdateDownloadSlot::instance().setPorts({});
    }

private:
    QTemporaryDir dir_;
};

// An update controller over the loopback fake service, a memory store and a recording browser;
// its downloads go to a folder of the test's own, on the test's time, and the installer and
// the question before it are recorded.
class UpdateHostTest : public ::testing::Test
{
protected:
    void SetUp() override { controller = make(); }

    std::unique_ptr<UpdateController> make(UpdateHostPlatform platform = UpdateHostPlatform::Windows)
    {
        store = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), storage);
        runTask(store->hydrate());
        UpdateControllerPorts ports{opener, &time, {}};
        ports.installer = installer;
        ports.confirmInstall = [this](QString version, QString fileName) -> QCoro::Task<bool> {
            asked << version + QLatin1Char(' ') + fileName;
            co_return answer;
        };
        return std::make_unique<UpdateController>(QStringLiteral("beta"), createUpdateClient(server.baseUrl(), time),
                                                  platform, store, ports);
    }
    // Announces `version` with a package the server serves, its size and digest, at `path`
    // (by default one named for the version).
    void findPackage(const char *version, const QByteArray &bytes = QByteArray(4096, 'p'), QString path = {})
    {
        package = bytes;
        if (path.isEmpty())
            path = QStringLiteral("/pkg/orvane_%1_all.deb").arg(QLatin1String(version));
        FakeReply file;
        file.body = bytes;
        server.on(QStringLiteral("GET ") + path, file);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        server.on(kWindowsLatest, FakeReply::json(200, QByteArray(R"({"version":")") + version + R"(","url":")"
                                                           + path.toUtf8() + R"(","size":)"
                                                           + QByteArray::number(bytes.size()) + R"(,"sha256":")"
                                                           + digest + R"("})"));
        runTask(controller->check());
    }
    // Serves the version (with a 1.5 KB package) and lets the controller find it.
    void find(const char *version, const char *notes = "")
    {
        server.on(kWindowsLatest, FakeReply::json(200, QByteArray(R"({"version":")") + version
                                                          + R"(","url":"/pkg/orvane.exe","size":1536,"notes":")"
                                                          + notes + "\"}"));
        runTask(controller->check());
    }
    QString downloadLink() const { return server.baseUrl() + QStringLiteral("/pkg/orvane.exe"); }

    ManualTime time;
    FakeServer server;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<IoUpdateSkipStore> store;
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingPackageInstaller> installer = std::make_shared<RecordingPackageInstaller>();
    QStringList asked; // the questions before the installer: version and file name
    bool answer = true;
    QByteArray package;
    DownloadsInTemp downloads{time};
    std::unique_ptr<UpdateController> controller;
};

} // namespace orvane::test
