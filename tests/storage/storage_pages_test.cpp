/*
 * Drives the storage page and the conversation page as real widgets over a temporary folder tree
 * whose file sizes are known, so the numbers on screen can be worked out by hand. The tests pass
 * in StorageOps whose scan or clearing is counted, held at a gate or made to fail. Scans and
 * clearings end asynchronously, so a test clicks a widget found by object name and then spins
 * until the page shows the outcome. The scan counter tells a fresh scan from numbers that were
 * kept.
 */
#include "core/async/signal_once.h"
#include "core/transport/errors.h"
#include "media/storage/storage_scan.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "storage/storage_conversation_page.h"
#include "storage/storage_conversation_state.h"
#include "storage/storage_page_kit.h"
#include "storage/storage_space_page.h"
#include "storage/storage_space_state.h"
#include "storage_folders.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A gate a held operation waits at until the test opens it.
class StorageGate final : public QObject
{
public:
    // Adding a character makes the name differ at each call. QObject emits objectNameChanged only
    // on a real change, and that signal is what the held operations wait for.
    void open() { setObjectName(objectName() + QStringLiteral("x")); }
};

// The gate and the layout are taken by value, so they live in the coroutine frame across the wait,
// after the caller's copies may have gone. With a null gate the scan runs straight through.
QCoro::Task<media::StorageSnapshot> storageHeldScan(QPointer<StorageGate> gate, media::StorageLayout layout)
{
    if (gate)
        co_await signalOnce(gate.data(), &QObject::objectNameChanged, gate.data());
    co_return media::scanLayoutNow(layout);
}

QCoro::Task<qint64> storageHeldClear(QPointer<StorageGate> gate, media::StorageLayout layout)
{
    // The wait comes before anything is deleted, so the files are still whole while the gate is
    // shut.
    if (gate)
        co_await signalOnce(gate.data(), &QObject::objectNameChanged, gate.data());
    co_return co_await media::clearStorageCache(layout);
}

// The co_return after the throw is not reached, but it makes this a coroutine: the error is kept
// in the task and comes out where the page awaits it, not at the call.
QCoro::Task<media::StorageSnapshot> storageFailingScan(QString text)
{
    throw StateError(text);
    co_return media::StorageSnapshot{};
}

// Deletes one file, then fails: a clearing cut short.
QCoro::Task<qint64> storageCutShortClear(QString deleted)
{
    // The file goes before the throw, so a scan made afterwards finds less than the one before it.
    QFile::remove(deleted);
    throw StateError(QStringLiteral("清理被打断"));
    co_return 0;
}

// Stands in for the confirmation sheet where a test is not about the question itself.
QCoro::Task<bool> storageAnswer(bool yes)
{
    co_return yes;
}

