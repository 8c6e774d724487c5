/*
 * Runs the chat file cache against a scripted HTTP server, a clock moved by hand, a scripted host
 * channel and a scripted storage SDK, while the entries are real files in a temporary folder. A
 * test builds a cache through the fixture, names a file by url, name and optional digest and size,
 * and checks the returned path, the bytes on disk and the number of requests made. Bytes come from
 * an existing entry, a local copy, the SDK or HTTP, with HTTP taking over when the SDK fails. The
 * private root test uses no fixture: that answer is remembered for the whole process and has to be
 * cleared around each case.
 */
#include "core/base/md5.h"
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/cache_files.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

// Caches are locals of the test bodies, so they are gone before the fixture members they point to.
// Keep it that way: a cache that outlived the fixture would hold dangling pointers to the host,
// the clock and the opener's captures.
class ChatFileCacheTest : public ::testing::Test
{
protected:
    // With a null storage there is no SDK step and a download goes straight to HTTP. Caches made
    // in one test share the same root folder, so they see each other's entries unless their refs
    // differ.
    ChatFileCache makeCache(fakes::ScriptedStorage *storage = nullptr)
    {
        ChatFileServices services;
        services.photo = &host;
        services.storage = storage;
        services.timers = &time;
        services.root = root.path();
        services.testHarness = false;
        services.desktopHost = true;
        // The opener reads shellAnswer when it is called, not when the cache is built, so a test
        // can change the answer halfway through.
        services.shellOpen = [this](const QString &path) {
            opened.append(path);
            return shellAnswer;
        };
        return ChatFileCache(services);
    }
    QString url(const QString &path) const { return server.baseUrl() + path; }
    // Turns a failure into the text a user would see. Another kind of exception gets the prefix
    // "other: ", so it can't be mistaken for an expected text. The pointer must hold an exception,
    // since rethrowing a null one is undefined.
    static QString failureOf(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const ChatFileDownloadException &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
    }
    // Runs the task to its end. Success comes back as "no failure", so a download that wrongly
    // succeeds shows up as a plain text mismatch.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            orvane::test::runTask(std::move(task));
        } catch (...) {
            return failureOf(std::current_exception());
        }
        return QStringLiteral("no failure");
    }
    // Returns void because ASSERT_TRUE needs that, so a failed open ends only this helper and the
    // test goes on. Opening with WriteOnly truncates, which lets a test replace an entry with
    // shorter content.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file reads as empty, just like a zero-byte one. Comparing with non-empty bytes
    // therefore proves existence too, but comparing with empty bytes would not.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    test::FakeServer server;
    test::ManualTime time;
    fakes::ScriptedHostChannel host;
    QStringList opened;
    // False plays a desktop without a handler for the file, which the cache reports as no_app.
    bool shellAnswer = true;
};

