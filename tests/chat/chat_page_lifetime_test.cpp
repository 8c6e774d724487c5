// A desktop chat page goes on every click on another conversation: the work it started goes on
// without it, on what the run shares.
#include "chat/chat_run_services.h"
#include "chat/media/chat_file_card.h"
#include "chat/media/chat_media_rows.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "media/chat_file_cache.h"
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

} // namespace
} // namespace orvane::test
