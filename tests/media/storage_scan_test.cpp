/*
 * Checks the accounting and clearing of the app's stored files. The first tests cover size texts
 * and the report built from plain entries; the fixture then lays out small folders of known sizes,
 * and its tests scan or clear them through a StorageLayout. A scan sums bytes by kind and, for the
 * kinds named in byConversation, by top folder as well. Clearing deletes files, keeps folders and
 * answers the bytes it freed. Links, foreign owners, unreadable folders and a second clearing at
 * the same time are tried so that nothing outside the layout is touched.
 */
#include "core/transport/errors.h"
#include "media/media_workers.h"
#include "media/storage/storage_scan.h"
#include "media/storage/storage_tree.h"
#include "run_task.h"
#include "storage_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane::media {
namespace {

using test::runTask;
using test::storageHasFile;
using test::storageWrite;

TEST(StorageFormat, SizesReadAsBytesKilobytesOrMegabytes)
{
    // The unit is chosen from the exact byte count and rounding comes after: 1048575 is still
    // below a megabyte, so it reads 1024.0 KB and not 1.0 MB.
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},          {1023, "1023 B"},          {1024, "1.0 KB"},       {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 524288, "5.5 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatStorageBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(StorageReportBuild, SumsByKindAndConversationLargestFirstThenByKey)
{
    const QList<StorageEntry> entries{
        {StorageKind::media, 4, QStringLiteral("b")},
        {StorageKind::images, 3, QStringLiteral(" a ")}, // trimmed: the same conversation as "a"
        {StorageKind::media, 1, QStringLiteral("a")},
        {StorageKind::cache, 7, std::nullopt},
        {StorageKind::media, -5, QStringLiteral("c")}, // a negative size counts nowhere
        {StorageKind::other, 2, QStringLiteral("   ")},
        {StorageKind::images, 9, QStringLiteral("z")},
    };
    const StorageReport report = buildStorageReport(entries, {{QStringLiteral("z"), QStringLiteral("Zed")},
                                                              {QStringLiteral("b"), QStringLiteral("  ")}});
    // Images are 3 + 9 = 12 and media 4 + 1 = 5, without the -5. The entry with a blank key still
    // counts under its kind, which brings the total to 26. The extra brackets keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(report.bytesByKind, (StorageKindBytes{{StorageKind::media, 5}, {StorageKind::images, 12},
                                                    {StorageKind::cache, 7}, {StorageKind::other, 2}}));
    EXPECT_EQ(report.total(), 26);
    EXPECT_EQ(report.bytesOf(StorageKind::messages), 0);
    // Just z, a and b: a negative size, a blank key and a missing key make no conversation.
    ASSERT_EQ(report.conversations.size(), 3);
    EXPECT_EQ(report.conversations[0], (StorageConversation{QStringLiteral("z"), QStringLiteral("Zed"), 9,
                                                            {{StorageKind::images, 9}}}));
    // Equal sizes go by key; a blank name falls back to the key.
    EXPECT_EQ(report.conversations[1], (StorageConversation{QStringLiteral("a"), QStringLiteral("a"), 4,
                                                            {{StorageKind::images, 3}, {StorageKind::media, 1}}}));
    EXPECT_EQ(report.conversations[2].key, QStringLiteral("b"));
    EXPECT_EQ(report.conversations[2].name, QStringLiteral("b"));
}

