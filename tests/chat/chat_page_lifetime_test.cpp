// A desktop chat page goes on every click on another conversation: the work it started goes on
// without it, on what the run shares.
#include "chat/chat_run_services.h"
#include "chat/media/chat_file_card.h"
#include "chat/media/chat_image_preview_page.h"
#include "chat/media/chat_media_rows.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "media/files/chat_file_cache.h"
#include "ui/nav/page_stack.h"
#include "run_task.h"

#include <QTemporaryDir>

namespace orvane::test {
namespace {

TEST_F(ChatPageTest, PageMayGoWhileADownloadRuns)
{
    server.on(QStringLiteral("GET /slow.bin"), FakeReply::never());
    QTemporaryDir root;
    media::ChatFileServices files;
    files.timers = &time;
    files.root = root.path();
    files.testHarness = false;
    const std::shared_ptr<ChatRunServices> run = createChatRunServices(files);
    ChatPageServices handed = services();
    handed.run = run;
    auto page = std::make_unique<ChatPage>(params(personRow()), ovixSnowTheme(), handed);

    ChatMessage file;
    file.kind = QStringLiteral("file");
    file.clientMsgId = QStringLiteral("c-file");
    file.status = QStringLiteral("sent");
    ChatMedia media;
    media.url = server.baseUrl() + QStringLiteral("/slow.bin");
    media.name = QStringLiteral("a.bin");
    media.size = 10;
    file.media = media;
    auto *rows = page->findChild<ChatMediaRows *>();
    ASSERT_TRUE(rows);
    Started<void> opening(rows->files().open(file));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /slow.bin")) == 1; }));

    page.reset();
    time.advance(std::chrono::seconds(45));
    ASSERT_TRUE(opening.waitDone());
    // The caches stay for the next page of the run.
    EXPECT_FALSE(runTask(run->files->isCached(chatFileRefOf(file))));
}

// The picture preview opens on the window's stack, above the stage that holds the page: a click
// that rebuilds the stage takes the page while the preview's download still runs.
TEST_F(ChatPageTest, APreviewMayOutliveThePageThatOpenedIt)
{
    server.on(QStringLiteral("GET /slow.jpg"), FakeReply::never());
    QTemporaryDir root;
    media::ChatFileServices files;
    files.timers = &time;
    files.root = root.path();
    files.testHarness = false;
    const std::shared_ptr<ChatRunServices> run = createChatRunServices(files);
    ChatPageServices handed = services();
    handed.run = run;
    PageStack stack;
    stack.resize(420, 560);
    stack.show();
    auto *stage = new QWidget;
    stack.setRoot(stage, {QStringLiteral("home")});
    auto *page = new ChatPage(params(personRow()), ovixSnowTheme(), handed);
    page->setParent(stage);
    page->show();

    ChatMessage image;
    image.kind = QStringLiteral("image");
    image.clientMsgId = QStringLiteral("c-image");
    image.status = QStringLiteral("sent");
    ChatMedia media;
    media.url = server.baseUrl() + QStringLiteral("/slow.jpg");
    media.name = QStringLiteral("a.jpg");
    media.width = 800;
    media.height = 600;
    image.media = media;
    auto *rows = page->findChild<ChatMediaRows *>();
    ASSERT_TRUE(rows);
    auto row = std::make_shared<ChatRowItem>();
    row->message = std::make_shared<const ChatMessage>(image);
    rows->activate(row, QStringLiteral("chatImage-c-image"));
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /slow.jpg")) >= 1; }));

    delete page;
    time.advance(std::chrono::seconds(45)); // the download gives up; the preview takes its failure
    ASSERT_EQ(stack.depth(), 2);
    auto *preview = qobject_cast<ChatImagePreviewPage *>(stack.top()->page());
    ASSERT_TRUE(preview);
    ASSERT_TRUE(spinUntil([&] { return !preview->controller().loading(); }));
    // Loading again (another try, the next slide) asks the run's caches, not the gone page.
    preview->controller().load();
    EXPECT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /slow.jpg")) >= 2; }));
}

} // namespace
} // namespace orvane::test
