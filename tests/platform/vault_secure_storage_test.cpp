/*
 * Checks a storage that seals values on disk under a key from a vault, and keeps them in memory
 * when the key or the folder cannot be had. A fake vault hands out the key, fails, or holds the
 * call at a gate, which lets a test look at the storage while the key is still outstanding. The
 * tests then compare three things: what reads return, what lies in the folder, and how often the
 * vault was asked. Each test has its own temporary folder and log list.
 */
#include "platform/vault_secure_storage.h"

#include "core/base/debug_log.h"
#include "manual_time.h"
#include "platform/data_key_vault.h"
#include "run_task.h"
#include "test_gate.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A vault with a scripted outcome: a given key is returned, a missing one becomes a
// SecureStorageFailure carrying the problem text. Set gated before the storage is used, because it
// is looked at when the call starts.
class FakeVault final : public DataKeyVault
{
public:
    explicit FakeVault(std::optional<DataKey> key, QString problem = {})
        : key_(std::move(key)), problem_(std::move(problem))
    {
    }
    // A call still held at the gate ends when the fake goes: a coroutine that is never
    // resumed keeps its frame for good.
    ~FakeVault() override { gate.open(); }

    QCoro::Task<DataKey> obtainKey() override
    {
        // Counted before the gate, so a call that is still waiting is already visible to the test.
        ++calls;
        if (gated)
            co_await gate.wait();
        if (!key_)
            throw SecureStorageFailure(problem_);
        co_return *key_;
    }

    bool gated = false;
    test::TestGate gate;
    int calls = 0;

private:
    // Both members outlive the body of the destructor, so a call that the destructor lets through
    // the gate can still read them.
    std::optional<DataKey> key_;
    QString problem_;
};

class VaultSecureStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this fixture; TearDown has to clear it before the fixture is
        // destroyed.
        DebugLog::instance().setSink([this](const QString &line) { log.append(line); });
    }
    void TearDown() override { DebugLog::instance().setSink({}); }

    QString folder() const { return temp.path() + QStringLiteral("/secure-storage"); }
    QStringList filesOnDisk() const
    {
        // Hidden files are listed too, so a leftover under a dotted name would be noticed.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Counts the log lines about the fallback to memory. The tests expect one per storage that
    // fell back, not one per call.
    int warnings() const { return int(log.filter(QStringLiteral("kept in memory")).size()); }

    QTemporaryDir temp;
    QStringList log;
};

TEST_F(VaultSecureStorageTest, KeepsValuesOnDiskUnderTheVaultsKey)
{
    const DataKey key = DataKey::generate();
    {
        // The block ends this storage before the second one opens the folder, so the value can
        // reach the second only through the disk.
        VaultSecureStorage storage(folder(), std::make_shared<FakeVault>(key));
        test::runTask(storage.write(QStringLiteral("orvane.skin.u1"), QStringLiteral("dark")));
        EXPECT_TRUE(storage.keepsValuesOnDisk());
    }
    EXPECT_EQ(filesOnDisk().size(), 1);
    VaultSecureStorage again(folder(), std::make_shared<FakeVault>(key));
    EXPECT_EQ(test::runTask(again.read(QStringLiteral("orvane.skin.u1"))), QStringLiteral("dark"));
    EXPECT_EQ(warnings(), 0);
}