// processEvents() leaves deferred deletions pending when no event loop is running, so they are
// sent by hand. Several turns are needed because handling one event can post another.
void storagePump()
{
    for (int turn = 0; turn < 6; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// This build's caches in a temporary folder (an identity folder in the chat-file cache, a flat
// image cache, an update folder with a partial download in a subfolder), and a window with a
// page stack to show the pages in.
class StoragePagesTest : public ::testing::Test
{
protected:
    // Media holds 1200 bytes, images 30 and the cache 2 + 3 = 5. The sums differ, so a number
    // under the wrong kind is noticed.
    StoragePagesTest()
    {
        layout.mediaRoot = path("files");
        layout.imagesRoot = path("images");
        layout.cacheRoot = path("update");
        EXPECT_TRUE(storageWrite(path("files/m0123456789abcdef/report.pdf"), 1200));
        EXPECT_TRUE(storageWrite(path("images/img_1.img"), 30));
        EXPECT_TRUE(storageWrite(path("update/orvane-9.9.9.deb"), 2));
        EXPECT_TRUE(storageWrite(path("update/parts/orvane-9.9.9.deb.part"), 3));
        window.resize(480, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
    }
    ~StoragePagesTest() override
    {
        // The pages go first, then the pool is waited for, then what its workers posted is
        // delivered. All this happens while the folder and the window still exist, as members are
        // destroyed after this body.
        delete stack;
        QThreadPool::globalInstance()->waitForDone();
        storagePump();
    }

    QString path(const QString &relative) const { return home.filePath(relative); }

    // The scan of the test's folders, counted.
    StorageOps ops()
    {
        // The layout is read at each scan, so a test can change it before showing the page. The
        // count goes up when a scan is asked for, not when it ends. The lambda holds the fixture,
        // so these operations must not outlive it.
        StorageOps made = storageOps([this] {
            ++scans;
            return media::scanLayout(layout);
        });
        return made;
    }

    StorageSpacePage *showStoragePage(StorageOps with)
    {
        auto *page = new StorageSpacePage(std::move(with));
        stack->setRoot(page, {QStringLiteral("storage")});
        window.show();
        return page;
    }

    // Searches the whole widget tree by object name and also returns hidden widgets, or null if
    // there is none. Use showing() where visibility matters.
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
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The total stands for the whole list: once it is visible, a scan has succeeded.
    bool listShown() const { return showing(QStringLiteral("storageTotal")); }

    // Taps `key` and answers the sheet that opens with the button `answer`, or dismisses it.
    void tapAndAnswer(const QString &key, const std::optional<QString> &answer)
    {
        find<QAbstractButton>(key)->click();
        TwinShowerRoute *sheet = nullptr;
        // The sheet opens asynchronously, so this waits for one. Hidden routes are skipped because
        // an earlier, closed sheet may still be among the window's children.
        ASSERT_TRUE(spinUntil([&] {
            for (TwinShowerRoute *route : window.findChildren<TwinShowerRoute *>())
                if (!route->isHidden())
                    sheet = route;
            return sheet != nullptr;
        }));
        // std::nullopt closes the sheet without pressing any of its buttons.
        if (answer)
            sheet->findChild<QAbstractButton *>(*answer)->click();
        else
            sheet->maybePop();
        // Lets the answer travel back to the page that waits for it before the caller looks at the
        // outcome.
        storagePump();
    }

    QStringList toasts() const
    {
        // The C++ cast finds toasts by their class, so they need no object name.
        QStringList texts;
        for (QWidget *child : window.findChildren<QWidget *>())
            if (const auto *toast = dynamic_cast<const OvixToast *>(child))
                texts.append(toast->text());
        return texts;
    }

    QTemporaryDir home;
    media::StorageLayout layout;
    int scans = 0;
    QWidget window;
    PageStack *stack = nullptr;
};

TEST_F(StoragePagesTest, ShowsTheCountThenOurCachesByKindWithoutConversations)
{
    // The scan waits for the gate, so that the page is seen counting whatever the machine's load.
    StorageGate gate;
    const media::StorageLayout scanned = layout;
    // The gate is a local that dies before the fixture does; through the QPointer a late call sees
    // null instead of a dangling address.
    showStoragePage(storageOps([gate = QPointer<StorageGate>(&gate), scanned] { return storageHeldScan(gate, scanned); }));
    storagePump();
    EXPECT_TRUE(showing(QStringLiteral("storageScanning")));
    EXPECT_EQ(text(QStringLiteral("storageScanning")), QStringLiteral("正在统计"));
    gate.open();
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    // 1200 + 30 + 2 + 3 = 1235 bytes, which is 1.2 KB to one decimal.
    EXPECT_EQ(text(QStringLiteral("storageTotal")), QStringLiteral("1.2 KB"));
    EXPECT_EQ(text(QStringLiteral("storageTotalBytes")), QStringLiteral("1235"));
    const QList<std::pair<QString, QString>> kinds{{QStringLiteral("messages"), QStringLiteral("0")},
                                                   {QStringLiteral("media"), QStringLiteral("1200")},
                                                   {QStringLiteral("images"), QStringLiteral("30")},
                                                   {QStringLiteral("cache"), QStringLiteral("5")},
                                                   {QStringLiteral("other"), QStringLiteral("0")}};
    // Starts below zero so that a first row at y = 0 still counts as lower.
    int lastTop = -1;
    for (const auto &[kind, bytes] : kinds) {
        EXPECT_EQ(text(QStringLiteral("storageKindBytes-") + kind), bytes) << kind.toStdString();
        QWidget *row = find(QStringLiteral("storageKind-") + kind);
        ASSERT_TRUE(row);
        EXPECT_GT(row->y(), lastTop) << "rows in kind order";
        lastTop = row->y();
    }
    // The identity folder of the chat-file cache is no conversation.
    EXPECT_EQ(text(QStringLiteral("storageConvEmpty")), QStringLiteral("没有可按会话归类的文件"));
    // The hyphen in the pattern matters: without it the storageConvEmpty label would match too.
    EXPECT_EQ(window.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^storageConv-"))).size(), 0);
    auto *clear = find<StorageDangerAction>(QStringLiteral("storageClearCache"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), QStringLiteral("清理缓存"));
    EXPECT_GE(clear->height(), 56);
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_space_page.png")));
}

TEST_F(StoragePagesTest, ClearingTheCacheSaysHowManyBytesWentAndKeepsItsFolders)
{
    showStoragePage(ops());
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    tapAndAnswer(QStringLiteral("storageClearCache"), QStringLiteral("storageConfirm"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("storageResult")); }));
    // 2 bytes of the package and 3 of the partial download in the subfolder.
    EXPECT_EQ(text(QStringLiteral("storageResult")), QStringLiteral("已清理 5 字节"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("storageResult"))->palette().color(QPalette::WindowText),
              QColor(0x2F, 0x6B, 0x49));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-cache")), QStringLiteral("0"));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-media")), QStringLiteral("1200"));
    // Clearing removes files at any depth here but leaves the subfolder itself standing.
    EXPECT_TRUE(QFileInfo(path("update/parts")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("update/parts/orvane-9.9.9.deb.part")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_space_cleared.png")));
    }
    tapAndAnswer(QStringLiteral("storageClearCache"), QStringLiteral("storageConfirm"));
    // The result label is already visible from the first round, so the wait is for its text to
    // change. An empty cache still gets an answer, of 0 bytes.
    ASSERT_TRUE(spinUntil([this] { return text(QStringLiteral("storageResult")) == QStringLiteral("已清理 0 字节"); }));
}

