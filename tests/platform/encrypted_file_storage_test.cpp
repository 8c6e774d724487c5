/*
 * Exercises the encrypted storage against a real folder: round trips, file privacy, removal, wrong
 * keys, damaged or swapped files, and strays. Most tests write through the storage, change or
 * inspect the raw files with the helpers below, and read back through both the single-key and the
 * read-all calls. The rule they share is that a file which can't be opened as the entry asked for
 * reads as absent and does not hide its intact neighbours. Fixed data keys let separate storage
 * objects agree or disagree on purpose. The last two tests use the entry codec and the data key
 * directly, with no folder.
 */
#include "platform/encrypted_file_storage.h"

#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace orvane {
namespace {

// Equal fill characters give equal keys, so two storages built with 'a' can read each other's
// files while one built with 'b' cannot.
DataKey fixedDataKey(char fill)
{
    return *DataKey::fromBytes(QByteArray(DataKey::kSize, fill));
}

QStringList storageFilesIn(const QString &folder)
{
    // Hidden files are listed too, so a leftover with a leading dot would also upset the file
    // counts.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray storageFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The owner, group and other bits (Qt adds the current user's bits on top of them).
QFileDevice::Permissions storageModeOf(const QString &path)
{
    // The mask drops the 0x0700 user bits. A 0600 file owned by the current user reports 0x6600,
    // and 0x6600 & 0x7077 leaves 0x6000, which is ReadOwner | WriteOwner.
    return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

// The QFile destructor flushes and closes on return, so the next storage call sees the new bytes.
// As a void helper it can use ASSERT, but a failure ends only the helper and not the test.
void putStorageBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class EncryptedFileStorageTest : public ::testing::Test
{
protected:
    QTemporaryDir temp;
    // Nothing exists at this path when a test starts; constructing the storage has to create it.
    QString folder() const { return temp.path() + QStringLiteral("/store"); }
};

TEST_F(EncryptedFileStorageTest, ValueSurvivesANewStorageOverTheSameFolder)
{
    {
        // The inner scope destroys this storage before the second one is built, so the values can
        // only come from disk.
        EncryptedFileStorage first(folder(), fixedDataKey('a'));
        test::runTask(first.write(QStringLiteral("orvane.session.u1"), QStringLiteral("{\"token\":\"t\"}")));
        test::runTask(first.write(QStringLiteral("orvane.names.u1"), QStringLiteral("张三 ✓")));
        test::runTask(first.write(QStringLiteral("orvane.empty"), QString()));
    }
    EncryptedFileStorage second(folder(), fixedDataKey('a'));
    EXPECT_EQ(test::runTask(second.read(QStringLiteral("orvane.session.u1"))), QStringLiteral("{\"token\":\"t\"}"));
    EXPECT_EQ(test::runTask(second.read(QStringLiteral("orvane.names.u1"))), QStringLiteral("张三 ✓"));
    // An empty value must come back as a present, empty string, unlike the key below that was
    // never written and gives nullopt.
    EXPECT_EQ(test::runTask(second.read(QStringLiteral("orvane.empty"))), QString());
    EXPECT_EQ(test::runTask(second.read(QStringLiteral("orvane.never"))), std::nullopt);
    const QMap<QString, QString> all = test::runTask(second.readAll());
    // The empty value counts as an entry, and reading the unknown key must not have added one.
    EXPECT_EQ(all.size(), 3);
    EXPECT_EQ(all.value(QStringLiteral("orvane.names.u1")), QStringLiteral("张三 ✓"));
}

TEST_F(EncryptedFileStorageTest, OneOpaquePrivateFilePerKey)
{
    EncryptedFileStorage storage(folder(), fixedDataKey('a'));
    const QString secret = QStringLiteral("s3cr3t-token-value");
    test::runTask(storage.write(QStringLiteral("orvane.stick_top.alice"), secret));
    test::runTask(storage.write(QStringLiteral("orvane.stick_top.bob"), secret));
    // Writing the same key again must replace its file, so three writes over two keys leave two
    // files.
    test::runTask(storage.write(QStringLiteral("orvane.stick_top.alice"), QStringLiteral("second")));

    const QStringList files = storageFilesIn(folder());
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(storage.filePathFor(QStringLiteral("orvane.stick_top.alice")),
              storage.filePathFor(QStringLiteral("orvane.stick_top.bob")));
    for (const QString &name : files) {
        EXPECT_FALSE(name.contains(QStringLiteral("alice")) || name.contains(QStringLiteral("bob")));
        const QByteArray bytes = storageFileBytes(QDir(folder()).filePath(name));
        EXPECT_FALSE(bytes.contains(secret.toUtf8()));
        // The key is sealed inside the entry along with the value, so its text must not be
        // readable in the file either.
        EXPECT_FALSE(bytes.contains("stick_top"));
        EXPECT_EQ(storageModeOf(QDir(folder()).filePath(name)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_EQ(storageModeOf(folder()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(test::runTask(storage.read(QStringLiteral("orvane.stick_top.alice"))), QStringLiteral("second"));
    EXPECT_EQ(test::runTask(storage.read(QStringLiteral("orvane.stick_top.bob"))), secret);
}

TEST_F(EncryptedFileStorageTest, RemoveForgetsTheFileAndToleratesAbsentKeys)
{
    EncryptedFileStorage storage(folder(), fixedDataKey('a'));
    test::runTask(storage.write(QStringLiteral("k"), QStringLiteral("v")));
    test::runTask(storage.remove(QStringLiteral("k")));
    test::runTask(storage.remove(QStringLiteral("never-written")));
    EXPECT_EQ(test::runTask(storage.read(QStringLiteral("k"))), std::nullopt);
    // An empty listing also rules out temporary files left by the write or the removals.
    EXPECT_TRUE(storageFilesIn(folder()).isEmpty());
}

TEST_F(EncryptedFileStorageTest, AnotherDataKeyReadsNothing)
{
    // The temporary storage is gone at the end of this statement, leaving just its file on disk.
    EncryptedFileStorage(folder(), fixedDataKey('a')).writeNow(QStringLiteral("k"), QStringLiteral("v"));
    EncryptedFileStorage other(folder(), fixedDataKey('b'));
    EXPECT_EQ(other.readNow(QStringLiteral("k")), std::nullopt);
    // Codec file names vary with the data key, so readNow may miss simply by name. Reading
    // everything shows that the existing file isn't returned under another key either.
    EXPECT_TRUE(other.readAllNow().isEmpty());
}

struct Damage
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char *name;
    // Takes the bytes of a valid sealed file and returns what to put in its place.
    std::function<QByteArray(const QByteArray &)> apply;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Damage. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Damage &damage, std::ostream *out) { *out << damage.name; }

class DamagedFileTest : public EncryptedFileStorageTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(DamagedFileTest, ReadsAsAbsent)
{
    EncryptedFileStorage storage(folder(), fixedDataKey('a'));
    storage.writeNow(QStringLiteral("orvane.accounts"), QStringLiteral("[{\"accid\":\"u1\"}]"));
    storage.writeNow(QStringLiteral("orvane.active_accid"), QStringLiteral("u1"));
    const QString path = storage.filePathFor(QStringLiteral("orvane.accounts"));
    // The argument is evaluated first, so the sealed bytes are fully read before the helper
    // truncates the same file.
    putStorageBytes(path, GetParam().apply(storageFileBytes(path)));

    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.accounts")), std::nullopt);
    const QMap<QString, QString> all = storage.readAllNow();
    // The second value proves that reading everything skips the damaged file and carries on
    // instead of giving up.
    EXPECT_EQ(all, (QMap<QString, QString>{{QStringLiteral("orvane.active_accid"), QStringLiteral("u1")}}));
    // A damaged value is simply replaced by the next write.
    storage.writeNow(QStringLiteral("orvane.accounts"), QStringLiteral("[]"));
    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.accounts")), QStringLiteral("[]"));
}

// The cases cover changed lengths (nothing left, a short prefix, one byte less or more, half),
// changed bytes at an unchanged length, and content that was never sealed. A new row needs only a
// name and a function, since the test body is the same for all of them.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFileTest,
    ::testing::Values(
        Damage{"Empty", [](const QByteArray &) { return QByteArray(); }},
        Damage{"HeaderOnly", [](const QByteArray &b) { return b.left(4); }},
        Damage{"TruncatedByOne", [](const QByteArray &b) { return b.chopped(1); }},
        Damage{"CutInHalf", [](const QByteArray &b) { return b.left(b.size() / 2); }},
        Damage{"ByteAppended", [](const QByteArray &b) { return b + '\0'; }},
        Damage{"CipherByteFlipped",
               [](const QByteArray &b) {
                   QByteArray d = b;
                   // Counted from the end, so a 60-byte file changes at index 40. The XOR flips
                   // one bit, which guarantees a difference whatever the byte was.
                   d[d.size() - 20] = char(d[d.size() - 20] ^ 0x01);
                   return d;
               }},
        Damage{"NonceByteFlipped",
               [](const QByteArray &b) {
                   QByteArray d = b;
                   // The XOR flips the top bit, so this byte also differs for certain, even though
                   // the nonce is new on each seal.
                   d[6] = char(d[6] ^ 0x80);
                   return d;
               }},
        Damage{"VersionChanged",
               [](const QByteArray &b) {
                   QByteArray d = b;
                   // A fixed value rather than a flip: the case tests something only while sealed
                   // files carry a different byte at index 3.
                   d[3] = 0x02;
                   return d;
               }},
        Damage{"PlainText", [](const QByteArray &) { return QByteArray("[{\"accid\":\"u1\"}]"); }}),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

TEST_F(EncryptedFileStorageTest, AFileCopiedOverAnotherKeysFileIsRefused)
{
    EncryptedFileStorage storage(folder(), fixedDataKey('a'));
    storage.writeNow(QStringLiteral("orvane.session.mallory"), QStringLiteral("mallory's session"));
    storage.writeNow(QStringLiteral("orvane.session.alice"), QStringLiteral("alice's session"));
    // The copied bytes are intact and sealed with the right data key, so decryption alone would
    // accept them. What gives the copy away is the key held inside the entry, which is mallory's
    // and not the one asked for.
    putStorageBytes(storage.filePathFor(QStringLiteral("orvane.session.alice")),
             storageFileBytes(storage.filePathFor(QStringLiteral("orvane.session.mallory"))));

    EXPECT_EQ(storage.readNow(QStringLiteral("orvane.session.alice")), std::nullopt);
    const QMap<QString, QString> all = storage.readAllNow();
    EXPECT_EQ(all, (QMap<QString, QString>{{QStringLiteral("orvane.session.mallory"),
                                            QStringLiteral("mallory's session")}}));
}

TEST_F(EncryptedFileStorageTest, StrayFilesInTheFolderAreIgnored)
{
    EncryptedFileStorage storage(folder(), fixedDataKey('a'));
    storage.writeNow(QStringLiteral("k"), QStringLiteral("v"));
    // One stray has extra text after .ovs, as an interrupted write might leave; the other ends in
    // .ovs but holds 200 bytes that were never sealed.
    putStorageBytes(QDir(folder()).filePath(QStringLiteral("leftover.ovs.Ab12Cd")), QByteArray("partial"));
    putStorageBytes(QDir(folder()).filePath(QStringLiteral("0123.ovs")), QByteArray(200, 'x'));
    EXPECT_EQ(storage.readAllNow(), (QMap<QString, QString>{{QStringLiteral("k"), QStringLiteral("v")}}));
}

TEST(SecureEntryCodec, SealsEachTimeWithAFreshNonce)
{
    const SecureEntryCodec codec(fixedDataKey('c'));
    const QByteArray one = codec.seal(QStringLiteral("k"), QStringLiteral("v"));
    const QByteArray two = codec.seal(QStringLiteral("k"), QStringLiteral("v"));
    // Equal input must give different bytes, yet both results open to the same entry.
    EXPECT_NE(one, two);
    EXPECT_EQ(codec.open(one), (SecureEntry{QStringLiteral("k"), QStringLiteral("v")}));
    EXPECT_EQ(codec.open(two), (SecureEntry{QStringLiteral("k"), QStringLiteral("v")}));
    EXPECT_TRUE(codec.fileNameFor(QStringLiteral("k")).endsWith(SecureEntryCodec::kFileSuffix));
    // File names, unlike sealed bytes, must be repeatable: a new codec with the same data key has
    // to find the old file from the key alone. A different data key gives a different name.
    EXPECT_EQ(codec.fileNameFor(QStringLiteral("k")), SecureEntryCodec(fixedDataKey('c')).fileNameFor(QStringLiteral("k")));
    EXPECT_NE(codec.fileNameFor(QStringLiteral("k")), SecureEntryCodec(fixedDataKey('d')).fileNameFor(QStringLiteral("k")));
}

TEST(DataKey, TextFormRoundTripsAndRejectsOtherLengths)
{
    const DataKey key = DataKey::generate();
    const auto back = DataKey::fromText(key.toText());
    // Stops the test here on failure, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::equal(key.bytes(), key.bytes() + DataKey::kSize, back->bytes()));
    EXPECT_FALSE(DataKey::fromText(QStringLiteral("c2hvcnQ=")).has_value());
    EXPECT_FALSE(DataKey::fromText(QStringLiteral("not base64 at all!")).has_value());
    EXPECT_FALSE(DataKey::fromText(QString()).has_value());
}

} // namespace
} // namespace orvane
