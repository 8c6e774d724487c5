/*
 * Checks the small decisions the desktop host rests on: whether it is on, which shell a text
 * names, which directory a path lies in and how preferences are stored. The host switch follows an
 * environment variable, and dskUseV2Shell gives the same answer. Preference reads and writes are
 * tasks, so runTask finishes each one before its result is compared.
 */
#include "desktop/host/desktop_host.h"
#include "desktop/host/dsk_pref_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskDesktopHost, OffOnlyUnderTheTestHarnessFlagReadAtEveryUse)
{
    struct Case
    {
        std::optional<QByteArray> value;
        bool host;
    };
    // Only the exact text "true" turns the host off. A leading space, capitals, "1", an empty
    // value and an unset variable (nullopt) all leave it on.
    for (const Case &c : {Case{std::nullopt, true}, Case{QByteArray("true"), false}, Case{QByteArray(" true"), true},
                          Case{QByteArray("TRUE"), true}, Case{QByteArray("1"), true}, Case{QByteArray(""), true}}) {
        // Lives for one round, so the variable changes within one process. A value cached at first
        // use would fail the second row, which expects false right after true.
        test::ScopedEnv env("ORVANE_TEST_HARNESS", c.value);
        EXPECT_EQ(dskDesktopHost(), c.host) << c.value.value_or("<unset>").constData();
        EXPECT_EQ(dskUseV2Shell(), c.host);
    }
}

TEST(DskShell, CompiledKindIsV2AndOtherTextsAreLegacy)
{
    EXPECT_EQ(parseDskShell(), DskShellKind::V2);
    EXPECT_TRUE(dskShellIsV2());
    for (const char *text : {"v2", " V2 ", "v2\n"})
        EXPECT_EQ(parseDskShell(QString::fromLatin1(text)), DskShellKind::V2) << text;
    // White space is forgiven around the text but not inside it, and "v22" shows that a matching
    // start is not enough.
    for (const char *text : {"", "v1", "v 2", "legacy", "v22"})
        EXPECT_EQ(parseDskShell(QString::fromLatin1(text)), DskShellKind::Legacy) << text;
    EXPECT_EQ(dskShellKindName(DskShellKind::V2), QStringLiteral("DskShellKind.v2"));
    EXPECT_FALSE(dskPreferCommandKey());
}

TEST(DskParentDirectory, Table)
{
    struct Case
    {
        const char *path;
        std::optional<QString> parent;
    };
    // Both separators count and the last one cuts: "C:/mixed\\dir/file" loses "/file" and keeps
    // its mixed form. Without a separator, or with just a leading one, the path itself comes back;
    // blank input gives nullopt.
    for (const Case &c : {
             Case{"C:\\Users\\me\\Downloads\\a.txt", QStringLiteral("C:\\Users\\me\\Downloads")},
             Case{"/home/me/Downloads/a.txt", QStringLiteral("/home/me/Downloads")},
             Case{"  /home/me/a.txt  ", QStringLiteral("/home/me")},
             Case{"C:/mixed\\dir/file", QStringLiteral("C:/mixed\\dir")},
             Case{"a.txt", QStringLiteral("a.txt")},
             Case{"/a.txt", QStringLiteral("/a.txt")},
             Case{"\\a.txt", QStringLiteral("\\a.txt")},
             Case{"   ", std::nullopt},
             Case{"", std::nullopt},
         })
        EXPECT_EQ(dskParentDirectory(QString::fromLatin1(c.path)), c.parent) << c.path;
}

TEST(DskPrefStore, SecureStoreKeepsValuesUnderTheKeyItself)
{
    MemorySecureStorage storage;
    DskSecurePrefStore store(storage);
    test::runTask(store.write(QStringLiteral("dsk.notify.desktop"), QStringLiteral("0")));
    // Looks past the store into the storage, which would expose a prefix added to the key.
    EXPECT_EQ(storage.values().value(QStringLiteral("dsk.notify.desktop")), QStringLiteral("0"));
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("dsk.notify.desktop"))), QStringLiteral("0"));
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("dsk.download.dir"))), std::nullopt);
}

TEST(DskPrefStore, SecureStoreSwallowsStorageFailures)
{
    MemorySecureStorage storage({{QStringLiteral("dsk.download.dir"), QStringLiteral("/tmp")}});
    DskSecurePrefStore store(storage);
    // A value is already stored, so the nullopt below comes from the failing read and not from a
    // missing key. The last check finds "/tmp" still there, since the failed write changed
    // nothing.
    storage.setFailReads(true);
    storage.setFailWrites(true);
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("dsk.download.dir"))), std::nullopt);
    EXPECT_NO_THROW(test::runTask(store.write(QStringLiteral("dsk.download.dir"), QStringLiteral("/x"))));
    EXPECT_EQ(storage.values().value(QStringLiteral("dsk.download.dir")), QStringLiteral("/tmp"));
}

TEST(DskPrefStore, MemoryStoreReadsBackWhatItWrote)
{
    DskMemoryPrefStore store;
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("k"))), std::nullopt);
    test::runTask(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(test::runTask(store.read(QStringLiteral("k"))), QStringLiteral("v"));
}

} // namespace
} // namespace orvane