TEST_F(StoragePagesTest, CancellingOrDismissingTheQuestionChangesNothing)
{
    showStoragePage(ops());
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    // Both ways of saying no are tried in turn: the cancel button, then closing the sheet.
    tapAndAnswer(QStringLiteral("storageClearCache"), QStringLiteral("storageConfirm-cancel"));
    tapAndAnswer(QStringLiteral("storageClearCache"), std::nullopt);
    storagePump();
    EXPECT_FALSE(find(QStringLiteral("storageResult")));
    // The one scan is the page's first; a declined question must not start another.
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(storageHasFile(path("update/orvane-9.9.9.deb")));
    EXPECT_TRUE(storageHasFile(path("update/parts/orvane-9.9.9.deb.part")));
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-cache")), QStringLiteral("5"));
}

TEST_F(StoragePagesTest, AFailedFirstScanShowsWhyAndScansAgainOnRetry)
{
    StorageOps failingOnce = storageOps([this] {
        // The counter goes up before the comparison, so call 1 fails and call 2 really scans.
        return ++scans == 1 ? storageFailingScan(QStringLiteral("存储空间统计失败")) : media::scanLayout(layout);
    });
    showStoragePage(failingOnce);
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("storageScanError")); }));
    EXPECT_EQ(text(QStringLiteral("storageScanError")), QStringLiteral("存储空间统计失败"));
    EXPECT_FALSE(showing(QStringLiteral("storageScanning")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_space_failed.png")));
    }
    find<QAbstractButton>(QStringLiteral("storageScanRetry"))->click();
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-cache")), QStringLiteral("5"));
}

