/*
 * Checks the pictures of the chat: the size of a bubble's frame, the loader that fills bubbles,
 * and the full-screen preview with its paging, opening and file names. The loader and preview
 * tests share a fetcher whose cache lookups answer at once, while each download stops at a gate
 * until the test settles it by its index. A test therefore starts work, lets queued resumptions
 * run with settleDown, ends a download with succeed or fail, and runs settleDown again before it
 * looks at the state. Leaving out a settleDown means looking before the coroutine under test has
 * moved on.
 */
#include "chat/media/chat_image_frame.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_preview.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "media/files/chat_file_errors.h"
#include "run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A picture cache whose lookups answer at once and whose downloads wait until the test
// answers them, in any order.
class MediaGateFetcher : public ChatImageFetcher
{
public:
    // One download that has been asked for. The coroutine and the downloads list share it, so the
    // test can still read its address and role after the download has ended.
    struct Pending
    {
        QString url;
        QString role;
        OneShot gate;
        std::shared_ptr<QString> path = std::make_shared<QString>();
        media::ChatProgress progress;
    };

    QCoro::Task<std::optional<QString>> lookup(QString, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        ++lookups;
        const std::optional<QString> copy = cached; // co_return of a member moves from it
        co_return copy;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString, std::optional<QString>, QString) override
    {
        ++lookups;
        const std::optional<QString> copy = cached; // co_return of a member moves from it
        co_return copy;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress onProgress, QString url, QString role) override
    {
        // Listed before the wait, so the index of a download is the order in which it was asked
        // for, not the order in which it ends.
        auto pending = std::make_shared<Pending>();
        pending->url = url;
        pending->role = role;
        pending->progress = std::move(onProgress);
        downloads.append(pending);
        co_await pending->gate;
        // Read after the gate opens; succeed stores the path first and settles second, because the
        // other order could return an empty path.
        co_return QString(*pending->path);
    }
    bool autoFetch() const override { return true; }

    void succeed(int i, const QString &path)
    {
        *downloads[i]->path = path;
        downloads[i]->gate.settle();
    }
    void fail(int i)
    {
        // Settling with an exception makes the co_await in download throw, so its co_return is not
        // reached.
        downloads[i]->gate.settle(std::make_exception_ptr(media::ChatFileDownloadException(QStringLiteral("下载失败，请重试"))));
    }
    // Lets queued resumptions run.
    static void settleDown() { spinUntil([] { return false; }, std::chrono::milliseconds(5)); }

    std::optional<QString> cached;
    int lookups = 0;
    QList<std::shared_ptr<Pending>> downloads;
};

// 1000 by 3000 is a tall picture, and the id is part of the address, which lets a test tell from a
// download's url which message it belongs to.
ChatMessage mediaImageMessage(const QString &id, const QString &status = QStringLiteral("sent"))
{
    ChatMessage m;
    m.clientMsgId = id;
    m.kind = QStringLiteral("image");
    m.status = status;
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id + QStringLiteral(".jpg");
    media.width = 1000;
    media.height = 3000;
    m.media = media;
    return m;
}

TEST(ChatMediaFrame, SizesFromThePixelsAndTheRoomOfTheColumn)
{
    struct Case
    {
        std::optional<int> width, height;
        double window;
        media::MediaFrame frame;
    };
    // With a column of 600 the frame is at most 390 wide, and its height stops at 480 for a window
    // of 800 and at 300 for one of 500. 1000x3000 fitted to 390 would be 1170 high, so it is cut
    // to 480 and marked as cropped. 200x100 fits and is not enlarged. Without known pixels the
    // frame is a square of 390, which the lower window cuts to 300.
    const Case cases[] = {
        {1000, 3000, 800, {390, 480, true}},
        {200, 100, 800, {200, 100, false}},
        {std::nullopt, std::nullopt, 800, {390, 390, false}},
        {std::nullopt, std::nullopt, 500, {390, 300, true}},
    };
    for (const Case &c : cases) {
        ChatMedia media;
        media.url = QStringLiteral("https://cdn.example/a.jpg");
        media.width = c.width;
        media.height = c.height;
        // The last argument is the width of the bubble; 1e9 is large enough never to be the limit
        // in these cases.
        EXPECT_EQ(chatImageBubbleFrame(media, 600, c.window, 1e9), c.frame) << c.window << " " << c.width.value_or(0);
    }
    // Narrowed to the bubble's width, keeping the ratio and the crop mark.
    ChatMedia tall;
    tall.width = 1000;
    tall.height = 3000;
    // 390x480 from the first case is halved to fit 195, which makes the height 240; the crop mark
    // stays although the narrowing itself cuts nothing.
    EXPECT_EQ(chatImageBubbleFrame(tall, 600, 800, 195), (media::MediaFrame{195, 240, true}));
}

