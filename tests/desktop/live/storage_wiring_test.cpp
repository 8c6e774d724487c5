/*
 * Walks the live home page from its settings pane to the storage page and checks that the sizes
 * shown there match files written on disk. The fixture puts the chat file root and the cache
 * folder into one temporary home, answers the conversation and friend routes from a loopback
 * server, and waits for the home to finish loading before a test body starts. The test writes
 * files of known sizes, clicks through settings, compares the labels and leaves with Escape.
 * Queued events and deferred deletions are pumped by hand between the steps.
 */
#include "chat/chat_run_services.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "live_page_fixture.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "run_task.h"
#include "scoped_env.h"
#include "shot.h"
#include "shot_font.h"
#include "storage_folders.h"
#include "ui/nav/page_stack.h"
#include "update/download/update_downloader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

void storageWiringPump()
{
    // Plain processEvents can leave deleteLater requests pending at this loop level, so they are
    // sent explicitly. Several rounds let work that one round queues run in the next.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program's live home page of ov1 as the root of a window's page stack, its chat caches
// and the user's cache folder in a temporary home.
class StorageWiringTest : public ::testing::Test
{
protected:
    StorageWiringTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        media::ChatFileServices files;
        files.root = home.filePath(QStringLiteral("private"));
        files.timers = &time;
        args.chat = createChatRunServices(files);
        liveHomePageOnManualTime(deps, time, trace);

        window.resize(1024, 640);
        stack = new PageStack(&window);
        stack->resize(window.size());
        page = new DskLiveHomePage(args, deps);
        stack->setRoot(page, {QStringLiteral("home")});
        window.show();
        EXPECT_TRUE(spinUntil([this] { return !page->home().busy(); }));
        storageWiringPump();
    }

    ~StorageWiringTest() override
    {
        // The stack goes first, then the pool's tasks are waited for, then their queued results
        // and deletions run, all while the server and clock members still exist. Deleting the
        // stack by hand is sound although the window is its parent, because a deleted child leaves
        // its parent's list.
        delete stack;
        QThreadPool::globalInstance()->waitForDone();
        storageWiringPump();
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    bool showing(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }
    QString text(const QString &key) const
    {
        const QLabel *label = find<QLabel>(key);
        return label ? label->text() : QString();
    }

    QTemporaryDir home;
    // Must stay below `home`, whose path it reads. As a member it is set before the constructor
    // body builds the page.
    ScopedEnv cacheHome{"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8()};
    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    QWidget window;
    PageStack *stack = nullptr;
    DskLiveHomePage *page = nullptr;
};

TEST_F(StorageWiringTest, TheSettingsStorageRowPushesTheStoragePageOverThisDevicesCaches)
{
    // The three sizes differ (100, 7 and 5 bytes), so a label showing another kind's total fails
    // the checks below.
    ASSERT_TRUE(storageWrite(home.filePath(QStringLiteral("private/orvane_chat_files/m00ff/report.pdf")), 100));
    ASSERT_TRUE(storageWrite(home.filePath(QStringLiteral("private/orvane_chat_images/img_1.img")), 7));
    const QString update = defaultUpdateDownloadFolder();
    // Stops the test before the next write if the update folder does not follow the overridden
    // cache location, which would put the file outside the temporary home.
    ASSERT_TRUE(update.startsWith(home.path()));
    ASSERT_TRUE(storageWrite(update + QStringLiteral("/orvane-9.9.9.deb.part"), 5));

    page->shell().state().list().selectPane(DskPane::settings);
    storageWiringPump();
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("dsk-settings-group-files")); }));
    find<QAbstractButton>(QStringLiteral("dsk-settings-group-files"))->click();
    storageWiringPump();
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("dsk-settings-storage")); }));
    QTest::mouseClick(find(QStringLiteral("dsk-settings-storage")), Qt::LeftButton);
    storageWiringPump();

    ASSERT_EQ(stack->depth(), 2);
    // The pushed page sits inside a framing host, so its name is checked on the inner page.
    const auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->page()->objectName(), QStringLiteral("storageSpacePage"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("storageTotal")); }));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-media")), QStringLiteral("100"));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-images")), QStringLiteral("7"));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-cache")), QStringLiteral("5"));
    EXPECT_EQ(text(QStringLiteral("storageConvEmpty")), QStringLiteral("没有可按会话归类的文件"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_storage_page.png")));
    }

    // No widget may hold the focus, in which case the key goes to the top page itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->top()->page(), Qt::Key_Escape);
    storageWiringPump();
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