TEST_F(StoragePagesTest, AClearingCutShortScansAgainAndSaysWhy)
{
    StorageOps cutShort = ops();
    // Only the clearing is replaced; the scan is still the counted one, so the rescan after the
    // failure can be seen.
    cutShort.clearCache = [deleted = path("update/orvane-9.9.9.deb")](media::StorageLayout) {
        return storageCutShortClear(deleted);
    };
    StorageSpacePage *page = showStoragePage(cutShort);
    page->setConfirm([](QWidget *) { return storageAnswer(true); });
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    find<QAbstractButton>(QStringLiteral("storageClearCache"))->click();
    ASSERT_TRUE(spinUntil([this] { return toasts().contains(QStringLiteral("清理被打断")); }));
    // One scan on opening and one after the failure. The second is needed because a clearing that
    // fails may already have deleted files, which makes the old numbers stale.
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(text(QStringLiteral("storageKindBytes-cache")), QStringLiteral("3")); // what is left
    EXPECT_FALSE(find(QStringLiteral("storageResult")));
}

TEST_F(StoragePagesTest, OneClearingAtATime)
{
    StorageGate gate;
    StorageOps held = ops();
    int clears = 0;
    held.clearCache = [&clears, gate = QPointer<StorageGate>(&gate)](media::StorageLayout with) {
        // Counted before the wait at the gate, so a second clearing would show up even while the
        // first is held.
        ++clears;
        return storageHeldClear(gate, std::move(with));
    };
    StorageSpacePage *page = showStoragePage(held);
    page->setConfirm([](QWidget *) { return storageAnswer(true); });
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    find<QAbstractButton>(QStringLiteral("storageClearCache"))->click();
    // Lets the prepared answer reach the page, so the clearing is under way and held when the
    // checks below run.
    storagePump();
    EXPECT_TRUE(page->state()->clearing());
    EXPECT_TRUE(find<StorageDangerAction>(QStringLiteral("storageClearCache"))->busy());
    find<QAbstractButton>(QStringLiteral("storageClearCache"))->click();
    // Goes past the button to the state itself. The gate opens further down on this same thread,
    // so this call has to return at once instead of waiting for the held clearing.
    runTask(page->state()->clearCache({}));
    EXPECT_EQ(clears, 1);
    gate.open();
    ASSERT_TRUE(spinUntil([this] { return text(QStringLiteral("storageResult")) == QStringLiteral("已清理 5 字节"); }));
    EXPECT_FALSE(find<StorageDangerAction>(QStringLiteral("storageClearCache"))->busy());
}

// Closed while its scan runs on a worker, or while a held scan or clearing waits: what
// resolves afterwards is dropped (the sanitizer build watches the frames).
TEST_F(StoragePagesTest, ClosingThePageDropsWhatResolvesAfterIt)
{
    delete new StorageSpacePage(ops());
    // The worker finishes with the page already gone, and the pump then delivers its result to
    // nobody.
    QThreadPool::globalInstance()->waitForDone();
    storagePump();

    StorageGate gate;
    const media::StorageLayout scanned = layout;
    StorageOps heldScan = storageOps([gate = QPointer<StorageGate>(&gate), scanned] {
        return storageHeldScan(gate, scanned);
    });
    delete new StorageSpacePage(heldScan);
    // The held scan is released after its page was deleted, so it resumes with no page to report
    // to.
    gate.open();
    storagePump();

    StorageGate clearGate;
    StorageOps heldClear = ops();
    heldClear.clearCache = [gate = QPointer<StorageGate>(&clearGate)](media::StorageLayout with) {
        return storageHeldClear(gate, std::move(with));
    };
    auto *page = new StorageSpacePage(heldClear);
    page->setConfirm([](QWidget *) { return storageAnswer(true); });
    ASSERT_TRUE(spinUntil([page] { return !page->state()->scanning(); }));
    // Taken once the page's first scan is over, so any later increase could come only from a scan
    // after the clearing.
    const int scansBefore = scans;
    // Started keeps hold of the task, so its end and its error can still be read after the page is
    // deleted.
    Started<void> clearing(page->state()->clearCache([] { return storageAnswer(true); }));
    delete page;
    clearGate.open();
    ASSERT_TRUE(spinUntil([&] { return clearing.done(); }));
    QThreadPool::globalInstance()->waitForDone();
    storagePump();
    // Losing the page in the middle of a clearing ends the task normally, not with an exception.
    EXPECT_FALSE(clearing.error());
    EXPECT_EQ(scans, scansBefore); // no scan for a page that is gone
    EXPECT_FALSE(QFileInfo::exists(path("update/orvane-9.9.9.deb"))); // the clearing itself ran out
    // This flag is asked for without a page, so it must be down again even though the page that
    // raised it has gone.
    EXPECT_FALSE(media::storageClearing());
}