// Folders laid out as this build keeps them: the chat-file cache with one folder per file
// identity, the image cache flat, the update folder with a partial download in a subfolder.
class StorageScanTest : public ::testing::Test
{
protected:
    // The tests' figures come from these sizes: media 100 + 20 = 120, images 7, cache 2 + 3 = 5.
    // byConversation stays empty, so a test that wants conversations has to set it. The checks are
    // EXPECT because a fatal assertion can't be used in a constructor.
    StorageScanTest()
    {
        layout.mediaRoot = path("files");
        layout.imagesRoot = path("images");
        layout.cacheRoot = path("update");
        EXPECT_TRUE(storageWrite(path("files/m0123456789abcdef/report.pdf"), 100));
        EXPECT_TRUE(storageWrite(path("files/d99/photo.jpg"), 20));
        EXPECT_TRUE(storageWrite(path("images/img_1.img"), 7));
        EXPECT_TRUE(storageWrite(path("update/orvane-9.9.9.deb"), 2));
        EXPECT_TRUE(storageWrite(path("update/parts/orvane-9.9.9.deb.part"), 3));
    }
    ~StorageScanTest() override
    {
        // A clearing that a test left running ends before its folders go.
        QThreadPool::globalInstance()->waitForDone();
    }

    QString path(const QString &relative) const { return home.filePath(relative); }

    QTemporaryDir home;
    StorageLayout layout;
};

TEST_F(StorageScanTest, OurCachesCountByKindOnlyAndTheWalkRunsOnAWorker)
{
    WorkerWatch watch;
    const StorageSnapshot snapshot = runTask(scanLayout(layout));
    EXPECT_EQ(watch.labels(), QStringList{QStringLiteral("storageScan")});
    EXPECT_EQ(snapshot.layout, layout);
    EXPECT_EQ(snapshot.report.bytesByKind,
              (StorageKindBytes{{StorageKind::media, 120}, {StorageKind::images, 7}, {StorageKind::cache, 5}}));
    // The identity folders are no conversations.
    EXPECT_TRUE(snapshot.report.conversations.isEmpty());
    // d99 exists as a folder, but with byConversation empty it is no conversation, so clearing it
    // by name frees 0 bytes and leaves its photo.
    EXPECT_EQ(runTask(clearStorageConversation(layout, QStringLiteral("d99"))), 0);
    EXPECT_TRUE(storageHasFile(path("files/d99/photo.jpg")));
}

TEST_F(StorageScanTest, ARootThatHoldsConversationsCountsFilesInTheirFolders)
{
    layout.byConversation = {StorageKind::media, StorageKind::images};
    ASSERT_TRUE(storageWrite(path("files/a.bin"), 1)); // directly in the root: no conversation
    ASSERT_TRUE(storageWrite(path("files/c1/a.bin"), 5));
    ASSERT_TRUE(storageWrite(path("files/c1/deeper/b.bin"), 6));
    ASSERT_TRUE(storageWrite(path("images/c1/x.img"), 4));
    const StorageReport report = scanLayoutNow(layout).report;
    // The 120 of the fixture plus 1 + 5 + 6. The file directly in the root counts here although it
    // belongs to no conversation.
    EXPECT_EQ(report.bytesOf(StorageKind::media), 132);
    QStringList keys;
    for (const StorageConversation &conversation : report.conversations)
        keys.append(conversation.key);
    // Largest first: 100, then 20, then c1 with 5 + 6 + 4 = 15 from its folders under both roots.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("m0123456789abcdef"), QStringLiteral("d99"), QStringLiteral("c1")}));
    EXPECT_EQ(report.conversations[2].bytesByKind,
              (StorageKindBytes{{StorageKind::media, 11}, {StorageKind::images, 4}}));

    // Clearing c1 empties its folders under both roots and keeps them; nothing else goes.
    EXPECT_EQ(runTask(clearStorageConversation(layout, QStringLiteral(" c1 "))), 15);
    // Nested folders stay too; their files are gone.
    EXPECT_TRUE(QFileInfo(path("files/c1/deeper")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("files/c1/deeper/b.bin")));
    EXPECT_FALSE(QFileInfo::exists(path("images/c1/x.img")));
    EXPECT_TRUE(storageHasFile(path("files/a.bin")));
    EXPECT_TRUE(storageHasFile(path("files/d99/photo.jpg")));
    // A key that is no single folder name reaches nothing.
    for (const QString &key : {QStringLiteral(""), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("d99/..")})
        EXPECT_EQ(runTask(clearStorageConversation(layout, key)), 0) << key.toStdString();
    // Joined to the media root, d99/.. would lead back to the root itself. This file in another
    // folder shows that such a key did not widen the clearing.
    EXPECT_TRUE(storageHasFile(path("files/m0123456789abcdef/report.pdf")));
}

