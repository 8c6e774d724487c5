/*
 * Saves a client's local database through one store, then opens a second store on the same
 * temporary folder and compares what comes back. The fixture owns that folder and a manual clock,
 * so a delayed save runs only when a test advances time, flushes or closes the store. Almost every
 * test starts from the same filled database, exported as a plain state that compares with ==. The
 * parameterized suites reuse the fixture to show which options keep everything off the disk, and
 * that a damaged or foreign file loads as an empty state and is then overwritten.
 */
#include "imsdk_client/client_local_store.h"

#include "imsdk/nim_init_options.h"
#include "manual_time.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace orvane {
namespace {

// The secret text, token and account are distinctive strings because a later test searches the
// saved bytes and the file name for them; a short or common value could turn up by chance.
const QString kStoreAlice = QStringLiteral("alice-42");
const QString kStoreSecretText = QStringLiteral("晚上七点老地方见 secret-words");
const QString kStoreToken = QStringLiteral("tok-9f8e7d6c");

// The database options are always set here, so a test case may change the key through
// options.database without checking for a value first.
NimInitOptions storeOptions(const QString &root, const QString &key)
{
    NimInitOptions options;
    options.sdkRootDir = root;
    NimDatabaseOptions database;
    database.encryptionKey = key;
    options.database = database;
    return options;
}

// Client and server ids are both derived from serverId ("s1" gives "c-s1"), so messages with
// different server ids never share either one.
NimMessage storeMessage(const QString &conversationId, const QString &serverId, qint64 createTime,
                        const QString &text)
{
    NimMessage message;
    message.messageClientId = QStringLiteral("c-") + serverId;
    message.messageServerId = serverId;
    message.senderId = QStringLiteral("bob");
    message.receiverId = kStoreAlice;
    message.conversationId = conversationId;
    message.conversationType = NimConversationType::P2p;
    message.createTime = createTime;
    message.text = text;
    message.sendingState = NimMessageSendingState::Succeeded;
    return message;
}

// Every kind of content, messages sent at the same time included (their order must survive).
void fillStoreDb(ClientLocalDb &db)
{
    const QString withBob = joinNimConversationId(kStoreAlice, NimConversationType::P2p, QStringLiteral("bob"));
    db.setToken(kStoreToken);
    db.setSynced(true);
    // No conversation with bob is put explicitly: noting the first message opens it. With the team
    // conversation below, that makes the two conversations the tests count.
    db.noteMessage(storeMessage(withBob, QStringLiteral("s1"), 1000, QStringLiteral("first")), true);
    db.noteMessage(storeMessage(withBob, QStringLiteral("s2"), 2000, kStoreSecretText), true);
    db.noteMessage(storeMessage(withBob, QStringLiteral("s3"), 2000, QStringLiteral("same time")), false);
    // Stored last but timed between s1 (1000) and s2 (2000), so the order of insertion differs
    // from the order of time. It also has an attachment and an absent text, which must not read
    // back as an empty one.
    NimMessage image = storeMessage(withBob, QStringLiteral("s4"), 1500, QString());
    image.messageType = NimMessageType::Image;
    image.text.reset();
    NimAttachment picture;
    picture.kind = NimAttachmentKind::Image;
    picture.raw = QStringLiteral("{\"w\":4}");
    picture.width = 4;
    image.attachment = picture;
    db.putMessage(image);

    NimConversation team;
    team.conversationId = joinNimConversationId(kStoreAlice, NimConversationType::Team, QStringLiteral("t1"));
    team.type = NimConversationType::Team;
    team.name = QStringLiteral("周末");
    team.stickTop = true;
    team.updateTime = 500;
    db.putConversation(team);

    NimTeam joined;
    joined.teamId = QStringLiteral("t1");
    joined.name = QStringLiteral("周末");
    joined.memberCount = 3;
    db.putTeam(joined, true);
    NimTeam left;
    left.teamId = QStringLiteral("t2");
    left.teamType = NimTeamType::Super;
    left.isValidTeam = false;
    db.putTeam(left, false);
    // The mark is larger than 32 bits can hold, so a saved form that narrowed it would fail the
    // comparison after reloading.
    db.recordWipeMark(QStringLiteral("t1"), 1'700'000'000'123);
    db.recordWipeMark(QStringLiteral("t1"), 5); // an older mark does not replace a later one
}

class ClientLocalStoreTest : public ::testing::Test
{
protected:
    // Stores opened by the tests are locals, so they close, and write what is pending, before the
    // folder is deleted and the clock they run on is gone.
    QTemporaryDir temp;
    test::ManualTime time;

    // Nothing in the fixture creates this subfolder. If it exists after a test, the store made it,
    // which the memory-only test relies on.
    QString root() const { return temp.path() + QStringLiteral("/nim/db-encrypted"); }
    NimInitOptions options(const QString &key = QStringLiteral("0123456789abcdef0123456789abcdef")) const
    {
        return storeOptions(root(), key);
    }