TEST_F(VaultSecureStorageTest, WithoutAKeychainNothingLandsOnDisk)
{
    // No key at all, so the vault throws this text on the first request.
    auto vault = std::make_shared<FakeVault>(std::nullopt, QStringLiteral("keychain error 7: no session bus"));
    VaultSecureStorage storage(folder(), vault);
    test::runTask(storage.write(QStringLiteral("orvane.session.u1"), QStringLiteral("{\"token\":\"t\"}")));
    test::runTask(storage.write(QStringLiteral("orvane.active_accid"), QStringLiteral("u1")));
    test::runTask(storage.remove(QStringLiteral("orvane.active_accid")));

    EXPECT_FALSE(storage.keepsValuesOnDisk());
    EXPECT_EQ(test::runTask(storage.read(QStringLiteral("orvane.session.u1"))), QStringLiteral("{\"token\":\"t\"}"));
    // The removed entry is gone from memory as well: of the two written keys only the session
    // remains.
    EXPECT_EQ(test::runTask(storage.readAll()).keys(), QStringList{QStringLiteral("orvane.session.u1")});
    // The folder is not even created, and the next line makes sure nothing was put beside it
    // either.
    EXPECT_FALSE(QDir(folder()).exists());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Three changes and two reads lead to a single request; the failure is remembered and not
    // tried again for each call.
    EXPECT_EQ(vault->calls, 1);
    EXPECT_EQ(warnings(), 1) << log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(VaultSecureStorageTest, AFolderThatCannotBeMadeKeepsValuesInMemory)
{
    // A file where the folder should be.
    QFile blocker(folder());
    // Opening for writing creates the file, which then occupies the folder's path. The vault does
    // hand out a key here, so the fallback comes from the disk alone.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VaultSecureStorage storage(folder(), std::make_shared<FakeVault>(DataKey::generate()));
    test::runTask(storage.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(storage.keepsValuesOnDisk());
    EXPECT_EQ(test::runTask(storage.read(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_EQ(warnings(), 1);
}

TEST_F(VaultSecureStorageTest, CallsMadeWhileTheKeychainIsAskedRunInOrder)
{
    auto vault = std::make_shared<FakeVault>(DataKey::generate());
    // Keeps the key outstanding, so the four calls below pile up behind one request.
    vault->gated = true;
    VaultSecureStorage storage(folder(), vault);

    test::Started<void> first(storage.write(QStringLiteral("k"), QStringLiteral("one")));
    test::Started<void> second(storage.write(QStringLiteral("k"), QStringLiteral("two")));
    test::Started<std::optional<QString>> read(storage.read(QStringLiteral("k")));
    test::Started<void> third(storage.remove(QStringLiteral("gone")));
    EXPECT_FALSE(first.done() || second.done() || read.done() || third.done());
    EXPECT_EQ(vault->calls, 1);

    vault->gate.open();
    ASSERT_TRUE(first.waitDone() && second.waitDone() && read.waitDone() && third.waitDone());
    // The read was made after both writes, so it must see "two"; "one" or nothing would mean that
    // it overtook a write.
    EXPECT_EQ(read.value(), std::optional<QString>(QStringLiteral("two")));
    EXPECT_EQ(vault->calls, 1);
    EXPECT_TRUE(storage.keepsValuesOnDisk());
}

TEST_F(VaultSecureStorageTest, AKeychainThatNeverAnswersFallsBackAfterTheLimit)
{
    // Time moves only through advance(), so the limit of 60 seconds is tested without waiting: at
    // 59 the write is still pending, one second more ends the wait.
    test::ManualTime time;
    auto vault = std::make_shared<FakeVault>(DataKey::generate());
    vault->gated = true; // never opened
    VaultSecureStorage storage(folder(), vault, std::chrono::seconds(60), time);

    test::Started<void> write(storage.write(QStringLiteral("k"), QStringLiteral("v")));
    time.advance(std::chrono::seconds(59));
    EXPECT_FALSE(write.done());
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(write.waitDone());
    // The write itself succeeds, since running out of time moves the value to memory and is no
    // error for the caller.
    EXPECT_EQ(write.error(), nullptr);
    EXPECT_FALSE(storage.keepsValuesOnDisk());
    EXPECT_TRUE(filesOnDisk().isEmpty());
    EXPECT_EQ(warnings(), 1);
}

// A first start (nothing sealed yet) reads without the keychain, so a keychain that is slow or
// silent holds up no window; the first write, or openAhead, asks for the key.
TEST_F(VaultSecureStorageTest, AnEmptyFolderAnswersReadsWithoutTheKeychain)
{
    auto vault = std::make_shared<FakeVault>(DataKey::generate());
    vault->gated = true; // the keychain does not answer until the test says so
    // Held by a shared pointer because openAhead takes one.
    auto storage = std::make_shared<VaultSecureStorage>(folder(), vault);
    test::Started<std::optional<QString>> read(storage->read(QStringLiteral("orvane.active_accid")));
    test::Started<QMap<QString, QString>> all(storage->readAll());
    test::Started<void> removed(storage->remove(QStringLiteral("orvane.active_accid")));
    // All three are done without the event loop having run for them, although the gate is closed.
    EXPECT_TRUE(read.done() && all.done() && removed.done());
    // Two layers: the outer optional tells that the call gave a result, the inner one whether an
    // entry exists under the key.
    ASSERT_TRUE(read.value());
    EXPECT_FALSE(read.value()->has_value());
    EXPECT_TRUE(all.value() && all.value()->isEmpty());
    EXPECT_EQ(vault->calls, 0);
    EXPECT_FALSE(storage->isOpen());

    // Once the key is asked for, every call waits for it: a write may be on its way.
    bool opened = false;
    // Connected before openAhead, so the signal cannot be missed.
    QObject::connect(storage.get(), &VaultSecureStorage::opened, [&] { opened = true; });
    VaultSecureStorage::openAhead(storage);
    test::Started<void> write(storage->write(QStringLiteral("k"), QStringLiteral("v")));
    // The folder is still empty here, yet this read has to wait, or it would miss the value
    // written just before it.
    test::Started<std::optional<QString>> after(storage->read(QStringLiteral("k")));
    EXPECT_FALSE(write.done() || after.done());
    EXPECT_EQ(vault->calls, 1);
    vault->gate.open();
    ASSERT_TRUE(write.waitDone() && after.waitDone());
    EXPECT_TRUE(opened);
    EXPECT_EQ(after.value(), std::optional<QString>(QStringLiteral("v")));
    EXPECT_TRUE(storage->keepsValuesOnDisk());
    // openAhead and the write share one request to the vault.
    EXPECT_EQ(vault->calls, 1);
}

// What an earlier run sealed is read under the key: a folder with entries always waits for it.
TEST_F(VaultSecureStorageTest, AFolderWithEntriesWaitsForTheKeyBeforeReading)
{
    // Both storages get the same key, without which the second could not open what the first
    // sealed.
    const DataKey key = DataKey::generate();
    {
        VaultSecureStorage earlier(folder(), std::make_shared<FakeVault>(key));
        test::runTask(earlier.write(QStringLiteral("orvane.active_accid"), QStringLiteral("u1")));
    }
    auto vault = std::make_shared<FakeVault>(key);
    vault->gated = true;
    VaultSecureStorage storage(folder(), vault);
    test::Started<std::optional<QString>> read(storage.read(QStringLiteral("orvane.active_accid")));
    EXPECT_FALSE(read.done());
    // The read alone makes the storage ask for the key; no write or openAhead came before it.
    EXPECT_EQ(vault->calls, 1);
    vault->gate.open();
    ASSERT_TRUE(read.waitDone());
    EXPECT_EQ(read.value(), std::optional<QString>(QStringLiteral("u1")));
}

} // namespace
} // namespace orvane
