#include "fake_server.h"
#include "manual_time.h"
#include "media/storage/storage_report.h"
#include "media/storage/storage_scan.h"
#include "run_task.h"
#include "storage/storage_ops.h"
#include "update/download/update_downloader.h"
#include "update/install/update_install_flow.h"
#include "update/update_client.h"
#include "update/update_manifest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// "清理缓存" empties the update folder. A download running there is cancelled first: it ends
// as not started, never as a package that failed its digest because its file went from under
// it.
TEST(StorageClearCache, ARunningUpdateDownloadIsCancelledBeforeItsFolderIsCleared)
{
    QTemporaryDir dir;
    ManualTime time;
    FakeServer server;
    const QString folder = dir.path() + QStringLiteral("/orvane_update");
    UpdateDownloadSlot::instance().setPorts([&time, folder] {
        UpdateDownloaderPorts ports;
        ports.timers = &time;
        ports.clock = &time;
        ports.folder = [folder] { return folder; };
        return ports;
    });
    const QByteArray package(200'000, 'u');
    FakeReply file;
    file.body = package;
    file.holdBodyAfter = 50'000;
    server.on(QStringLiteral("GET /pkg/orvane.deb"), file);
    UpdateManifest manifest;
    manifest.version = QStringLiteral("1.2.5");
    manifest.url = QStringLiteral("/pkg/orvane.deb");
    manifest.size = package.size();
    manifest.sha256 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    const std::shared_ptr<UpdateClient> client = createUpdateClient(server.baseUrl(), time);
    QPointer<UpdateDownloader> downloader = UpdateDownloadSlot::instance().downloaderFor(*client, manifest);
    ASSERT_TRUE(downloader);
    Started<void> download(downloader->start());
    const QString part = downloader->partPath();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(part).size() == 50'000; }));

    media::StorageLayout layout;
    layout.cacheRoot = folder;
    const StorageOps ops = storageOps([layout] { return media::scanLayout(layout); });
    const qint64 cleared = runTask(ops.clearCache(layout));
    EXPECT_LE(cleared, 50'000);
    EXPECT_FALSE(QFileInfo::exists(part));
    // The download ends with the clearing, not when its body would have; nothing of it comes
    // back later, not even its stall limit.
    ASSERT_TRUE(download.waitDone());
    time.advance(std::chrono::seconds(20));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    ASSERT_TRUE(downloader);
    EXPECT_EQ(downloader->value().state, UpdateDownloadState::Idle) << "not started";
    EXPECT_FALSE(downloader->value().error.has_value());

    UpdateDownloadSlot::instance().clear();
    UpdateDownloadSlot::instance().setPorts({});
}

} // namespace
} // namespace orvane::test