// A layout whose chat-file and image roots hold conversation folders.
TEST_F(StoragePagesTest, AConversationOpensItsPageAndClearingItLeavesEveryKindAtZero)
{
    // Must be set before the page is shown, since the scan reads the layout when it is asked for.
    // Folders under these two roots now count as conversations.
    layout.byConversation = {media::StorageKind::media, media::StorageKind::images};
    layout.conversationNames = {{QStringLiteral("c1"), QStringLiteral("项目群")}};
    // c1 has 3 bytes of media and 2 of images. c2 is there to show that clearing one conversation
    // leaves another alone.
    ASSERT_TRUE(storageWrite(path("files/c1/a.bin"), 3));
    ASSERT_TRUE(storageWrite(path("images/c1/b.img"), 2));
    ASSERT_TRUE(storageWrite(path("files/c2/c.bin"), 1));
    showStoragePage(ops());
    ASSERT_TRUE(spinUntil([this] { return listShown(); }));
    EXPECT_FALSE(find(QStringLiteral("storageConvEmpty")));
    auto *row = find<QAbstractButton>(QStringLiteral("storageConv-c1"));
    ASSERT_TRUE(row);
    // The row goes by the name mapped to c1, not by its folder name.
    EXPECT_EQ(row->accessibleName(), QStringLiteral("项目群"));
    EXPECT_TRUE(row->findChild<QLabel *>() != nullptr);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_space_conversations.png")));
    }
    row->click();
    storagePump();
    // The conversation page lies on top of the storage page, which stays in the stack beneath it.
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->top()->page()->objectName(), QStringLiteral("storageConversationPage"));
    const QList<std::pair<QString, QString>> kinds{{QStringLiteral("messages"), QStringLiteral("0")},
                                                   {QStringLiteral("media"), QStringLiteral("3")},
                                                   {QStringLiteral("images"), QStringLiteral("2")},
                                                   {QStringLiteral("other"), QStringLiteral("0")}};
    for (const auto &[kind, bytes] : kinds)
        EXPECT_EQ(text(QStringLiteral("storageDetailBytes-") + kind), bytes) << kind.toStdString();
    // The cache is not sorted by conversation in this layout, so this page has no row for it.
    EXPECT_FALSE(find(QStringLiteral("storageDetail-cache")));
    EXPECT_GE(find(QStringLiteral("storageClearConversation"))->height(), 56);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_conversation_page.png")));
    }

    tapAndAnswer(QStringLiteral("storageClearConversation"), QStringLiteral("storageDetailConfirm"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("storageDetailResult")); }));
    // 3 + 2 = 5 bytes, from both roots of c1.
    EXPECT_EQ(text(QStringLiteral("storageDetailResult")), QStringLiteral("已清理 5 字节"));
    for (const auto &[kind, bytes] : kinds)
        EXPECT_EQ(text(QStringLiteral("storageDetailBytes-") + kind), QStringLiteral("0")) << kind.toStdString();
    EXPECT_EQ(stack->depth(), 2);
    // As with the cache, the files go and the folder stays.
    EXPECT_TRUE(QFileInfo(path("files/c1")).isDir());
    EXPECT_TRUE(storageHasFile(path("files/c2/c.bin")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("storage_conversation_cleared.png")));
    }

    // Back on the storage page, the numbers are the ones it had: it does not scan again.
    const int scansBefore = scans;
    stack->maybePop();
    storagePump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(scans, scansBefore);
    // The row for c1 is still there although its files are gone, because the list is the one from
    // the first scan.
    EXPECT_TRUE(find(QStringLiteral("storageConv-c1")));
}

} // namespace
} // namespace orvane::test
