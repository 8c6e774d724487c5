/*
 * Checks the chat image cache, which stores pictures on top of a chat file cache, and the pure
 * functions that choose what a bubble or a gallery shows. Fixture tests build a ChatFileCache from
 * the shared services, then a ChatImageCache on it, and follow a picture through storing, lookup
 * and download with a scripted server, SDK and clock. The display and gallery tests need no files
 * or network: they feed urls, paths and messages in and compare the chosen source, url or slide.
 */
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "media/pictures/chat_image_cache.h"
#include "media/pictures/chat_image_display.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

class ChatImageCacheTest : public ::testing::Test
{
protected:
    // Returned by value, so a test can change one setting, such as the root, before it builds a
    // cache. The pointers lead to fixture members, which therefore have to outlive the cache.
    ChatFileServices services(fakes::ScriptedStorage *storage = nullptr)
    {
        ChatFileServices s;
        s.photo = &host;
        s.storage = storage;
        s.timers = &time;
        s.root = root.path();
        s.testHarness = false;
        return s;
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // ASSERT_TRUE needs a void function, so a failed open ends this helper but not the calling
    // test.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir root;
    test::FakeServer server;
    test::ManualTime time;
    fakes::ScriptedHostChannel host;
};

TEST_F(ChatImageCacheTest, NamesAndStoring)
{
    ChatFileCache files(services());
    ChatImageCache images(files);
    // The role is part of the name, so the small and the full picture of one message never
    // overwrite each other, even at the same url.
    EXPECT_NE(chatImageCacheFileName("c1", "bubble", "https://x/a"), chatImageCacheFileName("c1", "full", "https://x/a"));
    // A blank message id is replaced by the url, so pictures without an id don't all share one
    // name.
    EXPECT_EQ(chatImageCacheFileName("  ", "bubble", "https://x/a"),
              chatImageCacheFileName("https://x/a", "bubble", "https://x/a"));
    EXPECT_EQ(orvane::test::runTask(images.cacheDir()), root.filePath("orvane_chat_images"));

    // Nothing is stored for a url that is not http(s), nor for empty bytes on the next line; both
    // give an empty result instead of an exception.
    EXPECT_FALSE(orvane::test::runTask(images.storeBytes("png", "c1", "ftp://x/a")));
    EXPECT_FALSE(orvane::test::runTask(images.storeBytes({}, "c1", "https://x/a")));
    // The spaces around the url are trimmed before the name is made, which is why the lookup below
    // finds the entry with the bare url.
    const auto stored = orvane::test::runTask(images.storeBytes("png", "c1", " https://x/a "));
    ASSERT_TRUE(stored);
    EXPECT_EQ(readFile(*stored), "png");
    EXPECT_EQ(orvane::test::runTask(images.lookup("c1", {}, "https://x/a", {})), stored);
}

TEST_F(ChatImageCacheTest, LookupCopiesTheLocalFile)
{
    const QString local = root.filePath("sdk/local.jpg");
    writeFile(local, "sdk copy");
    ChatFileCache files(services());
    ChatImageCache images(files);
    // No URLs: the copy is named after the local path.
    const auto copied = orvane::test::runTask(images.lookup("c2", local, "", std::nullopt));
    ASSERT_TRUE(copied);
    EXPECT_NE(*copied, local);
    EXPECT_EQ(QFileInfo(*copied).fileName(), chatImageCacheFileName("c2", "bubble", local));
    EXPECT_EQ(readFile(*copied), "sdk copy");
    // No local file and no url to look under: the lookup answers with nothing and does not throw.
    EXPECT_FALSE(orvane::test::runTask(images.lookup("c3", root.filePath("none.jpg"), "", std::nullopt)));

    // The cache folder cannot be made (a file stands in its place): the local file itself.
    QTemporaryDir blocked;
    // A plain file where the folder belongs makes creating the folder fail whatever rights the
    // process has.
    writeFile(blocked.filePath("orvane_chat_images"), "not a folder");
    ChatFileServices s = services();
    s.root = blocked.path();
    ChatFileCache blockedFiles(s);
    ChatImageCache blockedImages(blockedFiles);
    EXPECT_EQ(orvane::test::runTask(blockedImages.lookup("c2", local, "", std::nullopt)), local);
}

TEST_F(ChatImageCacheTest, DownloadsAndFailures)
{
    ChatFileCache files(services());
    ChatImageCache images(files);
    const QString url = server.baseUrl() + "/img.png";
    server.on("GET /img.png", test::FakeReply{200, "picture"});
    // A zero-byte file in the cache is fetched again; a whole one is served without network.
    const QString path = orvane::test::runTask(images.cachePath("c1", "bubble", url));
    writeFile(path, "");
    EXPECT_EQ(orvane::test::runTask(images.download("c1", {}, url)), path);
    EXPECT_EQ(readFile(path), "picture");
    EXPECT_EQ(orvane::test::runTask(images.download("c1", {}, url)), path);
    // Two downloads but one request: the zero-byte file caused it, and the second call was served
    // from the entry.
    EXPECT_EQ(server.count("GET /img.png"), 1);

    // Catches only the download exception; anything else escapes and fails the test. A success
    // gives "no failure", which matches none of the expected texts.
    const auto failure = [&](const QString &u) {
        try {
            orvane::test::runTask(images.download("c9", {}, u));
        } catch (const ChatFileDownloadException &e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    };
    server.on("GET /empty.png", test::FakeReply{200, {}});
    // An empty body has a text of its own for pictures, while the refused scheme and the 404 below
    // keep the wording of file downloads.
    EXPECT_EQ(failure(server.baseUrl() + "/empty.png"), QStringLiteral("图片加载失败，请重试"));
    EXPECT_EQ(failure("file:///etc/passwd"), QStringLiteral("下载失败，请重试"));
    EXPECT_EQ(failure(server.baseUrl() + "/gone.png"), QStringLiteral("下载失败（404），请重试"));
}

TEST_F(ChatImageCacheTest, SdkFailureDropsItsPartialFileThenHttp)
{
    fakes::ScriptedStorage storage;
    // The SDK writes some bytes and then reports an error code, so a cache that looked only at the
    // file would accept a broken picture.
    storage.writes = "partial";
    storage.code = 408;
    ChatFileCache files(services(&storage));
    ChatImageCache images(files);
    const QString url = server.baseUrl() + "/full.png";
    server.on("GET /full.png", test::FakeReply{200, "full picture"});
    const QString path = orvane::test::runTask(images.download("c1", {}, url, kFullRole));
    EXPECT_EQ(storage.calls.size(), 1);
    EXPECT_EQ(readFile(path), "full picture");
    // The folder holds the picture and nothing else, so the partial file is gone.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

TEST_F(ChatImageCacheTest, RepeatedLookupsInAPageStayOffTheDisk)
{
    ChatFileCache files(services());
    {
        // This cache is destroyed at the end of the block, so the page below starts with no memory
        // of the picture and has to find it on disk.
        ChatImageCache sender(files);
        orvane::test::runTask(sender.storeBytes("png", "c1", "https://x/thumb"));
    }
    ChatImageCache page(files); // a page opened later
    // The picture was stored under the thumb url only, so each lookup misses the full url and
    // succeeds through the thumb.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(orvane::test::runTask(page.lookup("c1", {}, "https://x/full", QStringLiteral("https://x/thumb"))));
    // The first of the five lookups goes to the disk and the other four use what it found.
    EXPECT_EQ(page.diskChecks(), 1);
}

// The page goes while its picture still loads: the download ends on its own, at its budget.
// The program keeps its caches for the run (the page's case is in the chat tests); an image
// cache that goes anyway still ends its download.
TEST_F(ChatImageCacheTest, AnImageCacheMayGoWhileItsDownloadRuns)
{
    server.on("GET /slow.png", test::FakeReply::never());
    ChatFileCache files(services());
    // Held by pointer so that it can be destroyed while the download waits. The file cache is
    // declared before it and lives on to the end of the test.
    auto page = std::make_unique<ChatImageCache>(files);
    orvane::test::Started<QString> started(page->download("c1", {}, server.baseUrl() + "/slow.png"));
    // The request must be out before the cache goes, or the test would not cover a running
    // download.
    ASSERT_TRUE(orvane::test::spinUntil([&] { return server.count("GET /slow.png") == 1; }));
    page.reset();
    time.advance(std::chrono::seconds(45));
    ASSERT_TRUE(started.waitDone());
    // The task ended with an error at its 45 second budget; it neither hung nor succeeded.
    EXPECT_TRUE(started.error());
}

TEST(ChatImageDisplay, SourcesAndCacheBusting)
{
    // The sources are tried in a fixed order: bytes in memory, file, thumb, original url, none.
    // Each case below takes away the source that won before it. Values are trimmed, and a blank
    // path or url counts as absent.
    EXPECT_EQ(chooseChatImageDisplay(true, "u", QStringLiteral("t"), QStringLiteral("/p")).kind,
              ChatImageDisplayKind::Memory);
    EXPECT_EQ(chooseChatImageDisplay(false, "u", QStringLiteral("t"), QStringLiteral(" /p ")),
              (ChatImageDisplay{ChatImageDisplayKind::File, "/p", {}}));
    EXPECT_EQ(chooseChatImageDisplay(false, "u", QStringLiteral(" t "), std::nullopt),
              (ChatImageDisplay{ChatImageDisplayKind::Thumb, {}, "t"}));
    EXPECT_EQ(chooseChatImageDisplay(false, "u", std::nullopt, QStringLiteral("  ")),
              (ChatImageDisplay{ChatImageDisplayKind::Original, {}, "u"}));
    EXPECT_EQ(chooseChatImageDisplay(false, " ", std::nullopt).kind, ChatImageDisplayKind::None);
    EXPECT_EQ(chooseChatImagePreview(std::nullopt, " u ").url, "u");

    // Zero returns the text untouched, spaces included. Otherwise an old fsr is removed and the
    // new one goes last, so "?fsr=1&w=2" with 3 becomes "?w=2&fsr=3". Text without a scheme is
    // treated the same way.
    EXPECT_EQ(cacheBustMediaUrl(" https://x/a.png ", 0), " https://x/a.png ");
    EXPECT_EQ(cacheBustMediaUrl("https://x/a.png?fsr=1&w=2", 3), "https://x/a.png?w=2&fsr=3");
    EXPECT_EQ(cacheBustMediaUrl("https://x/a.png", 2), "https://x/a.png?fsr=2");
    EXPECT_EQ(cacheBustMediaUrl("plain?x=1", 4), "plain?x=1&fsr=4");
    EXPECT_EQ(cacheBustMediaUrl("plain", 4), "plain?fsr=4");
}

TEST(ChatImageGallery, PreviewableSlides)
{
    // An empty local argument leaves localPath unset instead of setting it to an empty string.
    const auto image = [](const QString &id, const QString &status, const QString &url, const QString &local) {
        ChatMessage m;
        m.kind = "image";
        m.clientMsgId = id;
        m.status = status;
        ChatMedia media;
        media.url = url;
        if (!local.isEmpty())
            media.localPath = local;
        m.media = media;
        return m;
    };
    // One message for each rule: "a" is still pending and is left out, "b" has only a local file,
    // "c" has a url to trim, and the last has no id but still makes a slide.
    const QList<ChatMessage> messages = {image("a", "pending", "https://x/a", {}), image("b", "sent", "", "/p/b.jpg"),
                                         image("c", "sent", "  https://x/c ", {}), image("", "sent", "https://x/d", {})};
    EXPECT_FALSE(chatImageCanPreview(messages[0]));
    EXPECT_TRUE(chatImageCanPreview(messages[1]));
    const QList<ChatImageSlide> slides = chatImageSlidesOf(messages);
    ASSERT_EQ(slides.size(), 3);
    EXPECT_EQ(slides[1].url, "https://x/c");
    // The index counts slides, not messages: "c" is the third message but the second slide,
    // because "a" was dropped.
    EXPECT_EQ(chatImageSlideIndex(slides, "c"), 1);
    EXPECT_EQ(chatImageSlideIndex(slides, ""), -1); // even though a slide has an empty id
    EXPECT_EQ(chatImageSlideIndex(slides, "zz"), -1);
}

} // namespace
} // namespace orvane::media
