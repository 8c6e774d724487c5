/*
 * Checks how the encrypted storage behaves when a path it uses holds a symbolic link or a pipe
 * instead of a regular file. The tests plant such an entry with plain POSIX calls, run the storage
 * over it, and then inspect the entry itself and whatever it pointed to. The folder under test is
 * a subfolder of the temporary one, so link targets can lie outside the storage and still be
 * removed with it. A test that plants something inside the folder builds the storage first, while
 * the linked-folder test plants its link before construction.
 */
#include "platform/encrypted_file_storage.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

// Links and other non-regular files placed in the storage folder by someone else.
class StorageFolderIntruderTest : public ::testing::Test
{
protected:
    QTemporaryDir temp;
    // The dereference relies on fromBytes accepting exactly kSize bytes.
    const DataKey key = *DataKey::fromBytes(QByteArray(DataKey::kSize, 'l'));

    QString folder() const { return temp.path() + QStringLiteral("/store"); }
    QString outside(const char *name) const { return temp.path() + QLatin1Char('/') + QLatin1String(name); }

    static QByteArray local(const QString &path) { return QFile::encodeName(path); }
    static void putOutside(const QString &path, const QByteArray &bytes, mode_t mode)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The mode is set explicitly because the one given at creation depends on the umask. A
        // failed ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(::chmod(local(path).constData(), mode), 0);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The mode of what the name itself holds (a link is not followed).
    static mode_t ownModeOf(const QString &path)
    {
        struct stat info = {};
        // The result includes the file type bits, so one comparison such as S_IFREG | 0600 checks
        // both type and permissions. Zero means that nothing exists under the name.
        return ::lstat(local(path).constData(), &info) == 0 ? info.st_mode : 0;
    }
    static void linkTo(const QString &target, const QString &linkPath)
    {
        ASSERT_EQ(::symlink(local(target).constData(), local(linkPath).constData()), 0);
    }
};

TEST_F(StorageFolderIntruderTest, AWriteReplacesALinkAndLeavesItsTargetAlone)
{
    EncryptedFileStorage storage(folder(), key);
    putOutside(outside("victim"), "not yours", 0644);
    linkTo(outside("victim"), storage.filePathFor(QStringLiteral("orvane.session.u1")));
    // This link dangles: a write that followed it would create the target, which the exists check
    // below would notice.
    linkTo(outside("not-there-yet"), storage.filePathFor(QStringLiteral("orvane.session.u2")));

    storage.writeNow(QStringLiteral("orvane.session.u1"), QStringLiteral("one"));
    storage.writeNow(QStringLiteral("orvane.session.u2"), QStringLiteral("two"));

    EXPECT_EQ(bytesOf(outside("victim")), QByteArray("not yours"));
    // The target starts at 0644 and stored files end at 0600, so a mode change made through the
    // link would show here.
    EXPECT_EQ(ownModeOf(outside("victim")), S_IFREG | 0644);
    EXPECT_FALSE(QFile::exists(outside("not-there-yet")));
    for (const char *account : {"u1", "u2"}) {
        const QString path = storage.filePathFor(QStringLiteral("orvane.session.") + QLatin1String(account));
        EXPECT_EQ(ownModeOf(path), S_IFREG | 0600) << account;
    }
    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.session.u1")), QStringLiteral("one"));
    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.session.u2")), QStringLiteral("two"));
}

TEST_F(StorageFolderIntruderTest, ALinkedValueReadsAsAbsentAndRemoveDropsOnlyTheLink)
{
    EncryptedFileStorage storage(folder(), key);
    storage.writeNow(QStringLiteral("orvane.accounts"), QStringLiteral("[\"u1\"]"));
    storage.writeNow(QStringLiteral("orvane.active_accid"), QStringLiteral("u1"));
    // The genuine sealed file, moved away and linked back under its own name.
    const QString path = storage.filePathFor(QStringLiteral("orvane.accounts"));
    // The bytes stay genuine and sealed with the right key, so the link is the only reason left
    // for the value to read as absent.
    ASSERT_TRUE(QFile::rename(path, outside("sealed")));
    linkTo(outside("sealed"), path);

    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.accounts")), std::nullopt);
    EXPECT_EQ(storage.readAllNow(),
              (QMap<QString, QString>{{QStringLiteral("orvane.active_accid"), QStringLiteral("u1")}}));
    storage.removeNow(QStringLiteral("orvane.accounts"));
    // Zero from lstat shows that the link itself is gone, not merely that it no longer resolves.
    EXPECT_EQ(ownModeOf(path), mode_t(0));
    EXPECT_TRUE(QFile::exists(outside("sealed")));
}

TEST_F(StorageFolderIntruderTest, APipeAtAValuesPathReadsAsAbsentAtOnce)
{
    EncryptedFileStorage storage(folder(), key);
    const QString path = storage.filePathFor(QStringLiteral("orvane.skin.u1"));
    ASSERT_EQ(::mkfifo(local(path).constData(), 0600), 0);

    // Opening a pipe for reading normally blocks until a writer appears, so the read runs on its
    // own thread. The explicit launch policy matters: a deferred task would never report ready
    // from wait_for.
    auto reading = std::async(std::launch::async, [&] { return storage.readNow(QStringLiteral("orvane.skin.u1")); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited for a writer on the pipe";
        // Lets the blocked read end so that the test itself does not hang.
        const int writer = ::open(local(path).constData(), O_WRONLY | O_NONBLOCK);
        // The non-blocking open succeeds only if a reader has the pipe open or is waiting to open
        // it; otherwise it returns -1. Closing the writer gives the reader end of file, and get()
        // below can return.
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_EQ(reading.get(), std::nullopt);

    storage.writeNow(QStringLiteral("orvane.skin.u1"), QStringLiteral("dark"));
    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.skin.u1")), QStringLiteral("dark"));
}

TEST_F(StorageFolderIntruderTest, AFolderThatIsALinkIsRefusedAndItsTargetKeepsItsMode)
{
    ASSERT_EQ(::mkdir(local(outside("elsewhere")).constData(), 0755), 0);
    // mkdir applies the umask, for example 0755 becomes 0700 under 077, so the mode is set again
    // to make the later comparison exact.
    ASSERT_EQ(::chmod(local(outside("elsewhere")).constData(), 0755), 0);
    linkTo(outside("elsewhere"), folder());

    EXPECT_THROW(EncryptedFileStorage(folder(), key), SecureStorageFailure);
    EXPECT_EQ(ownModeOf(outside("elsewhere")), S_IFDIR | 0755);
}

} // namespace
} // namespace orvane