    std::unique_ptr<ClientLocalStore> openStore(const NimInitOptions &with)
    {
        auto store = std::make_unique<ClientLocalStore>(time);
        store->configure(with);
        return store;
    }

    // Flushes rather than waiting for the delay, so the file is on disk when this returns and the
    // clock has not moved.
    ClientLocalDbState filledState(const NimInitOptions &with)
    {
        auto store = openStore(with);
        fillStoreDb(store->dbOf(kStoreAlice));
        store->flush();
        return store->dbOf(kStoreAlice).exportState();
    }

    // Each call builds a fresh store, so the state can only come from the disk. The temporary
    // store lives until the end of the return expression, after the state has been taken.
    ClientLocalDbState reloaded(const NimInitOptions &with, const QString &account = kStoreAlice)
    {
        return openStore(with)->dbOf(account).exportState();
    }

    // Every file below the temporary folder.
    QStringList filesOnDisk() const
    {
        QStringList files;
        // Hidden and system entries are listed too; otherwise a leftover dot file would go
        // unnoticed by the tests that expect one file or none.
        QDirIterator it(temp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // A file that can't be opened gives the same empty array as an empty file.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ClientLocalStoreTest, FilledDatabaseSurvivesANewStore)
{
    ClientLocalDbState before;
    {
        auto store = openStore(options());
        fillStoreDb(store->dbOf(kStoreAlice));
        before = store->dbOf(kStoreAlice).exportState();
        // No flush: closing writes what is pending.
    }
    // These counts come first because two empty states would also compare equal. The four messages
    // are s1 to s4.
    ASSERT_EQ(before.messages.size(), 4);
    ASSERT_EQ(before.conversations.size(), 2);
    ASSERT_EQ(before.wipeMarks.at(QStringLiteral("t1")), 1'700'000'000'123);
    EXPECT_EQ(reloaded(options()), before);
    // An account that never had a database in this folder starts empty and doesn't pick up
    // alice's.
    EXPECT_EQ(reloaded(options(), QStringLiteral("bob")), ClientLocalDbState());
}

// The saved form is written list by list: empty lists and a lone token read back as well.
TEST_F(ClientLocalStoreTest, DatabaseWithEmptyListsSurvivesANewStore)
{
    ClientLocalDbState before;
    {
        auto store = openStore(options());
        ClientLocalDb &db = store->dbOf(kStoreAlice);
        db.setToken(kStoreToken);
        db.setSynced(true);
        before = db.exportState();
    }
    ASSERT_TRUE(before.messages.isEmpty());
    EXPECT_EQ(reloaded(options()), before);
    EXPECT_EQ(reloaded(options()).token, kStoreToken);
}

TEST_F(ClientLocalStoreTest, BurstOfChangesIsWrittenOnceAfterTheDelay)
{
    auto store = openStore(options());
    ClientLocalDb &db = store->dbOf(kStoreAlice);
    const QString withBob = joinNimConversationId(kStoreAlice, NimConversationType::P2p, QStringLiteral("bob"));
    for (int i = 0; i < 50; ++i)
        db.noteMessage(storeMessage(withBob, QString::number(i), 1000 + i, QStringLiteral("m")), true);
    // Fifty changes share one pending timer. It runs from the first change or a later one alike,
    // since the clock stands still during the loop.
    EXPECT_EQ(time.activeTimers(), 1);
    time.advance(ClientLocalStore::kSaveDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(filesOnDisk().isEmpty());

    time.advance(std::chrono::milliseconds(1));
    const QStringList files = filesOnDisk();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(time.activeTimers(), 0);
    // Read by a second store while the first is still open, so the count proves the timer's write
    // was complete without a flush or a close.
    EXPECT_EQ(reloaded(options()).messages.size(), 50);

    // A second write would replace this marker.
    {
        QFile file(files.first());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("marker");
    }
    // Neither passing time nor an explicit flush may write again when nothing has changed since
    // the last save.
    time.advance(std::chrono::seconds(5));
    store->flush();
    EXPECT_EQ(bytesOf(files.first()), QByteArray("marker"));
}

TEST_F(ClientLocalStoreTest, FileNameAndBytesRevealNeitherAccountNorContent)
{
    filledState(options());
    const QStringList files = filesOnDisk();
    ASSERT_EQ(files.size(), 1);
    const QString name = QFileInfo(files.first()).fileName();
    EXPECT_FALSE(name.contains(kStoreAlice)) << name.toStdString();
    const QByteArray bytes = bytesOf(files.first());
    EXPECT_FALSE(bytes.contains(kStoreSecretText.toUtf8()));
    EXPECT_FALSE(bytes.contains(kStoreToken.toUtf8()));
    EXPECT_FALSE(bytes.contains(kStoreAlice.toUtf8()));
    // The mask 0x7077 keeps the owner, group and other bits and drops 0x0700, Qt's bits for the
    // current user, which repeat the rights of whoever runs the test. What is left must be exactly
    // read and write for the owner.
    EXPECT_EQ(QFileInfo(files.first()).permissions() & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

struct MemoryOnlyCase
{
    const char *name;
    std::function<void(NimInitOptions &)> apply;
};

// GoogleTest finds this overload by its name and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const MemoryOnlyCase &c, std::ostream *out) { *out << c.name; }

class ClientLocalStoreMemoryOnlyTest : public ClientLocalStoreTest,
                                       public ::testing::WithParamInterface<MemoryOnlyCase>
{
};

TEST_P(ClientLocalStoreMemoryOnlyTest, NothingReachesTheDisk)
{
    // The options start out fit for saving, and the case then takes away one condition, so each
    // case shows that its change alone keeps the data in memory.
    NimInitOptions with = options();
    GetParam().apply(with);
    {
        auto store = openStore(with);
        EXPECT_FALSE(store->onDisk());
        fillStoreDb(store->dbOf(kStoreAlice));
        EXPECT_EQ(store->dbOf(kStoreAlice).exportState().token, kStoreToken);
        // No save is even scheduled. The flush below and the close at the end of the block are the
        // other two moments when a write could happen.
        EXPECT_EQ(time.activeTimers(), 0);
        store->flush();
    }
    EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(root()));
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Options, ClientLocalStoreMemoryOnlyTest,
    ::testing::Values(MemoryOnlyCase{"KeptInMemory", [](NimInitOptions &o) { o.keepDatabaseInMemory = true; }},
                      MemoryOnlyCase{"NoDatabaseOptions", [](NimInitOptions &o) { o.database.reset(); }},
                      MemoryOnlyCase{"EmptyKey", [](NimInitOptions &o) { o.database->encryptionKey.clear(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// How a file is spoiled, and the key the next store opens it with.
struct SpoiledCase
{
    const char *name;
    std::function<QByteArray(const QByteArray &bytes, const QByteArray &otherAccountBytes)> spoil;
    QString key;
};

void PrintTo(const SpoiledCase &c, std::ostream *out) { *out << c.name; }

class ClientLocalStoreSpoiledTest : public ClientLocalStoreTest, public ::testing::WithParamInterface<SpoiledCase>
{
};

TEST_P(ClientLocalStoreSpoiledTest, LoadsEmptyAndIsReplacedOnTheNextSave)
{
    filledState(options());
    // Taken while alice's file is the only one. Once bob's exists, the listing alone doesn't tell
    // which is whose.
    const QString alicePath = filesOnDisk().value(0);
    {
        auto store = openStore(options());
        store->dbOf(QStringLiteral("bob")).setToken(QStringLiteral("bob-token"));
    }
    QString bobPath;
    for (const QString &path : filesOnDisk()) {
        if (path != alicePath)
            bobPath = path;
    }
    // Without bob's file the OtherAccountsFile case would silently become a second Empty case.
    ASSERT_FALSE(bobPath.isEmpty());
    const QByteArray spoiled = GetParam().spoil(bytesOf(alicePath), bytesOf(bobPath));
    {
        QFile file(alicePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(spoiled);
    }

    const NimInitOptions next = GetParam().key.isEmpty() ? options() : options(GetParam().key);
    {
        auto store = openStore(next);
        ClientLocalDb &db = store->dbOf(kStoreAlice);
        EXPECT_EQ(db.exportState(), ClientLocalDbState());
        // Loading alone doesn't replace the file; this change makes the store write when it closes
        // at the end of the block.
        db.setSynced(true);
    }
    // For OtherKey the spoiled bytes are the original file, so this also shows that the path
    // depends on the account and not on the key.
    EXPECT_NE(bytesOf(alicePath), spoiled);
    const ClientLocalDbState after = reloaded(next);
    EXPECT_TRUE(after.synced);
    EXPECT_TRUE(after.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, ClientLocalStoreSpoiledTest,
    ::testing::Values(
        SpoiledCase{"OtherKey", [](const QByteArray &b, const QByteArray &) { return b; },
                    QStringLiteral("ffffffffffffffffffffffffffffffff")},
        SpoiledCase{"Tampered",
                    [](QByteArray b, const QByteArray &) {
                        // Flips one bit in the middle and keeps the length, for example 0x41
                        // becomes 0x61, so the damage can't be noticed by size.
                        b[b.size() / 2] = char(b[b.size() / 2] ^ 0x20);
                        return b;
                    },
                    QString()},
        SpoiledCase{"Truncated", [](const QByteArray &b, const QByteArray &) { return b.left(b.size() / 2); },
                    QString()},
        SpoiledCase{"Empty", [](const QByteArray &, const QByteArray &) { return QByteArray(); }, QString()},
        SpoiledCase{"NotOurs", [](const QByteArray &, const QByteArray &) { return QByteArray("{\"token\":1}"); },
                    QString()},
        SpoiledCase{"OtherAccountsFile", [](const QByteArray &, const QByteArray &bob) { return bob; },
                    QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
