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
    EXPECT_FALSE(pathInsideFolder(dir.path(), QStringLiteral("entry.bin") + QChar(u'\0') + QStringLiteral("x")));
    EXPECT_EQ(pathInsideFolder(dir.path(), "ok.txt"), dir.filePath("ok.txt"));
}

// Long names are cut to 255 UTF-8 bytes between characters, the extension kept; a name of any
// length is cut in one walk.
TEST(CacheFiles, LongNamesAreCutAtACharacterBoundary)
{
    const QString wide = QStringLiteral("名"); // 3 UTF-8 bytes
    const QString face = QStringLiteral("\U0001F600"); // 4 UTF-8 bytes, two code units
    const struct
    {
        const char *name;
        QString in;
        QString out;
    } rows[] = {
        {"160,000 wide characters", QString(wide).repeated(160000) + ".txt", QString(wide).repeated(83) + ".txt"},
        {"254 bytes", QString(wide).repeated(84) + "ab", QString(wide).repeated(84) + "ab"},
        {"255 bytes", QString(wide).repeated(85), QString(wide).repeated(85)},
        {"256 bytes", QString(wide).repeated(85) + "a", QString(wide).repeated(85)},
        {"256 bytes ending in a pair", "a" + QString(wide).repeated(84) + face, "a" + QString(wide).repeated(84)},
        {"256 bytes of pairs", QString(face).repeated(64), QString(face).repeated(63)},
        {"a lone surrogate counts three bytes", QString(wide).repeated(84) + QChar(0xD800) + "a",
         QString(wide).repeated(84) + QChar(0xD800)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString cut = safeCacheFileName(row.in);
        EXPECT_EQ(cut, row.out);
        EXPECT_LE(cut.toUtf8().size(), 255);
    }
}

} // namespace
} // namespace orvane::media