TEST(ChatMediaLoader, EachRetryBustsTheAddressWithItsCount)
{
    MediaGateFetcher fetcher;
    ChatImageLoader loader(fetcher);
    const ChatMessage message = mediaImageMessage(QStringLiteral("c1"));
    loader.ensure(message);
    MediaGateFetcher::settleDown();
    ASSERT_EQ(fetcher.downloads.size(), 1);
    // The first load uses the plain address; the fsr parameter is expected from the first retry
    // on.
    EXPECT_EQ(fetcher.downloads[0]->url, QStringLiteral("https://cdn.example/c1.jpg"));
    EXPECT_EQ(fetcher.downloads[0]->role, QStringLiteral("bubble"));
    EXPECT_TRUE(loader.stateOf(QStringLiteral("c1"))->loading);
    fetcher.fail(0);
    MediaGateFetcher::settleDown();
    EXPECT_TRUE(loader.stateOf(QStringLiteral("c1"))->failed);
    EXPECT_FALSE(loader.stateOf(QStringLiteral("c1"))->loading);

    // Download 0 was the first load, so retry n is download n and the list then holds n + 1
    // entries. Each round ends in failure to leave the message ready for another retry.
    for (int n = 1; n <= 2; ++n) {
        loader.retry(message);
        MediaGateFetcher::settleDown();
        ASSERT_EQ(fetcher.downloads.size(), n + 1);
        EXPECT_EQ(QUrlQuery(QUrl(fetcher.downloads[n]->url)).queryItemValue(QStringLiteral("fsr")), QString::number(n));
        fetcher.fail(n);
        MediaGateFetcher::settleDown();
    }
}

TEST(ChatMediaLoader, ALoadOvertakenByANewerOneOrByTheBubbleLeavingChangesNothing)
{
    QTemporaryDir dir;
    MediaGateFetcher fetcher;
    ChatImageLoader loader(fetcher);
    const ChatMessage message = mediaImageMessage(QStringLiteral("c1"));
    loader.ensure(message);
    // Called before anything has settled, so two loads of one message are under way at once:
    // download 0 from ensure and download 1 from retry.
    loader.retry(message);
    MediaGateFetcher::settleDown();
    ASSERT_EQ(fetcher.downloads.size(), 2);
    fetcher.succeed(1, dir.filePath(QStringLiteral("new.img")));
    MediaGateFetcher::settleDown();
    fetcher.fail(0); // the older load ends last, in failure
    MediaGateFetcher::settleDown();
    const ChatImageState *state = loader.stateOf(QStringLiteral("c1"));
    // The result of download 1 must survive the later failure of download 0: a load may write its
    // outcome only while it is the latest one for its message.
    EXPECT_EQ(state->resolvedPath, dir.filePath(QStringLiteral("new.img")));
    EXPECT_FALSE(state->failed);

    loader.ensure(mediaImageMessage(QStringLiteral("c2")));
    MediaGateFetcher::settleDown();
    ASSERT_EQ(fetcher.downloads.size(), 3);
    // The bubble leaves while its download still waits. The success that follows must not bring
    // the state back, which is why a null state is expected.
    loader.forget(QStringLiteral("c2"));
    fetcher.succeed(2, dir.filePath(QStringLiteral("late.img")));
    MediaGateFetcher::settleDown();
    EXPECT_EQ(loader.stateOf(QStringLiteral("c2")), nullptr);
}

