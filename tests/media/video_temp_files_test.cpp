/*
 * Exercises the life of the temporary files around a transcode: input bytes are written to a
 * private folder, output bytes are read back, and files are deleted by path. The tests go through
 * the real file system and clean up after themselves, since some check that no file with the input
 * prefix is left behind. Deleting is limited to the private folder, and reading moves to a worker
 * above 1 MiB.
 */
#include "media/video/video_temp_files.h"

#include "av_test_files.h"
#include "core/base/private_temp.h"
#include "media/media_workers.h"
#include "media/video/video_transcode_result.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

const QString kInputPrefix = QString::fromUtf16(kVideoInputPrefix);

// The suffix comes from the given name in lower case, and the rest of the name is not checked for.
// A name without a usable suffix falls back to .mp4: no dot, nothing after the dot, or a character
// such as $ in it.
TEST(VideoTempFiles, InputIsANewOwnerOnlyFileInThePrivateFolderAndIsDeleted)
{
    struct Case { const char *name; const char *suffix; };
    const Case cases[] = {
        {"holiday.MOV", ".mov"}, {"clip", ".mp4"}, {"/sdcard/x/a.webm", ".webm"}, {"bad.m$v", ".mp4"},
        {"trailing.", ".mp4"},
    };
    const QByteArray bytes(4096, 'v');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = writeVideoTemp(bytes, QString::fromUtf8(c.name));
        const QString second = writeVideoTemp(bytes, QString::fromUtf8(c.name));
        EXPECT_NE(first, second); // the same microsecond never reuses a name
        const QFileInfo info(first);
        EXPECT_EQ(info.absolutePath(), QFileInfo(privateTempDir()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith(kInputPrefix)) << first.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(QLatin1String(c.suffix))) << first.toStdString();
        // Masks out the owner's bits, so the comparison fails if group or others may read or write
        // the file.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        QFile file(first);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        file.close();
        deleteVideoTemp(first);
        deleteVideoTemp(second);
        EXPECT_FALSE(QFile::exists(first));
        EXPECT_FALSE(QFile::exists(second));
    }
    EXPECT_TRUE(avtest::privateTempFiles(kInputPrefix).isEmpty());
    // Looks in the shared temp folder as well, to catch an input written beside the private folder
    // rather than into it.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({kInputPrefix + QLatin1Char('*')}).isEmpty());
}

TEST(VideoTempFiles, DeleteTouchesOnlyOurOwnFolder)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString users = elsewhere.filePath(QStringLiteral("my_video.mp4"));
    ASSERT_TRUE(avtest::writeFile(users, "keep me"));
    deleteVideoTemp(users);
    EXPECT_TRUE(QFile::exists(users)); // a file the user picked is never ours to delete

    // A link in our folder is removed itself; what it points at stays.
    const QString link = privateTempDir() + QStringLiteral("/orvane_vin_link.mp4");
    // QFile::link does not replace an existing name, so a link left by an interrupted run would
    // make the next assertion fail.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(users, link));
    deleteVideoTemp(link);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(users));

    // A path climbing out of our folder is judged by where it really lands.
    deleteVideoTemp(privateTempDir() + QStringLiteral("/..") + QStringLiteral("/../") + users);
    // The path above starts with the private folder's own text, so a plain prefix comparison would
    // accept it.
    EXPECT_TRUE(QFile::exists(users));

    // Nothing to do is no failure.
    deleteVideoTemp({});
    deleteVideoTemp(QStringLiteral("   "));
    deleteVideoTemp(privateTempDir() + QStringLiteral("/orvane_vin_gone.mp4"));
}

TEST(VideoTempFiles, TranscodedBytesAreReadInPlaceUpTo1MiBAndInTheWorkerAbove)
{
    struct Case { qsizetype size; QStringList workers; };
    const Case cases[] = {
        {1, {}},
        {1048576, {}},
        {1048577, {QStringLiteral("readTranscoded")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray bytes(c.size, '\0');
        // The pattern repeats every 251 bytes, which does not line up with block sizes: 4096
        // leaves a remainder of 80. A block that is lost, repeated or swapped therefore changes
        // the content, which a file of zeros would hide.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 % 251);
        const QString path = writeVideoTemp(bytes, QStringLiteral("out.mp4"));
        // Created after the file is written, so the labels cover only the read.
        WorkerWatch watch;
        EXPECT_EQ(test::runTask(readTranscodedBytes(path)), bytes);
        EXPECT_EQ(watch.labels(), c.workers);
        deleteVideoTemp(path);
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(VideoTempFiles, MissingOrEmptyOutputIsTheVideoStateError)
{
    const QString empty = writeVideoTemp({}, QStringLiteral("empty.mp4"));
    QTemporaryDir elsewhere;
    // An empty file, a missing file, an empty path and a folder must all end in the same error
    // with the same user text, so a caller has one failure to handle.
    const QString paths[] = {empty, privateTempDir() + QStringLiteral("/orvane_vin_missing.mp4"), {},
                             elsewhere.path()};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        try {
            test::runTask(readTranscodedBytes(path));
            ADD_FAILURE() << "read succeeded";
        } catch (const StateError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(kVideoProcessFailedText));
        }
    }
    deleteVideoTemp(empty);
    EXPECT_TRUE(avtest::privateTempFiles(kInputPrefix).isEmpty());
}

} // namespace
} // namespace orvane::media
