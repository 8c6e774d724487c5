/*
 * Runs the whole desktop home against a fake server and clicks through to a moment whose first
 * picture has no address. The pictures are opened from the timeline card and then from the
 * moment's detail, and both ways must lead to the same viewer with the same slides. Widgets are
 * found by object name and most steps wait on a condition, since pages and downloads arrive
 * through the event loop. The viewer's download has to finish before the test moves on or ends.
 */
#include "chat/chat_run_services.h"
#include "chat/media/chat_image_preview.h"
#include "chat/media/chat_image_preview_page.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home_page.h"
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "run_task.h"
#include "ui/nav/page_stack.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Encodes a real PNG in memory, so the viewer receives image data rather than placeholder bytes.
QByteArray liveMomentPicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The signed-in desktop home as the program builds it, its friends' moments in the social
// pane: a click on a picture opens the window's image viewer on that picture.
class LiveMomentImagesTest : public ::testing::Test
{
protected:
    LiveMomentImagesTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        // The first picture has no address; the other two do.
        server.on(QStringLiteral("GET /api/v1/moments/timeline"),
                  FakeReply::ok(R"({"items":[{"id":4,"text":"三张","visibility":"public",)"
                                R"("author":{"accid":"ov2","nickname":"小二"},"media":[{"url":"  "},)"
                                R"({"url":"/files/b.png"},{"url":"/files/c.png"}],"created_at":"2026-03-01T10:00:00Z"}]})"));
        // The detail has its own route and must list the same three pictures in the same order,
        // because the test expects equal slide numbers from both ways in.
        server.on(QStringLiteral("GET /api/v1/moments/4"),
                  FakeReply::ok(R"({"id":4,"text":"三张","visibility":"public","author":{"accid":"ov2","nickname":"小二"},)"
                                R"("media":[{"url":"  "},{"url":"/files/b.png"},{"url":"/files/c.png"}]})"));
        server.on(QStringLiteral("GET /api/v1/moments/4/comments"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /files/b.png"), FakeReply{200, liveMomentPicture()});
        server.on(QStringLiteral("GET /files/c.png"), FakeReply{200, liveMomentPicture()});
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        media::ChatFileServices files;
        // Downloads land in a temporary directory that is removed with the fixture.
        files.root = root.path();
        files.timers = &time;
        args.chat = createChatRunServices(files);
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        deps.home.timers = &time;
        deps.home.clock = &time;
        deps.home.trace = &trace;
        // Hands the home an empty pointer, so it runs here without a queue for cloud deletions.
        deps.home.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
        deps.shell.trace = &trace;
        deps.shell.clock = &time;
        window = std::make_unique<QWidget>();
        window->resize(1024, 640);
        // Owned by the window as its child; the fixture's raw pointer is valid only while `window`
        // lives.
        stack = new PageStack(window.get());
        stack->resize(window->size());
        page = dskLiveHomePageFactory(deps)(args);
        stack->setRoot(page, {QStringLiteral("home")});
        // `click` waits for `isVisible()`, which stays false for every child until the window
        // itself is shown.
        window->show();
    }
    ~LiveMomentImagesTest() override
    {
        // The widgets are destroyed while the server, the clock and the services they use still
        // exist. The event loop turns after it let work already queued run before those members go
        // too.
        window.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    QWidget *find(const QString &key) const { return window->findChild<QWidget *>(key); }
    // Waits until the widget exists and is visible, then clicks its centre. A failed assertion
    // only leaves this helper, so callers wrap it in `ASSERT_NO_FATAL_FAILURE` to stop as well.
    void click(const QString &key)
    {
        QWidget *widget = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (widget = find(key)) != nullptr && widget->isVisible(); })) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    ChatImagePreviewPage *viewer() const { return window->findChild<ChatImagePreviewPage *>(); }

    // `time` stands before `trace`, which is built from it, and `root` before `args`, so the chat
    // services are released before their directory is removed.
    FakeServer server;
    ManualTime time{1'700'100'000'000'000};
    QTemporaryDir root;
    BootTraceRing trace{[](const QString &) {}, time, time};
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    QWidget *page = nullptr;
};

// A blank picture gets no slide but still counts in the picture's own number. Of pictures 0, 1 and
// 2 only 1 and 2 become slides, so picture 1 is slide 0 and picture 2 is slide 1, while the ids
// "moment-4-1" and "moment-4-2" keep the original numbers.
TEST_F(LiveMomentImagesTest, TheClickedPictureOpensOnItsOwnSlideAndABlankOneOpensNothing)
{
    // The rail's "社交" entry, then its "朋友圈" row.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dsk-nav-favorites")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dsk-social-moments")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moment-media-4-2")) != nullptr; }));

    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dsk-moment-media-4-0")));
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer(), nullptr) << "a picture without an address opens nothing";

    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dsk-moment-media-4-1")));
    ASSERT_TRUE(spinUntil([&] { return viewer() != nullptr; }));
    ChatImagePreviewController &shown = viewer()->controller();
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.index(), 0);
    EXPECT_EQ(shown.slide().clientMsgId, QStringLiteral("moment-4-1"));
    // The server sent a relative path, so the slide must carry it joined to the server's base
    // address.
    EXPECT_EQ(shown.slide().url, server.baseUrl() + QStringLiteral("/files/b.png"));
    // The viewer's download writes into the run's file cache: let it land before moving on.
    ASSERT_TRUE(spinUntil([&] { return !viewer()->controller().loading(); }));

    // The moment's detail opens the viewer the same way, on the third picture.
    stack->pop();
    // Without this wait the next search for a viewer could find the one just closed.
    ASSERT_TRUE(spinUntil([&] { return viewer() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("dsk-moment-card-4")));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-moment-detail")) != nullptr; }));
    QWidget *detail = find(QStringLiteral("dsk-moment-detail"));
    // Searched inside the detail, because the timeline card names its pictures the same way and a
    // search of the whole window could return that one.
    QWidget *third = detail->findChild<QWidget *>(QStringLiteral("dsk-moment-media-4-2"));
    ASSERT_TRUE(third);
    QTest::mouseClick(third, Qt::LeftButton, Qt::NoModifier, third->rect().center());
    ASSERT_TRUE(spinUntil([&] { return viewer() != nullptr; }));
    EXPECT_EQ(viewer()->controller().index(), 1);
    EXPECT_EQ(viewer()->controller().slide().clientMsgId, QStringLiteral("moment-4-2"));
    // The second download must also finish before the fixture takes down the server and the cache
    // directory.
    ASSERT_TRUE(spinUntil([&] { return !viewer()->controller().loading(); }));
}

} // namespace
} // namespace orvane::test
