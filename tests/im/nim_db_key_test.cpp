/*
 * Tests how the key of the local NIM database is loaded, made and stored, and where the database
 * folders lie. `NimDatabaseKey` reads the secure storage on first use, makes and writes a new key
 * if no fitting one is there, and then answers from memory. Calls that overlap share one load, and
 * a failed load is not kept. The gated storage holds a read open so that a test can place a second
 * call inside it.
 */
#include "nim_session_fixture.h"

#include "core/async/one_shot.h"
#include "im/session/nim_db_key.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace orvane::test {
namespace {

// A storage whose reads wait until the test opens the gate, counting reads and writes.
class DbKeyGatedStorage final : public SecureStorage
{
public:
    MemorySecureStorage inner;
    OneShot gate;
    int reads = 0;
    int writes = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Counted before the wait, so a test sees the read as soon as it starts, while the gate is
        // still closed.
        ++reads;
        co_await gate.wait();
        co_return co_await inner.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        ++writes;
        co_await inner.write(key, value);
    }
    QCoro::Task<void> remove(QString key) override { co_await inner.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return co_await inner.readAll(); }
};

bool dbKeyLooksRight(const QString &key)
{
    // 32 lower-case hexadecimal digits, with the anchors ruling out anything before or after them.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(key).hasMatch();
}

class NimDbKeyTest : public ::testing::Test
{
protected:
    NimSessionLogCapture log;
};

TEST_F(NimDbKeyTest, TwoFirstReadsShareOneLoadAndMakeOneKey)
{
    auto storage = std::make_shared<DbKeyGatedStorage>();
    NimDatabaseKey keys(storage);
    Started<QString> first(keys.key());
    Started<QString> second(keys.key());
    // Both calls are waiting, yet the storage was asked once: the second joined the load of the
    // first. Two separate loads could each make a key, and the one written last would replace the
    // other.
    EXPECT_EQ(storage->reads, 1);
    EXPECT_FALSE(first.done());

    storage->gate.settle();
    ASSERT_TRUE(first.waitDone());
    ASSERT_TRUE(second.waitDone());
    ASSERT_TRUE(first.value() && second.value());
    EXPECT_TRUE(dbKeyLooksRight(*first.value()));
    EXPECT_EQ(*first.value(), *second.value());
    EXPECT_EQ(storage->writes, 1);
    // The key handed out must be the one in the storage, or the next start could not open the
    // database.
    EXPECT_EQ(storage->inner.values().value(nimDatabaseKeyStorageKey()), *first.value());

    EXPECT_EQ(runTask(keys.key()), *first.value());
    EXPECT_EQ(storage->reads, 1) << "held in memory after the first load";
}

TEST_F(NimDbKeyTest, AStoredKeyOfTheRightLengthIsUsedAsItIs)
{
    const QString stored(32, QLatin1Char('a'));
    auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{nimDatabaseKeyStorageKey(), stored}});
    NimDatabaseKey keys(storage);
    EXPECT_EQ(runTask(keys.key()), stored);
}

TEST_F(NimDbKeyTest, AStoredKeyOfTheWrongLengthIsReplacedAndLogged)
{
    // One too short and one too long by a single character, besides an empty one. Each round has
    // its own storage and key object, so no key is carried over in memory.
    for (int length : {0, 31, 33}) {
        const QString stored(length, QLatin1Char('b'));
        auto storage = std::make_shared<MemorySecureStorage>(QMap<QString, QString>{{nimDatabaseKeyStorageKey(), stored}});
        NimDatabaseKey keys(storage);
        const QString key = runTask(keys.key());
        EXPECT_TRUE(dbKeyLooksRight(key)) << length;
        EXPECT_EQ(storage->values().value(nimDatabaseKeyStorageKey()), key) << length;
        // The log keeps lines from earlier rounds, and the length in the text ties each line to
        // its round.
        EXPECT_TRUE(log.has(QStringLiteral("云信数据库密钥长度不对（%1），已换新密钥").arg(length))) << length;
    }
}

TEST_F(NimDbKeyTest, AStorageFailureFailsThisCallAndTheNextOneTriesAgain)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    NimDatabaseKey keys(storage);
    storage->setFailReads(true);
    // `key()` passes the storage failure on, while `keyOrNull()` turns it into no key and a log
    // line.
    EXPECT_THROW(runTask(keys.key()), SecureStorageFailure);
    EXPECT_FALSE(runTask(keys.keyOrNull()));
    EXPECT_TRUE(log.has(QStringLiteral("云信数据库密钥不可用，本次本地库只放内存")));

    storage->setFailReads(false);
    storage->setFailWrites(true);
    // A key used without being stored would be lost at exit, and the data encrypted with it could
    // not be read again.
    EXPECT_FALSE(runTask(keys.keyOrNull())) << "a key that cannot be stored is not used";

    storage->setFailWrites(false);
    // The same object recovers after three failed calls, so none of them left a lasting error or
    // an unsaved key behind.
    const std::optional<QString> key = runTask(keys.keyOrNull());
    ASSERT_TRUE(key);
    EXPECT_TRUE(dbKeyLooksRight(*key));
}

TEST_F(NimDbKeyTest, NewKeysAreRandomLowerCaseHex)
{
    const QString a = newNimDatabaseKey();
    const QString b = newNimDatabaseKey();
    EXPECT_TRUE(dbKeyLooksRight(a));
    EXPECT_TRUE(dbKeyLooksRight(b));
    EXPECT_NE(a, b);
}

TEST_F(NimDbKeyTest, TheDatabaseRootsAreSeparateFoldersMadeOnDemand)
{
    QTemporaryDir base;
    const QString encrypted = nimDbRootUnder(base.path() + QStringLiteral("/app"), true);
    // The encrypted and the plain database never share a folder, so neither mode opens files
    // written by the other.
    const QString plain = nimDbRootUnder(base.path() + QStringLiteral("/app"), false);
    EXPECT_EQ(encrypted, base.path() + QStringLiteral("/app/nim/db-encrypted"));
    EXPECT_EQ(plain, base.path() + QStringLiteral("/app/nim/db-plaintext"));
    // `app` did not exist under the temporary folder, so the whole chain of folders was made by
    // the call.
    EXPECT_TRUE(QDir(encrypted).exists());
    EXPECT_TRUE(QDir(plain).exists());
}

} // namespace
} // namespace orvane::test
