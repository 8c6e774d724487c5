// An update as a user meets it in the running program, on the development server: the
// server's test release is required, the window locks, its button downloads and verifies the
// package, the question names it, and only the yes hands it to the installer.
#include "app/entry/engine_start.h"
#include "app/root/ovix_app.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/ports/dsk_ports.h"
#include "devserver/server/dev_server.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "manual_time.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_runtime.h"
#include "shot.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "update/download/update_downloader.h"
#include "update/install/update_install_confirm.h"
#include "update/install/update_install_flow.h"
#include "update/package_installer.h"
#include "../update/recording_package_installer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(UpdateEndToEnd, ARequiredTestReleaseLocksTheWindowAndInstallsAfterTheYes)
{
    // One manual clock drives the server, the boot trace and the sensitive-word runtime. It is
    // declared first so that it outlives everything that is handed it.
    ManualTime time;
    QTemporaryDir folder;
    DevServer server(DevServer::Options{}, time, time);
    ASSERT_TRUE(server.start());
    // The release is published before the engine starts, because the test does nothing else to
    // make the window lock.
    const QString published = server.admin(QStringLiteral("testrelease 1.1.0"));
    ASSERT_TRUE(published.startsWith(QStringLiteral("published"))) << published.toStdString();

    // The downloads land in a folder of the test's own.
    const QString where = folder.filePath(QStringLiteral("orvane_update"));
    // The slot is process-wide, so these ports stay in force until the end of the test replaces
    // them. Both lambdas capture the path by value and can run later without referring back to
    // this scope.
    UpdateDownloadSlot::instance().setPorts([where] {
        UpdateDownloaderPorts ports;
        ports.folder = [where] { return where; };
        return ports;
    });
    auto storage = std::make_shared<MemorySecureStorage>();
    BootTraceRing ring{[](const QString &) {}, time, time};
    IoLanguageStore language{storage};
    DialogMotionStore dialogMotion{storage};
    SensitiveRuntime sensitive{SensitiveFileStore(folder.filePath(QStringLiteral("sensitive"))), time};
    auto installer = std::make_shared<RecordingPackageInstaller>();
    // The ring, language, dialog motion and sensitive runtime go in as plain pointers to locals,
    // so those objects have to outlive the root window built from this environment.
    EngineEnvironment environment;
    environment.storage = storage;
    environment.ring = &ring;
    environment.language = &language;
    environment.dialogMotion = &dialogMotion;
    environment.makeSdk = [] { return createNimSdk(); };
    // Child launches are swallowed, so the test starts no second process.
    environment.runChild = [](const DskChildLaunch &) {};
    environment.config = PocConfig{server.apiBase(), QString::fromLatin1(DevServer::kDevAppKey), QStringLiteral("beta")};
    environment.sensitive = &sensitive;
    // The test keeps its own share of the recorder and reads from it what was handed over for
    // installing.
    environment.installer = installer;
    std::unique_ptr<OvixApp> root = runTask(startEngine({}, environment));
    ASSERT_TRUE(root);
    root->resize(1000, 700);

    // Several buttons can carry the same name on different pages, so only a visible one counts;
    // null means none is showing yet.
    const auto button = [&root](const QString &name) -> QAbstractButton * {
        for (auto *candidate : root->findChildren<QAbstractButton *>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    };
    QAbstractButton *update = nullptr;
    // The condition also stores the button it finds, so the pointer is ready for the click once
    // the wait succeeds.
    ASSERT_TRUE(spinUntil([&] { return (update = button(QStringLiteral("lumet.primary"))) != nullptr; },
                          std::chrono::seconds(20)))
        << "a required release locks the window";
    update->click();
    UpdateInstallConfirmDialog *question = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (question = root->findChild<UpdateInstallConfirmDialog *>()) != nullptr; },
                          std::chrono::seconds(20)))
        << "the verified package is named before it goes anywhere";
    // The texts are compared as whole labels, so the version and the package name must each fill a
    // label exactly.
    QStringList texts;
    for (QLabel *label : question->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("版本 1.1.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("安装包 orvane-dev-test-update_1.1.0_all.deb")));
    // This must be checked before the yes is clicked: at this point the package is downloaded but
    // not yet handed over.
    EXPECT_TRUE(installer->installed.isEmpty());
    EXPECT_TRUE(shotShowsContent(*root, QStringLiteral("update-install-question.png")));
    question->findChild<QAbstractButton *>(QStringLiteral("updateConfirmYes"))->click();
    ASSERT_TRUE(spinUntil([&] { return installer->installed.size() == 1; }));
    EXPECT_EQ(installer->installed.first(), where + QStringLiteral("/orvane-dev-test-update_1.1.0_all.deb"));

    // The window goes first, while the objects it was given still exist. The shared slot and port
    // hold are emptied next, and network threads are waited out before the server and the
    // temporary folder are destroyed.
    root.reset();
    UpdateDownloadSlot::instance().clear();
    UpdateDownloadSlot::instance().setPorts({});
    dskLivePortHold().clear();
    waitNetworkThreadsGone();
}

} // namespace
} // namespace orvane::test
