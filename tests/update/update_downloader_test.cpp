#include "update_download_fixture.h"

#include "update/download/update_download_task.h"

#include <QFileInfo>

namespace orvane::test {
namespace {

using State = UpdateDownloadState;
const QString kBroken = QStringLiteral("网络中断，可点「继续」从断点接着下载");

class UpdateDownloaderTest : public UpdateDownloadFixture
{
};

// A part that already holds the whole package is verified without asking anything; one
// longer than the package cannot be it and the download starts over from 0.
TEST_F(UpdateDownloaderTest, PartOnDiskOfTheSizeVerifiesAndALongerOneStartsOver)
{
    server_.on(QStringLiteral("GET /p.deb"), servesRanges(package_));
    {
        auto downloader = make(QStringLiteral("/p.deb"));
        writePart(*downloader, package_);
        runStart(*downloader);
        EXPECT_EQ(downloader->value().state, State::Done);
        EXPECT_EQ(server_.requests().size(), 0);
        EXPECT_EQ(read(downloader->finalPath()), package_);
        EXPECT_EQ(sizeOf(downloader->partPath()), -1);
    }
    {
        auto downloader = make(QStringLiteral("/p.deb"));
        writePart(*downloader, package_ + "tail");
        runStart(*downloader);
        EXPECT_EQ(downloader->value().state, State::Done);
        ASSERT_EQ(server_.requests().size(), 1);
        EXPECT_TRUE(server_.last().header("range").isEmpty()); // from 0
        EXPECT_EQ(read(downloader->finalPath()), package_);
    }
}

// What a server answers to a range asked from n bytes on disk decides what happens to them.
TEST_F(UpdateDownloaderTest, AnswerToTheRangeDecidesTheAttempt)
{
    constexpr qsizetype n = 1000;
    struct Case
    {
        const char *name;
        std::function<FakeReply(const RecordedRequest &)> route;
        qint64 expectedSize;
        QByteArray onDisk;
        State end;
        QString error;
        bool keepsPart = true; // a failure other than the digest's keeps the part
    };
    const QByteArray file = package_;
    const auto fixed = [](int status, QByteArray body, QList<std::pair<QByteArray, QByteArray>> headers = {}) {
        return [=](const RecordedRequest &) {
            FakeReply reply;
            reply.status = status;
            reply.body = body;
            reply.headers = headers;
            return reply;
        };
    };
    const QList<Case> cases = {
        {"206 at n appends", servesRanges(file), kSize, file.left(n), State::Done, {}},
        // The server says the part is whole: the digest decides, and it is not.
        {"416 verifies what is on disk", fixed(416, {}), kSize, file.left(n), State::Failed,
         QStringLiteral("文件校验失败，请重新下载"), false},
        {"200 on the only link rewrites from 0", fixed(200, file), kSize, QByteArray(n, 'x'), State::Done, {}},
        {"206 that starts elsewhere", fixed(206, file.mid(5), {{"content-range", "bytes 5-299999/300000"}}), kSize,
         file.left(n), State::Failed, QStringLiteral("下载失败（HTTP 206），请重试")},
        {"404", fixed(404, {}), kSize, file.left(n), State::Failed, QStringLiteral("下载失败（HTTP 404），请重试")},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/r%1.deb").arg(++round);
        server_.on(QStringLiteral("GET ") + path, c.route);
        auto downloader = make({link(path)}, digest(), c.expectedSize);
        writePart(*downloader, c.onDisk);
        runStart(*downloader);
        EXPECT_EQ(downloader->value().state, c.end);
        EXPECT_EQ(downloader->value().error.value_or(QString()), c.error);
        const QList<RecordedRequest> asked = requestsTo(path);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().header("range"), "bytes=" + QByteArray::number(c.onDisk.size()) + '-');
        if (c.end == State::Done) {
            EXPECT_EQ(read(downloader->finalPath()), file);
            EXPECT_EQ(downloader->value().filePath, downloader->finalPath());
            EXPECT_EQ(downloader->value().received, kSize);
        } else if (c.keepsPart) {
            // A failed attempt keeps the part for the retry.
            EXPECT_EQ(sizeOf(downloader->partPath()), n);
            EXPECT_EQ(downloader->value().received, n);
        } else {
            EXPECT_EQ(sizeOf(downloader->partPath()), -1);
        }
        downloader->cancel();
    }
}

// A server that ignores the range while another link is left is passed over; that link then
// continues from the bytes on disk.
TEST_F(UpdateDownloaderTest, TwoHundredWithAnotherLinkLeftMovesOn)
{
    constexpr qsizetype n = 1000;
    server_.on(QStringLiteral("GET /a.deb"), [this](const RecordedRequest &) {
        FakeReply reply;
        reply.body = package_;
        return reply;
    });
    server_.on(QStringLiteral("GET /b.deb"), servesRanges(package_));
    auto downloader = make({link(QStringLiteral("/a.deb")), link(QStringLiteral("/b.deb"))}, digest(), kSize);
    writePart(*downloader, package_.left(n));
    runStart(*downloader);
    EXPECT_EQ(downloader->value().state, State::Done);
    EXPECT_EQ(read(downloader->finalPath()), package_);
    // Both probed; a tried first (it delivered at least as fast), then b from n on.
    const QList<RecordedRequest> a = requestsTo(QStringLiteral("/a.deb"));
    const QList<RecordedRequest> b = requestsTo(QStringLiteral("/b.deb"));
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(a.at(0).header("range"), "bytes=0-262143");
    EXPECT_EQ(b.at(0).header("range"), "bytes=0-262143");
    EXPECT_EQ(a.at(1).header("range"), "bytes=1000-");
    EXPECT_EQ(b.at(1).header("range"), "bytes=1000-");
    // The link that failed went to the end of the ranking.
    EXPECT_EQ(downloader->ranking(), QStringList({link(QStringLiteral("/b.deb")), link(QStringLiteral("/a.deb"))}));
}

// A head that never comes and a body that stops both end after 15 s with the network text;
// "继续" then asks for the rest from the bytes on disk.
TEST_F(UpdateDownloaderTest, FifteenSecondsWithoutBytesFailsAndResumeAsksForTheRest)
{
    constexpr qsizetype held = 5000;
    server_.on(QStringLiteral("GET /silent.deb"), FakeReply::never());
    {
        auto downloader = make(QStringLiteral("/silent.deb"));
        Started<void> run(downloader->start());
        ASSERT_TRUE(spinUntil([&] { return server_.count(QStringLiteral("GET /silent.deb")) == 1; }));
        time_.advance(std::chrono::milliseconds(14'999));
        settle();
        EXPECT_EQ(downloader->value().state, State::Downloading);
        time_.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(downloader->value().state, State::Failed);
        EXPECT_EQ(downloader->value().error, kBroken);
    }
    int served = 0;
    server_.on(QStringLiteral("GET /p.deb"), [&](const RecordedRequest &request) {
        return servesRanges(package_, ++served == 1 ? held : -1)(request);
    });
    auto downloader = make(QStringLiteral("/p.deb"));
    Started<void> run(downloader->start());
    ASSERT_TRUE(spinUntil([&] { return sizeOf(downloader->partPath()) == held; }));
    time_.advance(std::chrono::milliseconds(14'999));
    settle();
    EXPECT_EQ(downloader->value().state, State::Downloading);
    // Each arriving chunk re-arms the limit: it now runs from the last byte.
    time_.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(downloader->value().state, State::Failed);
    EXPECT_EQ(downloader->value().error, kBroken);
    EXPECT_EQ(downloader->value().received, held);
    EXPECT_EQ(sizeOf(downloader->partPath()), held);

    Started<void> again(downloader->resume());
    ASSERT_TRUE(again.waitDone());
    EXPECT_EQ(downloader->value().state, State::Done);
    ASSERT_EQ(server_.count(QStringLiteral("GET /p.deb")), 2);
    EXPECT_EQ(server_.last().header("range"), "bytes=5000-");
    EXPECT_EQ(read(downloader->finalPath()), package_);
}

// Without a digest nothing could be installed and without a size the body has no bound:
// neither is downloaded, and nothing is asked of any server. An endless body is never
// started.
TEST_F(UpdateDownloaderTest, WithoutDigestOrSizeNothingIsAsked)
{
    server_.on(QStringLiteral("GET /endless.deb"), [this](const RecordedRequest &) {
        FakeReply reply;
        reply.body = package_;
        reply.holdBodyAfter = 1000; // never ends while the test looks
        return reply;
    });
    const struct
    {
        const char *name;
        QString sha256;
        qint64 size;
    } cases[] = {
        {"no size", digest(), 0},
        {"a negative size", digest(), -1},
        {"no digest", QStringLiteral("  "), kSize},
        {"a digest that is no SHA-256", QStringLiteral("abc123"), kSize},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto downloader = make({link(QStringLiteral("/endless.deb"))}, c.sha256, c.size);
        EXPECT_FALSE(downloader->expectsPackage());
        runStart(*downloader);
        EXPECT_EQ(downloader->value().state, State::Failed);
        EXPECT_EQ(downloader->value().error, QStringLiteral("更新清单缺少校验值，已停止安装"));
        EXPECT_EQ(sizeOf(downloader->partPath()), -1);
        EXPECT_EQ(sizeOf(downloader->finalPath()), -1);
    }
    settle();
    EXPECT_EQ(server_.requests().size(), 0);
}

// The digest decides: a wrong one deletes the part and the retry starts from 0.
TEST_F(UpdateDownloaderTest, DigestWrong)
{
    const QByteArray corrupt = updatePackageBytes(kSize, 'z');
    server_.on(QStringLiteral("GET /q.deb"), QList<FakeReply>{FakeReply{200, corrupt}, FakeReply{200, package_}});
    // The expected digest is read as written in any case and around blanks.
    auto downloader = make({link(QStringLiteral("/q.deb"))}, QStringLiteral(" ") + digest().toUpper() + QStringLiteral("\n"), kSize);
    runStart(*downloader);
    EXPECT_EQ(downloader->value().state, State::Failed);
    EXPECT_EQ(downloader->value().error, QStringLiteral("文件校验失败，请重新下载"));
    EXPECT_EQ(downloader->value().received, 0);
    EXPECT_EQ(sizeOf(downloader->partPath()), -1);

    Started<void> retry(downloader->resume());
    ASSERT_TRUE(retry.waitDone());
    EXPECT_EQ(downloader->value().state, State::Done);
    ASSERT_EQ(server_.count(QStringLiteral("GET /q.deb")), 2);
    EXPECT_TRUE(server_.last().header("range").isEmpty());
    EXPECT_EQ(read(downloader->finalPath()), package_);
}

// Pause keeps what is on disk and counts exactly that; bytes still on their way change
// nothing, and a start after it continues from there.
TEST_F(UpdateDownloaderTest, PauseKeepsTheBytesOnDiskAndALateChunkChangesNothing)
{
    constexpr qsizetype held = 7000;
    int served = 0;
    server_.on(QStringLiteral("GET /p.deb"), [&](const RecordedRequest &request) {
        return servesRanges(package_, ++served == 1 ? held : -1)(request);
    });
    auto downloader = make(QStringLiteral("/p.deb"));
    Started<void> run(downloader->start());
    ASSERT_TRUE(spinUntil([&] { return sizeOf(downloader->partPath()) == held; }));
    downloader->pause();
    EXPECT_EQ(downloader->value().state, State::Paused);
    EXPECT_EQ(downloader->value().received, held);
    ASSERT_TRUE(run.waitDone());

    int changes = 0;
    QObject::connect(downloader.get(), &UpdateDownloader::changed, [&] { ++changes; });
    server_.releaseBodies(); // the rest of the body comes after all
    settle();
    time_.advance(std::chrono::seconds(20)); // neither the pulse nor a stall limit is left
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(downloader->value().state, State::Paused);
    EXPECT_EQ(sizeOf(downloader->partPath()), held);

    Started<void> again(downloader->resume());
    ASSERT_TRUE(again.waitDone());
    EXPECT_EQ(downloader->value().state, State::Done);
    EXPECT_EQ(server_.last().header("range"), "bytes=7000-");
    EXPECT_EQ(read(downloader->finalPath()), package_);
}

// Probes run side by side: the link that delivered faster is tried first, and a link that
// goes quiet holds the ranking up for 3 s at most.
TEST_F(UpdateDownloaderTest, FasterLinkFirstAndProbingEndsWithinItsBudget)
{
    server_.on(QStringLiteral("GET /slow.deb"), servesRanges(package_, 1000));
    server_.on(QStringLiteral("GET /fast.deb"), servesRanges(package_));
    const QString slow = link(QStringLiteral("/slow.deb"));
    const QString fast = link(QStringLiteral("/fast.deb"));
    auto downloader = make({slow, fast}, digest(), kSize);
    Started<void> run(downloader->start());
    ASSERT_TRUE(spinUntil([&] { return server_.requests().size() == 2; }));
    for (const RecordedRequest &probe : server_.requests())
        EXPECT_EQ(probe.header("range"), "bytes=0-262143");
    time_.advance(std::chrono::milliseconds(2'999));
    settle();
    EXPECT_EQ(server_.requests().size(), 2); // still probing: the slow link has bytes left
    time_.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(run.waitDone());
    EXPECT_EQ(downloader->value().state, State::Done);
    ASSERT_EQ(server_.requests().size(), 3);
    EXPECT_EQ(server_.last().path, QStringLiteral("/fast.deb"));
    EXPECT_EQ(downloader->ranking(), QStringList({fast, slow}));

    // A cancel forgets it: the links may have changed their pace by the next start.
    downloader->cancel();
    EXPECT_EQ(downloader->ranking(), std::nullopt);
}

// Between whole-percent steps the 500 ms pulse sends what came since the last value, with
// the rate over that time.
TEST_F(UpdateDownloaderTest, PulseSendsWhatCameSinceWithItsRate)
{
    constexpr qsizetype held = 2000; // under 1 % of the package: no percent step
    server_.on(QStringLiteral("GET /p.deb"), servesRanges(package_, held));
    auto downloader = make(QStringLiteral("/p.deb"));
    Started<void> run(downloader->start());
    ASSERT_TRUE(spinUntil([&] { return sizeOf(downloader->partPath()) == held; }));
    settle();
    EXPECT_EQ(downloader->value().received, 0);
    time_.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(downloader->value().received, 0);
    time_.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(downloader->value().state, UpdateDownloadState::Downloading);
    EXPECT_EQ(downloader->value().received, held);
    EXPECT_EQ(downloader->value().total, kSize);
    EXPECT_EQ(downloader->value().bytesPerSecond, 4000);
    downloader->cancel();
    EXPECT_EQ(downloader->value().state, UpdateDownloadState::Idle);
    EXPECT_EQ(sizeOf(downloader->partPath()), -1);
    ASSERT_TRUE(run.waitDone());
}

// A body that runs past the manifest's size never fills more than that size of the disk.
TEST_F(UpdateDownloaderTest, BodyPastTheSizeIsCutThere)
{
    // The package followed by more: cut at its size, done without waiting for the rest.
    FakeReply longer{200, package_ + QByteArray(1 << 20, 'x')};
    longer.holdBodyAfter = kSize + 10;
    server_.on(QStringLiteral("GET /longer.deb"), longer);
    {
        auto downloader = make(QStringLiteral("/longer.deb"));
        runStart(*downloader);
        EXPECT_EQ(downloader->value().state, State::Done);
        EXPECT_EQ(sizeOf(downloader->finalPath()), kSize);
        downloader->cancel();
    }
    // Other bytes, longer than the size: never more than the size on disk, then refused.
    server_.on(QStringLiteral("GET /other.deb"), FakeReply{200, updatePackageBytes(3 * kSize, 'q')});
    auto downloader = make(QStringLiteral("/other.deb"));
    qint64 most = 0;
    QObject::connect(downloader.get(), &UpdateDownloader::changed, [&] {
        most = std::max(most, downloader->value().received);
        most = std::max(most, sizeOf(downloader->partPath()));
    });
    runStart(*downloader);
    EXPECT_EQ(downloader->value().state, State::Failed);
    EXPECT_EQ(downloader->value().error, QStringLiteral("文件校验失败，请重新下载"));
    EXPECT_EQ(most, kSize);
}

// A downloader that goes away mid-download, mid-probe or mid-digest leaves nothing running
// and sends nothing more.
TEST_F(UpdateDownloaderTest, DestroyedMidWayIsClean)
{
    server_.on(QStringLiteral("GET /held.deb"), servesRanges(package_, 4000));
    {
        auto downloader = make(QStringLiteral("/held.deb"));
        Started<void> run(downloader->start());
        ASSERT_TRUE(spinUntil([&] { return sizeOf(downloader->partPath()) == 4000; }));
        int changes = 0;
        QObject::connect(downloader.get(), &UpdateDownloader::changed, [&] { ++changes; });
        downloader->dispose();
        EXPECT_TRUE(downloader->disposed());
        downloader.reset();
        ASSERT_TRUE(run.waitDone());
        EXPECT_EQ(changes, 0);
    }
    {
        // Probing two links, one of which never answers.
        server_.on(QStringLiteral("GET /never.deb"), FakeReply::never());
        auto downloader = make({link(QStringLiteral("/never.deb")), link(QStringLiteral("/held.deb"))}, digest(), kSize);
        Started<void> run(downloader->start());
        ASSERT_TRUE(spinUntil([&] { return server_.count(QStringLiteral("GET /never.deb")) == 1; }));
        downloader.reset();
        ASSERT_TRUE(run.waitDone());
    }
    {
        // A digest on the worker when the owner goes: its late result lands nowhere.
        const QByteArray big = updatePackageBytes(16 << 20);
        server_.on(QStringLiteral("GET /big.deb"), FakeReply{200, big});
        auto downloader = make({link(QStringLiteral("/big.deb"))}, sha256Hex(big), big.size());
        QObject::connect(downloader.get(), &UpdateDownloader::changed, downloader.get(), [&] {
            if (downloader->value().state == State::Verifying)
                QMetaObject::invokeMethod(qApp, [&] { downloader.reset(); }, Qt::QueuedConnection);
        });
        Started<void> run(downloader->start());
        ASSERT_TRUE(run.waitDone());
        EXPECT_FALSE(downloader);
    }
    settle();
}

} // namespace
} // namespace orvane::test