TEST_F(ChatFileCacheTest, DownloadFailuresAndTheirTexts)
{
    ChatFileCache cache = makeCache();
    // A blank name fails first, even with a usable local copy.
    const QString local = root.filePath("local.bin");
    writeFile(local, "data");
    EXPECT_EQ(failureOf(cache.ensureLocal({url("/a"), "  "}, local)), QStringLiteral("下载失败，请重试"));
    // Not http(s) and nothing cached: no network use at all.
    EXPECT_EQ(failureOf(cache.ensureLocal({"ftp://files/a.pdf", "a.pdf"}, {})), QStringLiteral("下载失败，请重试"));
    EXPECT_TRUE(server.requests().isEmpty());
    // Unscripted routes answer 404.
    EXPECT_EQ(failureOf(cache.ensureLocal({url("/missing.pdf"), "missing.pdf"}, {})),
              QStringLiteral("下载失败（404），请重试"));
    // A 200 answer with no body is still a failure, and its text carries no status code, unlike
    // the 404 above.
    server.on("GET /empty", test::FakeReply{200, {}});
    EXPECT_EQ(failureOf(cache.ensureLocal({url("/empty"), "empty.txt"}, {})), QStringLiteral("下载失败，请重试"));
    // A failed download leaves nothing behind: no entry, no temporary file.
    QStringList leftovers;
    // Entries sit in subfolders, so the walk is recursive, and Hidden brings in temporary files
    // whose names start with a dot.
    QDirIterator it(root.filePath("orvane_chat_files"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        leftovers << it.next();
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
}

TEST_F(ChatFileCacheTest, StalledServerTimesOutAtTheBudget)
{
    server.on("GET /stall", test::FakeReply::never());
    ChatFileCache cache = makeCache();
    orvane::test::Started<QString> started(cache.ensureLocal({url("/stall"), "s.bin"}, {}));
    // The clock may move only once the request has arrived; otherwise the time could pass before
    // the download is under way.
    ASSERT_TRUE(orvane::test::spinUntil([&] { return server.count("GET /stall") == 1; }));
    // At 44,999 ms the download is still waiting and one more millisecond ends it, which pins the
    // budget at exactly 45 seconds.
    time.advance(std::chrono::milliseconds(44999));
    EXPECT_FALSE(started.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(started.waitDone());
    EXPECT_EQ(failureOf(started.error()), QStringLiteral("网络超时，请重试"));
}

TEST_F(ChatFileCacheTest, EntriesAreKeptApartByIdentity)
{
    server.on("GET /a/report.pdf", test::FakeReply{200, "content of A"});
    server.on("GET /b/report.pdf", test::FakeReply{200, "content of B, longer"});
    ChatFileCache cache = makeCache();
    // This ref names a digest and a size (the body is 12 bytes), while b has neither, so both the
    // checked and the unchecked way of accepting a body are covered.
    const ChatFileRef a{url("/a/report.pdf"), "report.pdf", md5Hex(QByteArray("content of A")), 12};
    const ChatFileRef b{url("/b/report.pdf"), "report.pdf"};
    const QString pathA = orvane::test::runTask(cache.ensureLocal(a, {}));
    const QString pathB = orvane::test::runTask(cache.ensureLocal(b, {}));
    EXPECT_NE(pathA, pathB);
    // Two files of the same name are kept apart by their folders, so the name a user sees stays
    // unchanged.
    EXPECT_EQ(QFileInfo(pathB).fileName(), "report.pdf");
    EXPECT_EQ(readFile(pathA), "content of A");
    EXPECT_EQ(readFile(pathB), "content of B, longer");
    EXPECT_TRUE(orvane::test::runTask(cache.isCached(a)));
    // Served from the cache the second time.
    EXPECT_EQ(orvane::test::runTask(cache.ensureLocal(a, {})), pathA);
    EXPECT_EQ(server.count("GET /a/report.pdf"), 1);
    // Cached files are never executable.
    EXPECT_FALSE(QFileInfo(pathA).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

TEST_F(ChatFileCacheTest, UnusableEntriesAreFetchedAgain)
{
    const QByteArray body = "the real file";
    server.on("GET /f.txt", test::FakeReply{200, body});
    ChatFileCache cache = makeCache();
    const ChatFileRef ref{url("/f.txt"), "f.txt", md5Hex(body), body.size()};
    // Asking for the path downloads nothing: the first pass of the loop below still expects the
    // request count to be 1.
    const QString entry = orvane::test::runTask(cache.cachedFilePath(ref));
    struct Row
    {
        const char *why;
        QByteArray stale;
    };
    // Each row gets past the check before it: five bytes pass a test for emptiness but not for
    // size, and "the fake file" has the same 13 bytes in length as the real body, so only the
    // digest can reject it.
    const Row rows[] = {{"zero bytes", QByteArray("")},
                        {"cut short", body.left(5)},
                        {"same size, other content", QByteArray("the fake file")}};
    int fetches = 0;
    for (const Row &row : rows) {
        writeFile(entry, row.stale);
        EXPECT_EQ(orvane::test::runTask(cache.ensureLocal(ref, {})), entry) << row.why;
        EXPECT_EQ(readFile(entry), body) << row.why;
        // The counter grows with each row, so the expected totals are 1, 2 and 3: every stale
        // entry costs exactly one new request.
        EXPECT_EQ(server.count("GET /f.txt"), ++fetches) << row.why;
    }
    // A body that does not match the digest the message names is not kept.
    server.on("GET /bad.txt", test::FakeReply{200, "tampered"});
    // Both texts are 8 bytes long and the ref names no size, so the digest alone decides.
    const ChatFileRef bad{url("/bad.txt"), "bad.txt", md5Hex(QByteArray("original"))};
    EXPECT_EQ(failureOf(cache.ensureLocal(bad, {})), QStringLiteral("下载失败，请重试"));
    EXPECT_FALSE(QFileInfo::exists(orvane::test::runTask(cache.cachedFilePath(bad))));
}

TEST_F(ChatFileCacheTest, LocalCopiesAndTheSdkStep)
{
    ChatFileCache plain = makeCache();
    // Exactly 1 MiB and one byte more, so the copy has to be whole on both sides of that boundary.
    // The size is part of the name because the url is empty and the two entries must not meet.
    for (qsizetype size : {qsizetype(1048576), qsizetype(1048577)}) {
        const QString local = root.filePath(QStringLiteral("local-%1").arg(size));
        const QByteArray bytes(size, 'L');
        writeFile(local, bytes);
        const QString entry = orvane::test::runTask(plain.ensureLocal({"", QStringLiteral("big-%1.bin").arg(size)}, local));
        EXPECT_EQ(readFile(entry), bytes) << size;
    }
    EXPECT_TRUE(server.requests().isEmpty());

    // The SDK leaves half a file and fails: the half is dropped and HTTP takes over.
    fakes::ScriptedStorage storage;
    storage.writes = "half";
    storage.code = 500;
    const QString fileUrl = url("/sdk.bin");
    storage.progress = {{fileUrl, 0}, {fileUrl, 150}, {"https://other/x", 50}, {{}, 40}};
    server.on("GET /sdk.bin", test::FakeReply{200, "whole file"});
    ChatFileCache cache = makeCache(&storage);
    QList<std::optional<double>> seen;
    const QString entry = orvane::test::runTask(
        cache.ensureLocal({fileUrl, "sdk.bin"}, {}, [&](std::optional<double> p) { seen.append(p); }));
    EXPECT_EQ(readFile(entry), "whole file");
    EXPECT_EQ(storage.calls, QStringList{fileUrl});
    // Four reports give three values, as the one for another url is dropped. Later steps may add
    // more, hence the lower bound instead of an exact count.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], std::nullopt);           // 0 %
    EXPECT_EQ(seen[1], std::optional<double>(1.0)); // 150 % clamped
    EXPECT_EQ(seen[2], std::optional<double>(0.4)); // no url: counts; another url: ignored
    // The folder holds the finished entry alone, so the SDK's half file was not left beside it
    // under another name.
    const QStringList names = QDir(QFileInfo(entry).path()).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{"sdk.bin"});

    // The SDK delivers: no HTTP.
    fakes::ScriptedStorage good;
    good.writes = "from the sdk";
    ChatFileCache viaSdk = makeCache(&good);
    const QString sdkEntry = orvane::test::runTask(viaSdk.ensureLocal({url("/only-sdk.bin"), "o.bin"}, {}));
    EXPECT_EQ(readFile(sdkEntry), "from the sdk");
    // The route is not scripted and would answer 404, so a stray HTTP step would show in the
    // count.
    EXPECT_EQ(server.count("GET /only-sdk.bin"), 0);
}

TEST_F(ChatFileCacheTest, NamesStayInsideTheCache)
{
    struct Row
    {
        QString in;
        QString out;
    };
    // Only the part after the last slash or backslash counts. Control characters are dropped,
    // while each of the characters : ? < > becomes an underscore, so "a:b?<c>.txt" gives
    // "a_b__c_.txt". Device names get a leading underscore in either case, with or without an
    // extension. Trailing dots and spaces go, and a name with nothing left becomes "file".
    const Row rows[] = {
        {"../../etc/passwd", "passwd"},
        {"..", "file"},
        {".", "file"},
        {"", "file"},
        {"C:\\Windows\\system32\\CON.txt", "_CON.txt"},
        {"nul", "_nul"},
        {QStringLiteral("a\u0001b\nc.txt"), "abc.txt"},
        {"a:b?<c>.txt", "a_b__c_.txt"},
        {"trailing. . ", "trailing"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(safeCacheFileName(row.in), row.out) << row.in.toStdString();
    // With the extension the name has 604 bytes. Keeping ".txt"-sized room of 4 bytes leaves 251
    // for the rest, which holds 83 characters of 3 bytes, so the result is 253 bytes long.
    const QString longName = QString(200, QChar(0x6587)) + ".pdf"; // 600 UTF-8 bytes
    const QString cut = safeCacheFileName(longName);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(".pdf"));

    // A symlink planted at the entry is replaced, never written through.
    const QByteArray body = "peer content";
    server.on("GET /link.txt", test::FakeReply{200, body});
    ChatFileCache cache = makeCache();
    const ChatFileRef ref{url("/link.txt"), "link.txt"};
    const QString entry = orvane::test::runTask(cache.cachedFilePath(ref));
    const QString outside = root.filePath("outside.txt");
    writeFile(outside, "keep me");
    // Asking for the entry's path does not promise its folder, and the link can't be made without
    // one.
    QDir().mkpath(QFileInfo(entry).path());
    ASSERT_TRUE(QFile::link(outside, entry));
    EXPECT_EQ(orvane::test::runTask(cache.ensureLocal(ref, {})), entry);
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_FALSE(QFileInfo(entry).isSymLink());
    EXPECT_EQ(readFile(entry), body);
}

TEST_F(ChatFileCacheTest, OpeningFiles)
{
    ChatFileCache cache = makeCache();
    // Not cached: fails before the host is asked.
    EXPECT_THROW(orvane::test::runTask(cache.open({"", "nothing.pdf"})), ChatFileNotCachedException);
    EXPECT_TRUE(host.calls.isEmpty());

    const ChatFileRef doc{"", "doc.pdf"};
    // Stores the bytes under the ref without any download; open then finds them because it is
    // given the same ref.
    orvane::test::runTask(cache.cacheOutgoing("pdf bytes", doc));
    orvane::test::runTask(cache.open(doc)); // no native side: the desktop's handler
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/doc.pdf"));

    // A received program is shown in its folder, never run.
    const ChatFileRef exe{"", "setup.exe"};
    orvane::test::runTask(cache.cacheOutgoing("MZ", exe));
    orvane::test::runTask(cache.open(exe));
    // What reached the opener is not the program's own path, although the same call passed the
    // document's path a moment ago.
    EXPECT_FALSE(opened.last().endsWith(".exe"));

    shellAnswer = false;
    try {
        orvane::test::runTask(cache.open(doc));
        FAIL();
    } catch (const ChatFileOpenException &e) {
        EXPECT_EQ(e.code(), "no_app");
        EXPECT_EQ(e.textForm(), QStringLiteral("ChatFileOpenException(no_app): 没有可打开此文件的应用"));
    }

    struct Row
    {
        QString code;
        QString message; // empty: not cached
    };
    // The host's code is kept in the exception, and only the text depends on it: an unlisted code
    // such as "busy" gets the general retry text. "missing" is turned into the not-cached
    // exception instead.
    const Row rows[] = {{"missing", {}},
                        {"no_app", QStringLiteral("没有可打开此文件的应用")},
                        {"provider_misconfig", QStringLiteral("无法打开该文件")},
                        {"busy", QStringLiteral("打开失败，请重试")}};
    for (const Row &row : rows) {
        // Each row replaces the handler of the row before. It holds row by reference, so it must
        // not be called after its own pass of the loop.
        host.on("openLocalFile", [&](const QVariantMap &) -> QVariant { throw HostChannelException(row.code, {}); });
        try {
            orvane::test::runTask(cache.open(doc));
            ADD_FAILURE() << row.code.toStdString();
        } catch (const ChatFileNotCachedException &) {
            EXPECT_TRUE(row.message.isEmpty()) << row.code.toStdString();
        } catch (const ChatFileOpenException &e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(e.message(), row.message);
        }
    }
}

TEST(ChatFilePrivateRoot, AskedOnceThenRemembered)
{
    // The root is remembered outside any object, so an answer left by an earlier test would hide
    // the host call counted here.
    forgetPrivateFilesRootForTests();
    fakes::ScriptedHostChannel host;
    host.on("appFilesDir", [](const QVariantMap &) { return QVariant(QStringLiteral("/data/app")); });
    EXPECT_EQ(orvane::test::runTask(appPrivateFilesRoot(host, false)), "/data/app");
    EXPECT_EQ(orvane::test::runTask(appPrivateFilesRoot(host, false)), "/data/app");
    EXPECT_EQ(host.calls.size(), 1);
    forgetPrivateFilesRootForTests();
    fakes::ScriptedHostChannel missing;
    // With true as the second argument and no answer from the host, the root is a folder under the
    // current directory.
    EXPECT_EQ(orvane::test::runTask(appPrivateFilesRoot(missing, true)), QDir::current().filePath("orvane_test_files"));
    forgetPrivateFilesRootForTests();
    // Without the host's answer the desktop keeps them under the home's Documents: in a test
    // process that is the process's own home, never the user's nor another run's (a picture an
    // earlier run cached there would be found instead of fetched).
    const QString root = orvane::test::runTask(appPrivateFilesRoot(missing, false));
    EXPECT_EQ(root, QDir::homePath() + QStringLiteral("/Documents"));
    EXPECT_TRUE(root.startsWith(QDir::tempPath() + QStringLiteral("/orvane-test-"))) << root.toStdString();
    forgetPrivateFilesRootForTests();
}

} // namespace
} // namespace orvane::media
