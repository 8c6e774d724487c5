// Engines side by side in one process, each over its own storage (as tests and a second
// window run them): the switches one engine's pages turn stay in that engine's storage.
#include "app/entry/app_services.h"
#include "app/entry/engine_start.h"
#include "app/home/ovix_home.h"
#include "app/home/phone_settings_wiring.h"
#include "app/root/ovix_app.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/chat_run_services.h"
#include "contacts/person_name_book.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/child/dsk_child_launch.h"
#include "desktop/ports/dsk_ports.h"
#include "im/session/nim_db_key.h"
#include "im/stores/read_receipts_store.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "manual_time.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_file_store.h"
#include "sensitive/sensitive_runtime.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// One engine's own objects over one storage; restart() starts it again over the same storage
// with fresh stores, as a new run of that window would.
struct StoreEngine
{
    StoreEngine(ManualTime &time, const QString &folder) : time(time), folder(folder) {}
    ~StoreEngine() { stop(); }

    OvixApp &start()
    {
        stop();
        dialogMotion = std::make_unique<DialogMotionStore>(storage);
        language = std::make_unique<IoLanguageStore>(storage);
        EngineEnvironment environment;
        environment.storage = storage;
        environment.ring = &ring;
        environment.language = language.get();
        environment.dialogMotion = dialogMotion.get();
        environment.makeSdk = [] { return createNimSdk(); };
        environment.runChild = [](const DskChildLaunch &) {};
        // Nothing listens there: the start-up update check fails at once.
        environment.config = PocConfig{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("test-key"),
                                       QStringLiteral("beta")};
        environment.sensitive = &sensitive;
        environment.ports = &ports;
        environment.databaseKey = &databaseKey;
        environment.imFolder = QDir(folder).filePath(QStringLiteral("im"));
        root = runTask(startEngine({}, environment));
        return *root;
    }

    void stop()
    {
        root.reset();
        ports.clear();
    }

    ManualTime &time;
    QString folder;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    BootTraceRing ring{[](const QString &) {}, time, time};
    std::unique_ptr<IoLanguageStore> language;
    std::unique_ptr<DialogMotionStore> dialogMotion;
    SensitiveRuntime sensitive{SensitiveFileStore(QDir(folder).filePath(QStringLiteral("sensitive"))), time};
    DskPortHold ports;
    NimDatabaseKey databaseKey{storage};
    std::unique_ptr<OvixApp> root;
};

class EngineStoresTest : public ::testing::Test
{
protected:
    ~EngineStoresTest() override
    {
        a.stop();
        b.stop();
        PersonNameBook::instance().clear();
        waitNetworkThreadsGone();
    }

    ManualTime time;
    QTemporaryDir folderA;
    QTemporaryDir folderB;
    StoreEngine a{time, folderA.path()};
    StoreEngine b{time, folderB.path()};
};

TEST_F(EngineStoresTest, EachEngineKeepsItsChatSwitchesAndDialogMotionInItsOwnStorage)
{
    AppServices &servicesA = a.start().services();
    AppServices &servicesB = b.start().services();
    ASSERT_NE(servicesA.chat->readReceipts, nullptr);
    ASSERT_NE(servicesA.chat->recallNotices, nullptr);
    ASSERT_NE(servicesB.chat->readReceipts, servicesA.chat->readReceipts);
    EXPECT_EQ(servicesA.dialogMotion, a.dialogMotion.get());

    // What each window opens follows its own engine: the phone settings, and the dialogs.
    const PhoneSettingsArgs settings = phoneSettingsArgs(a.root->home().controller(), a.root->theme());
    EXPECT_EQ(settings.dialogMotion.data(), a.dialogMotion.get());
    EXPECT_EQ(settings.chat, servicesA.chat);
    EXPECT_EQ(&dialogMotionOf(a.root.get()), a.dialogMotion.get());
    EXPECT_EQ(&dialogMotionOf(b.root.get()), b.dialogMotion.get());

    runTask(servicesA.chat->readReceipts->setShow(false));
    runTask(servicesA.chat->recallNotices->setShow(false));
    runTask(a.dialogMotion->setEnabled(false));
    EXPECT_TRUE(servicesB.chat->readReceipts->show());
    EXPECT_TRUE(servicesB.chat->recallNotices->show());
    EXPECT_TRUE(b.dialogMotion->enabled());
    const struct
    {
        QString key;
        const char *what;
    } keys[] = {{showReadReceiptKey(), "read receipts"},
                {showRecallNoticeKey(), "recall notices"},
                {dialogMotionStorageKey(), "dialog motion"}};
    for (const auto &c : keys) {
        EXPECT_EQ(runTask(a.storage->read(c.key)), QStringLiteral("0")) << c.what;
        EXPECT_EQ(runTask(b.storage->read(c.key)), std::nullopt) << c.what;
    }

    // Engine A started again over its storage comes back with its own choices; B keeps its.
    AppServices &again = a.start().services();
    runTask(again.chat->readReceipts->load());
    runTask(again.chat->recallNotices->load());
    EXPECT_FALSE(again.chat->readReceipts->show());
    EXPECT_FALSE(again.chat->recallNotices->show());
    EXPECT_FALSE(a.dialogMotion->enabled()) << "the engine reads its switch while it starts";
    EXPECT_EQ(&dialogMotionOf(a.root.get()), a.dialogMotion.get());
    EXPECT_TRUE(b.dialogMotion->enabled());
}

} // namespace
} // namespace orvane::test