TEST(ChatMediaLoader, AStatusChangeKeepsThePictureAndSentBytesNeedNoLookup)
{
    MediaGateFetcher fetcher;
    fetcher.cached = QStringLiteral("/cache/c1.img");
    ChatImageLoader loader(fetcher);
    loader.ensure(mediaImageMessage(QStringLiteral("c1"), QStringLiteral("pending")));
    MediaGateFetcher::settleDown();
    // Same id and same picture, only the status differs. The lookup count staying at 1 shows that
    // the loader kept what it had and did not start over.
    loader.ensure(mediaImageMessage(QStringLiteral("c1"), QStringLiteral("sent")));
    MediaGateFetcher::settleDown();
    EXPECT_EQ(fetcher.lookups, 1);
    EXPECT_EQ(loader.stateOf(QStringLiteral("c1"))->resolvedPath, QStringLiteral("/cache/c1.img"));

    ChatMessage sent = mediaImageMessage(QStringLiteral("c3"), QStringLiteral("pending"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    // With the bytes at hand there is no need to ask the cache: the count stays at 1 and the state
    // is not loading, although the message is new to the loader.
    sent.localPreview = bytes;
    loader.ensure(sent);
    MediaGateFetcher::settleDown();
    EXPECT_EQ(fetcher.lookups, 1);
    EXPECT_FALSE(loader.stateOf(QStringLiteral("c3"))->loading);
    // Decoded in the background; smaller than its frame, it is scaled up to it there, so that
    // painting only copies it.
    EXPECT_TRUE(spinUntil([&] { return loader.pictureOf(sent, QSize(40, 40), false).has_value(); }));
    EXPECT_EQ(loader.pictureOf(sent, QSize(40, 40), false)->size(), QSize(40, 40));
}

// The ids run from s0 to s(n-1), so the slide on show can be recognised by its id.
QList<media::ChatImageSlide> mediaSlides(int n)
{
    QList<media::ChatImageSlide> slides;
    for (int i = 0; i < n; ++i)
        slides.append({QStringLiteral("https://cdn.example/%1.jpg").arg(i), QStringLiteral("s%1").arg(i), std::nullopt});
    return slides;
}

TEST(ChatMediaPreview, AnIndexPastTheEndShowsTheLastSlideAndOneSlideIsNoGallery)
{
    MediaGateFetcher fetcher;
    fetcher.cached = QStringLiteral("/cache/full.img");
    // Index 7 of 5 slides is brought back to the last index, 4, which shows as 5/5 and carries the
    // id s4.
    ChatImagePreviewController past(fetcher, {}, {}, {}, mediaSlides(5), 7);
    EXPECT_EQ(past.indexLabel(), QStringLiteral("5/5"));
    EXPECT_EQ(past.slide().clientMsgId, QStringLiteral("s4"));
    EXPECT_FALSE(past.hasNext());
    EXPECT_TRUE(past.hasPrevious());

    // A list of one slide does not count as a gallery: the label is empty, and the slide is built
    // from the single address and id, x, not from s0 of the list.
    ChatImagePreviewController one(fetcher, QStringLiteral("https://cdn.example/x.jpg"), QStringLiteral("x"), {},
                                   mediaSlides(1), 0);
    EXPECT_EQ(one.indexLabel(), QString());
    EXPECT_FALSE(one.hasNext());
    EXPECT_FALSE(one.hasPrevious());
    // The arrow key counts as handled even when there is nowhere to go, whereas an unrelated key,
    // tested below, returns false.
    EXPECT_TRUE(one.onKey(Qt::Key_Right));
    EXPECT_EQ(one.slide().clientMsgId, QStringLiteral("x"));

    // Three presses from index 0 give 1, 2 and 2 again, so the label ends at 3/3 and does not wrap
    // round to the first slide.
    ChatImagePreviewController keys(fetcher, {}, {}, {}, mediaSlides(3), 0);
    keys.onKey(Qt::Key_Right);
    keys.onKey(Qt::Key_Right);
    keys.onKey(Qt::Key_Right); // the last slide stays
    EXPECT_EQ(keys.indexLabel(), QStringLiteral("3/3"));
    EXPECT_FALSE(keys.onKey(Qt::Key_A));
    MediaGateFetcher::settleDown();
    EXPECT_EQ(keys.resolvedPath(), QStringLiteral("/cache/full.img"));
    EXPECT_TRUE(fetcher.downloads.isEmpty());
}

TEST(ChatMediaPreview, ASlowDragPagesOnReleaseAndALongOnePagesDuringTheDrag)
{
    MediaGateFetcher fetcher;
    fetcher.cached = QStringLiteral("/cache/full.img");
    // Dragging to the right goes to the previous slide. 100 + 119 = 219 stays one short of the
    // distance of 220 that pages during the drag in the next case, so the index moves only on
    // release.
    ChatImagePreviewController slow(fetcher, {}, {}, {}, mediaSlides(5), 2);
    slow.setWindowWidth(1000);
    slow.dragStart();
    slow.dragUpdate(100);
    slow.dragUpdate(119);
    EXPECT_EQ(slow.index(), 2);
    EXPECT_EQ(slow.dragOffset(), 219);
    slow.dragEnd(150);
    EXPECT_EQ(slow.index(), 1);

    ChatImagePreviewController far(fetcher, {}, {}, {}, mediaSlides(5), 2);
    far.setWindowWidth(1000);
    far.dragStart();
    // 220 at a width of 1000 pages while the finger is still down. The further 60 and the release
    // must not page a second time, so the index stays at 1 and does not reach 0.
    far.dragUpdate(220);
    EXPECT_EQ(far.index(), 1);
    far.dragUpdate(60);
    far.dragEnd(0);
    EXPECT_EQ(far.index(), 1);

    // Only 30 to the left, but released at a speed of 300: the speed alone turns the page, and the
    // negative sign makes it the next slide.
    ChatImagePreviewController flick(fetcher, {}, {}, {}, mediaSlides(5), 2);
    flick.dragStart();
    flick.dragUpdate(-30);
    flick.dragEnd(-300);
    EXPECT_EQ(flick.index(), 3);

    // In a zoomed picture a drag must not page, even with a distance and a speed well above those
    // that page in the cases before.
    ChatImagePreviewController zoomed(fetcher, {}, {}, {}, mediaSlides(5), 2);
    zoomed.setZoom(2);
    zoomed.dragStart();
    zoomed.dragUpdate(400);
    zoomed.dragEnd(900);
    EXPECT_EQ(zoomed.index(), 2);
    // Lets loads started by the paging run on while the fetcher and the controllers still exist.
    MediaGateFetcher::settleDown();
}

TEST(ChatMediaPreview, TheFullImageDownloadsUnbustedAndFailureOffersANewAttempt)
{
    MediaGateFetcher fetcher;
    // No slides are given, so the controller works from the single address and id.
    ChatImagePreviewController page(fetcher, QStringLiteral("https://cdn.example/x.jpg"), QStringLiteral("x"), {}, {},
                                    0);
    page.load();
    MediaGateFetcher::settleDown();
    ASSERT_EQ(fetcher.downloads.size(), 1);
    EXPECT_EQ(fetcher.downloads[0]->role, QStringLiteral("full"));
    EXPECT_EQ(fetcher.downloads[0]->url, QStringLiteral("https://cdn.example/x.jpg"));
    EXPECT_TRUE(page.loading());
    fetcher.fail(0);
    MediaGateFetcher::settleDown();
    EXPECT_TRUE(page.failed());
    // A second load after a failure is a new download, index 1, and its success has to clear the
    // failed mark.
    page.load();
    MediaGateFetcher::settleDown();
    fetcher.succeed(1, QStringLiteral("/cache/x.img"));
    MediaGateFetcher::settleDown();
    EXPECT_FALSE(page.failed());
    EXPECT_EQ(page.pictureIdentity(), QStringLiteral("/cache/x.img#0"));
    // The path stays the same while the number after the hash goes up. Whoever compares identities
    // thus sees a new picture to decode, although the file has not changed its name.
    page.retryPicture();
    EXPECT_EQ(page.pictureIdentity(), QStringLiteral("/cache/x.img#1"));
}

TEST(ChatMediaPreview, TheOpenButtonOpensOnlyWebAddressesOrTheCachedFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.img"));
    QFile out(file);
    // The cached file has to exist for real, since the last check expects no target for a path
    // that is missing.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    EXPECT_EQ(chatImagePreviewOpenTarget(QStringLiteral("https://cdn.example/a.jpg"), {}),
              QUrl(QStringLiteral("https://cdn.example/a.jpg")));
    // The scheme is compared without regard to case.
    EXPECT_EQ(chatImagePreviewOpenTarget(QStringLiteral("HTTP://cdn.example/a.jpg"), {}).has_value(), true);
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ms-settings:", "", "/tmp/x"})
        EXPECT_FALSE(chatImagePreviewOpenTarget(QString::fromUtf8(bad), {})) << bad;
    // An existing cached file is opened even though the address itself would be refused.
    EXPECT_EQ(chatImagePreviewOpenTarget(QStringLiteral("file:///etc/passwd"), file), QUrl::fromLocalFile(file));
    EXPECT_FALSE(chatImagePreviewOpenTarget({}, dir.filePath(QStringLiteral("missing.img"))));
}

TEST(ChatMediaPreview, AlbumFileNamesKeepOnlySafeCharacters)
{
    // The id is reduced to plain letters and digits in these cases. Two Chinese characters leave
    // nothing, so the word image takes their place; 40 letters are cut to 32; and "../a/b" becomes
    // "ab" because dots and slashes drop out.
    EXPECT_EQ(chatImageAlbumFileName(QStringLiteral("ovx"), QStringLiteral("abc123")), QStringLiteral("ovx-chat-abc123.jpg"));
    EXPECT_EQ(chatImageAlbumFileName(QStringLiteral("ovx"), QStringLiteral("图片")), QStringLiteral("ovx-chat-image.jpg"));
    EXPECT_EQ(chatImageAlbumFileName(QStringLiteral("ovx"), QString(40, QLatin1Char('a'))),
              QStringLiteral("ovx-chat-") + QString(32, QLatin1Char('a')) + QStringLiteral(".jpg"));
    EXPECT_EQ(chatImageAlbumFileName(QStringLiteral("ovx"), QStringLiteral("../a/b")), QStringLiteral("ovx-chat-ab.jpg"));
}

} // namespace
} // namespace orvane::test
