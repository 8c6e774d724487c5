#include "media/files/cache_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

QByteArray cacheFilesRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write or copy that fails keeps the earlier entry whole and leaves no temporary file.
TEST(CacheFiles, FailedWritesLeaveTheEntryWhole)
{
    QTemporaryDir dir;
    const QString entry = dir.filePath("entry.bin");
    ASSERT_TRUE(writeCacheFileAtomically(entry, "first version"));
    EXPECT_EQ(QFileInfo(entry).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(copyCacheFileAtomically(entry, dir.filePath("no-such-source")));
    EXPECT_FALSE(copyCacheFileAtomically(entry, dir.path())); // a folder cannot be read as a file
    EXPECT_EQ(cacheFilesRead(entry), "first version");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"entry.bin"});

    ASSERT_TRUE(writeCacheFileAtomically(entry, "v2"));
    EXPECT_EQ(cacheFilesRead(entry), "v2"); // replaced whole, not overwritten in place
    EXPECT_FALSE(writeCacheFileAtomically(dir.filePath("missing-folder/x"), "x"));

    EXPECT_TRUE(cacheFilePresent(entry));
    ASSERT_TRUE(writeCacheFileAtomically(dir.filePath("empty"), ""));
    EXPECT_FALSE(cacheFilePresent(dir.filePath("empty")));
    EXPECT_FALSE(pathInsideFolder(dir.path(), ".."));
    EXPECT_FALSE(pathInsideFolder(dir.path(), "a/b"));
    EXPECT_EQ(pathInsideFolder(dir.path(), "ok.txt"), dir.filePath("ok.txt"));
}

} // namespace
} // namespace orvane::media
