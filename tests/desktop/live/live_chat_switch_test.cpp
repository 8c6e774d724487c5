// The desktop builds a new chat page on every switch of conversation: what the user had
// started in the old one is still there when the conversation is opened again.
#include "ui/theme/ovix_theme.h"
#include "chat/chat_run_services.h"
#include "chat/composer/dsk_composer.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/live/dsk_live_home_page.h"
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "run_task.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Encodes a small real PNG in memory, as a paste without a source file would supply. The id is
// computed from the byte count, path and name, so the encoding has to be finished before the
// result is put together.
WinComposerImage switchPastedImage()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString name = QStringLiteral("paste.png");
    return WinComposerImage{winComposerImageId(bytes.size(), QString(), name), bytes, name, QString(), bytes.size()};
}

// A shown home page with one person and one team, both with empty histories, on which tests switch
// back and forth.
class LiveChatSwitchTest : public ::testing::Test
{
protected:
    LiveChatSwitchTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
                                R"({"id":8,"conv_type":"team","peer":{"team_id":"41","name":"产品设计组"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::json(500, "{}"));
        server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/conversations/8/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        media::ChatFileServices files;
        // Chat files go to a temporary folder that is removed with the fixture.
        files.root = root.path();
        files.timers = &time;
        // Created once for the home page, not for each chat page, so both pages that p:ov2 gets in
        // a test work with the same services.
        args.chat = createChatRunServices(files);
        deps.ports = [this] { return ports; };
        deps.closeChatWindows = []() -> QCoro::Task<void> { co_return; };
        deps.home.timers = &time;
        deps.home.clock = &time;
        deps.home.trace = &trace;
        // Hands out a null queue: these tests run without cloud deletion.
        deps.home.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
        deps.shell.trace = &trace;
        deps.shell.clock = &time;
        // The cast is unchecked and holds only while this factory builds a DskLiveHomePage. The
        // pointer takes ownership of the result.
        page.reset(static_cast<DskLiveHomePage *>(dskLiveHomePageFactory(deps)(args)));
        page->resize(1024, 620);
        page->show();
        EXPECT_TRUE(spinUntil([this] { return page->home().rows().size() == 2 && !page->home().busy(); }));
    }
    ~LiveChatSwitchTest() override
    {
        // Destroyed by hand so that the event turns below can finish leftover work while the
        // server, clock and services still exist.
        page.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Opens the row as a click does; the page it replaced is gone once this returns.
    ChatPage *openRow(const QString &key)
    {
        runTask(page->home().open(key));
        ChatPage *opened = page->chat().page();
        // The function returns a value, so a fatal assertion cannot be used here; a missing page
        // is reported and the next wait would then dereference null.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(spinUntil([opened] { return !opened->state().loading() && !opened->state().pulling(); }));
        // Objects given to deleteLater are not reliably destroyed by ordinary event processing at
        // this loop level, so their deletion is forced. Without it a replaced page could still be
        // alive when the test checks that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return opened;
    }

    FakeServer server;
    ManualTime time{1'700'100'000'000'000};
    QTemporaryDir root;
    BootTraceRing trace{[](const QString &) {}, time, time};
    DskPorts ports = createDskPortsFor();
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    std::unique_ptr<DskLiveHomePage> page;
};

TEST_F(LiveChatSwitchTest, TextQuoteAndAttachmentsAreBackAfterSwitchingAwayAndBack)
{
    // Turns null when the page is destroyed, which is how the test sees that switching really
    // replaced it. The state reference below becomes invalid at the same moment.
    QPointer<ChatPage> first = openRow(QStringLiteral("p:ov2"));
    ChatPageState &state = first->state();
    ChatMessage quoted;
    quoted.id = 5;
    quoted.clientMsgId = QStringLiteral("c5");
    quoted.serverMsgId = QStringLiteral("500");
    quoted.senderAccid = QStringLiteral("ov2");
    quoted.body = QStringLiteral("明天见");
    quoted.kind = QStringLiteral("text");
    quoted.status = QStringLiteral("sent");
    // Lies 100,000 seconds before the fixture's clock, so the quoted message is from the past.
    quoted.sentAt = 1'700'000'000'000'000;
    state.setInput(QStringLiteral("写到一半的话"));
    state.quoteMessage(quoted);
    state.addDraftImages({switchPastedImage()});
    ASSERT_TRUE(state.pendingQuote());
    // Copied out because the original goes away with the first page, while the comparison comes
    // after the switch back.
    const ChatQuote quote = *state.pendingQuote();
    ASSERT_EQ(state.draftImages().size(), 1);

    ChatPage *team = openRow(QStringLiteral("t:41"));
    EXPECT_FALSE(first) << "the switch destroyed the page";
    EXPECT_TRUE(team->state().input().isEmpty()) << "another conversation has its own draft";
    EXPECT_TRUE(team->state().draftImages().isEmpty());

    ChatPage *again = openRow(QStringLiteral("p:ov2"));
    EXPECT_EQ(again->state().input(), QStringLiteral("写到一半的话"));
    EXPECT_EQ(again->state().pendingQuote(), std::optional<ChatQuote>(quote));
    EXPECT_EQ(again->state().draftImages().size(), 1);
    ASSERT_TRUE(again->composerArea());
    // The state alone is not enough: the text also has to reach the composer widget of the new
    // page.
    EXPECT_EQ(again->composerArea()->composer()->text(), QStringLiteral("写到一半的话"));
    // Writes a picture only when the variable names a folder; an ordinary run leaves no file.
    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty()) {
        QCoreApplication::processEvents();
        page->grab().save(QDir(folder).filePath(QStringLiteral("live-chat-draft-restored.png")));
    }
}

// The forward picker of a desktop chat is framed over the window and shows the cached faces,
// like the other pages the shell pushes.
TEST_F(LiveChatSwitchTest, TheChatPushesItsForwardPickerFramed)
{
    // The forward picker is not opened here: the test checks that the page was given the means to
    // push a page and to show friends' faces.
    ChatPage *chat = openRow(QStringLiteral("p:ov2"));
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->state().params().pushPage);
    EXPECT_TRUE(chat->state().params().friendFaces);
}

} // namespace
} // namespace orvane::test
