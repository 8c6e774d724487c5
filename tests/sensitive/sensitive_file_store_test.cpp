/*
 * Exercises SensitiveFileStore in a temporary folder, where it keeps a word list and its meta as a
 * pair of files, along with the pair that was in force before. The tests commit pairs, then
 * overwrite, rename, remove or link single files by name to imitate damage or an interrupted
 * commit. A pair loads only if its meta parses and its digest fits the words, and load does not
 * turn to the previous pair by itself: the caller asks for that with loadPrevious.
 */
#include "sensitive/sensitive_file_store.h"
#include "sensitive/sha256_hex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace orvane {
namespace {

// The version is the first 12 characters of the digest, and the digest is taken over the exact
// bytes, so the result verifies with these words and no others.
SensitiveMeta storedMetaOf(const QByteArray &words)
{
    const QString sha = sha256Hex(words);
    return SensitiveMeta{sha.left(12), 1, QStringLiteral("2024-05-01"), sha};
}

class SensitiveFileStoreTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return store.folder() + '/' + QLatin1String(name); }
    // Needs a commit first, since QFile does not create a missing folder. The file closes at the
    // end of the scope, so the bytes are on disk when a load follows.
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // An empty text stands for no pair, which lets one comparison check both presence and content.
    QString loadedSha() const
    {
        const auto cache = store.load();
        return cache ? cache->meta.sha256 : QString();
    }
    QString previousSha() const
    {
        const auto cache = store.loadPrevious();
        return cache ? cache->meta.sha256 : QString();
    }

    // Must stay above store, whose path is built from it: members are initialized in the order of
    // declaration.
    QTemporaryDir root;
    SensitiveFileStore store{root.path() + QStringLiteral("/data/orvane_sensitive")};
    const QByteArray oldWords = "old\n";
    const QByteArray newWords = "new\n";
};

TEST_F(SensitiveFileStoreTest, CommitKeepsThePairInForceAsThePreviousOne)
{
    EXPECT_FALSE(store.load());
    store.commit(oldWords, storedMetaOf(oldWords));
    // The folder is created by the first commit and must give no rights to the group or to others.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(store.folder()).permissions() & others);
    store.commit(newWords, storedMetaOf(newWords));

    const auto current = store.load();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->bytes, newWords);
    EXPECT_EQ(current->meta, storedMetaOf(newWords));
    EXPECT_EQ(previousSha(), sha256Hex(oldWords));
    EXPECT_FALSE(QFile::exists(path("words.incoming")));
    EXPECT_FALSE(QFile::exists(path("meta.incoming")));
}

// An interruption leaves the files of one step; the load that follows must find the old list.
TEST_F(SensitiveFileStoreTest, AnInterruptedCommitStillLoadsTheOldList)
{
    store.commit(oldWords, storedMetaOf(oldWords));
    // As after copying the pair in force to ".prev": nothing renamed yet.
    write("words.incoming", newWords);
    // The incoming pair is complete and valid here, yet load must ignore it until it has been
    // moved into place.
    write("meta.incoming", storedMetaOf(newWords).toJson());
    write("words.prev.txt", oldWords);
    write("meta.prev.json", storedMetaOf(oldWords).toJson());
    EXPECT_EQ(loadedSha(), sha256Hex(oldWords));

    // As after the words moved but not the meta: the pair in force no longer verifies.
    ASSERT_EQ(std::rename(QFile::encodeName(path("words.incoming")), QFile::encodeName(path("words.txt"))), 0);
    EXPECT_EQ(loadedSha(), QString());
    EXPECT_EQ(previousSha(), sha256Hex(oldWords));

    // The next commit keeps the good previous pair, not the halves of the broken one.
    store.commit(newWords, storedMetaOf(newWords));
    EXPECT_EQ(loadedSha(), sha256Hex(newWords));
    // Had the commit copied the files in force unchecked, the previous pair would now be new words
    // with old meta, and the last good list would be lost.
    EXPECT_EQ(previousSha(), sha256Hex(oldWords));
}

TEST_F(SensitiveFileStoreTest, APairThatDoesNotVerifyIsNone)
{
    struct Case
    {
        const char *name;
        QByteArray words;
        QByteArray meta;
    };
    // The first case pairs valid meta with other words. In the rest the words are right and the
    // meta alone is at fault; the count, for example, goes from 1 to -1 while the digest still
    // fits.
    const QList<Case> cases = {
        {"digest mismatch", newWords, storedMetaOf(oldWords).toJson()},
        {"meta not JSON", oldWords, "{"},
        {"meta breaks a field rule", oldWords, storedMetaOf(oldWords).toJson().replace("\"count\":1", "\"count\":-1")},
        {"meta not UTF-8", oldWords, storedMetaOf(oldWords).toJson().replace("2024", "\xFF\xFE")},
    };
    store.commit(oldWords, storedMetaOf(oldWords));
    for (const Case &c : cases) {
        write("words.txt", c.words);
        write("meta.json", c.meta);
        EXPECT_FALSE(store.load()) << c.name;
    }
    // The last case left words that fit the old meta, so the missing file is the sole reason for
    // the refusal.
    QFile::remove(path("meta.json"));
    EXPECT_FALSE(store.load()) << "meta missing";
}

// A link placed in the folder must not let the store read or write a file elsewhere.
TEST_F(SensitiveFileStoreTest, NeverFollowsALinkInItsFolder)
{
    store.commit(oldWords, storedMetaOf(oldWords));
    const QString outside = root.path() + QStringLiteral("/outside.txt");
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    // The target holds the same bytes as the committed words, so the digest would fit and only the
    // link itself can be the reason to refuse.
    target.write(oldWords);
    target.close();
    QFile::remove(path("words.txt"));
    ASSERT_TRUE(QFile::link(outside, path("words.txt")));
    EXPECT_FALSE(store.load());

    store.commit(newWords, storedMetaOf(newWords));
    EXPECT_FALSE(QFileInfo(path("words.txt")).isSymLink());
    EXPECT_EQ(loadedSha(), sha256Hex(newWords));
    // The commit has to replace the link, not write through it, so the file outside keeps its old
    // bytes.
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), oldWords);
}

} // namespace
} // namespace orvane