TEST_F(StorageScanTest, ClearingTheCacheDeletesItsFilesAndKeepsItsFolders)
{
    EXPECT_EQ(runTask(clearStorageCache(layout)), 5);
    EXPECT_TRUE(QFileInfo(path("update/parts")).isDir());
    // QDir::Hidden is asked for so that a leftover dot file would show; folders are not listed.
    EXPECT_TRUE(QDir(path("update")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(path("update/parts")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(storageHasFile(path("files/d99/photo.jpg")));
    // Clearing an already empty cache is no error and frees 0 bytes.
    EXPECT_EQ(runTask(clearStorageCache(layout)), 0);
}

TEST_F(StorageScanTest, AMissingOrAbsentFolderGivesNothing)
{
    // Three roots that yield nothing: a folder that doesn't exist, a regular file where a folder
    // belongs, and an empty path.
    layout.cacheRoot = path("no-such-folder");
    ASSERT_TRUE(storageWrite(path("a-file"), 9));
    layout.otherRoot = path("a-file"); // not a folder
    layout.messagesRoot = QString();
    const StorageReport report = scanLayoutNow(layout).report;
    EXPECT_EQ(report.bytesOf(StorageKind::cache), 0);
    // The kind has no entry in the map at all. bytesOf can't show that, since it answers 0 for a
    // missing kind too.
    EXPECT_EQ(report.bytesByKind.count(StorageKind::cache), 0u);
    EXPECT_EQ(report.bytesOf(StorageKind::other), 0);
    EXPECT_EQ(runTask(clearStorageCache(layout)), 0);
    // An unset root clears like a missing folder: 0 bytes and no exception.
    layout.cacheRoot.reset();
    EXPECT_EQ(runTask(clearStorageCache(layout)), 0);
    EXPECT_TRUE(storageHasFile(path("a-file")));
}

TEST_F(StorageScanTest, LinksInTheCacheNeitherCountNorLoseTheirTargets)
{
    // The link targets live in a separate temporary folder, outside every root of the layout. At
    // 1000 bytes, following a link even once would lift the cache from 5 to 1005 or media from 120
    // to 1120.
    QTemporaryDir outside;
    ASSERT_TRUE(storageWrite(outside.filePath("keep/secret.txt"), 1000));
    ASSERT_TRUE(QFile::link(outside.filePath("keep/secret.txt"), path("update/file-link")));
    ASSERT_TRUE(QFile::link(outside.filePath("keep"), path("update/parts/folder-link")));
    ASSERT_TRUE(QFile::link(outside.filePath("keep"), path("files/d99/folder-link")));
    const StorageReport report = scanLayoutNow(layout).report;
    EXPECT_EQ(report.bytesOf(StorageKind::cache), 5);
    EXPECT_EQ(report.bytesOf(StorageKind::media), 120);

    EXPECT_EQ(runTask(clearStorageCache(layout)), 5);
    EXPECT_TRUE(storageHasFile(outside.filePath("keep/secret.txt")));
    // The size is compared as well, since a file emptied through its link would still exist.
    EXPECT_EQ(QFileInfo(outside.filePath("keep/secret.txt")).size(), 1000);
}

TEST_F(StorageScanTest, ARootThatIsALinkIsNeitherCountedNorCleared)
{
    QTemporaryDir outside;
    ASSERT_TRUE(storageWrite(outside.filePath("precious.doc"), 11));
    // The real folder has to go first, because a link can't be made where something already
    // exists.
    ASSERT_TRUE(QDir(path("update")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), path("update")));
    // Scanning and clearing treat a linked root differently: the scan counts it as 0, while the
    // clearing throws, so the user learns that nothing was deleted.
    EXPECT_EQ(scanLayoutNow(layout).report.bytesOf(StorageKind::cache), 0);
    try {
        runTask(clearStorageCache(layout));
        ADD_FAILURE() << "a linked cache root was cleared";
    } catch (const StateError &refused) {
        EXPECT_EQ(refused.message(), kStorageRefused);
    }
    EXPECT_TRUE(storageHasFile(outside.filePath("precious.doc")));
}

TEST_F(StorageScanTest, ARootOfAnotherUserIsNotCleared)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    // Root could delete in this folder whoever owns it, so the refusal has to come from a check of
    // the owner and not from the file system.
    ASSERT_EQ(chown(QFile::encodeName(path("update")).constData(), 65534, 65534), 0);
    EXPECT_THROW(runTask(clearStorageCache(layout)), StateError);
    EXPECT_TRUE(storageHasFile(path("update/orvane-9.9.9.deb")));
}

TEST_F(StorageScanTest, AFolderThatCannotBeReadFailsTheScan)
{
    // The reverse of the owner test: root ignores folder modes, so this one needs an ordinary
    // user.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    // With mode 0 the folder can't be listed. The scan must fail as a whole; leaving d99 out would
    // report too small a total.
    ASSERT_EQ(chmod(QFile::encodeName(path("files/d99")).constData(), 0), 0);
    EXPECT_THROW(runTask(scanLayout(layout)), StateError);
    // The rights come back so that the temporary folder can be removed. EXPECT_THROW does not end
    // the test on failure, so this line is still reached.
    chmod(QFile::encodeName(path("files/d99")).constData(), 0700);
}

TEST_F(StorageScanTest, OneClearingRunsAtATime)
{
    // Starts the clearing without waiting for it, so the next lines run while it is under way. The
    // busy state must already be set when the call returns.
    test::Started<qint64> first(clearStorageCache(layout));
    EXPECT_TRUE(storageClearing());
    try {
        // The second request clears a conversation and the first the cache: one guard covers both
        // kinds.
        runTask(clearStorageConversation(layout, QStringLiteral("x")));
        ADD_FAILURE() << "a second clearing started";
    } catch (const StateError &busy) {
        EXPECT_EQ(busy.message(), kStorageClearBusy);
    }
    ASSERT_TRUE(test::spinUntil([&] { return first.done(); }));
    EXPECT_FALSE(first.error());
    // The busy state must fall when the task ends, or the clearing on the next line would be
    // refused.
    EXPECT_FALSE(storageClearing());
    EXPECT_EQ(runTask(clearStorageCache(layout)), 0);
}

TEST_F(StorageScanTest, TheDeviceLayoutTakesTheCacheFoldersAndTheUpdateFolder)
{
    StorageDevice device;
    // The lambda is a coroutine that reads its captured this from the closure, so device, which
    // holds the closure, has to outlive the scan.
    device.mediaRoot = [this]() -> QCoro::Task<QString> { co_return path("files"); };
    // An empty path from the device means no such root: imagesRoot stays unset, and the 7 bytes in
    // the images folder are left out.
    device.imagesRoot = []() -> QCoro::Task<QString> { co_return QString(); };
    device.cacheRoot = path("update");
    const StorageSnapshot snapshot = runTask(scanDeviceStorage(device));
    EXPECT_EQ(snapshot.layout.mediaRoot, path("files"));
    EXPECT_FALSE(snapshot.layout.imagesRoot);
    EXPECT_FALSE(snapshot.layout.messagesRoot);
    EXPECT_FALSE(snapshot.layout.otherRoot);
    EXPECT_TRUE(snapshot.layout.byConversation.empty());
    // Media 120 plus cache 5.
    EXPECT_EQ(snapshot.report.total(), 125);
}

} // namespace
} // namespace orvane::media
