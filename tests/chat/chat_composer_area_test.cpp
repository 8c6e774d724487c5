#include "chat/composer/dsk_composer.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "core/json_in.h"
#include "run_task.h"
#include "shot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

namespace orvane::test {
namespace {

const QString kPost = QStringLiteral("POST /api/v1/conversations/7/messages");

// The desktop shell's page: its composer area sends through the page's send road.
class ChatComposerAreaTest : public ChatPageTest
{
protected:
    std::unique_ptr<ChatPage> openDesktop(const ConversationSummary &row)
    {
        ChatPageParams p = params(row);
        p.desktop = true;
        p.desktopComposer = true;
        ChatPageServices s = services();
        s.directSend = false;
        auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), s);
        page->resize(480, 640);
        page->show();
        waitLoaded(page->state());
        EXPECT_TRUE(spinUntil([&] { return page->state().polling(); }));
        return page;
    }
};

TEST_F(ChatComposerAreaTest, TheComposerSendsItsTextThroughTheSendRoadAndEmptiesItself)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    server.on(kPost, std::function<FakeReply(const RecordedRequest &)>([](const RecordedRequest &request) {
        const std::optional<Json> body = parseJsonIn(request.body);
        const QString clientId = body ? jsonText(body->value("client_msg_id", Json())) : QString();
        return FakeReply::ok(QStringLiteral(R"({"id":31,"client_msg_id":"%1","sender_accid":"ov1","body":"你好",)"
                                            R"("sent_at":"2024-03-07T08:01:00Z","status":"sent"})")
                                 .arg(clientId)
                                 .toUtf8());
    }));
    auto page = openDesktop(personRow());
    ChatComposerArea *area = page->composerArea();
    ASSERT_NE(area, nullptr);
    DskChatComposer *composer = area->composer();
    composer->setText(QStringLiteral("  你好  "));
    EXPECT_EQ(page->state().input(), QStringLiteral("  你好  ")) << "the page follows the composer's text";

    runTask(area->sendFromDesktop());
    EXPECT_TRUE(spinUntil([&] { return server.count(kPost) == 1 && !page->state().sending(); }));
    EXPECT_EQ(bodiesOf(page->state()), QStringList{QStringLiteral("你好")});
    EXPECT_TRUE(composer->text().isEmpty());
    EXPECT_FALSE(area->desktopSending());

    composer->setText(QStringLiteral("   "));
    runTask(area->sendFromDesktop());
    EXPECT_EQ(server.count(kPost), 1) << "blank text sends nothing";
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

TEST_F(ChatComposerAreaTest, AClosedWriteGateShowsOnlyTheBanner)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"boss","chat_banned_mode":3,)"
                            R"("members":[{"accid":"ov1","role":"member"},{"accid":"boss","role":"owner"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    auto page = openDesktop(teamRow());
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->state().outgoingBlocked());
    auto *banner = page->findChild<QLabel *>(QStringLiteral("chatComposerMuted"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(page->composerArea()->composer()->isVisible());
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

// The desktop chat with its composer and a pending quote, as shown (kept under
// ORVANE_SNAPSHOT_DIR for a look by eye): the quote line sits above the composer, inside it.
TEST_F(ChatComposerAreaTest, Shots)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "今天下午三点开会，记得带上季度报告", 1),
                                                      chatItem(2, "c2", "好的，收到", 2)},
                                                     false)));
    auto page = openDesktop(personRow());
    page->state().quoteMessage(*page->state().messages().front());
    page->composerArea()->composer()->setText(QStringLiteral("我会准时到"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_desktop_composer.png")));
    const auto *quote = page->findChild<QLabel *>(QStringLiteral("chatQuoteBarText"));
    ASSERT_NE(quote, nullptr);
    EXPECT_TRUE(quote->isVisibleTo(page.get()));
    EXPECT_TRUE(quote->text().contains(QStringLiteral("今天"))) << quote->text().toStdString();
    const QWidget *composer = page->composerArea()->composer();
    EXPECT_TRUE(composer->isVisibleTo(page.get()));
    const QRect quoteBox(quote->mapTo(page.get(), QPoint(0, 0)), quote->size());
    const QRect composerBox(composer->mapTo(page.get(), QPoint(0, 0)), composer->size());
    EXPECT_LE(quoteBox.bottom(), composerBox.top()) << "the quote line does not overlap the composer";
    EXPECT_TRUE(page->rect().contains(composerBox)) << "the composer is not clipped";
    EXPECT_TRUE(spinUntil([&] { return !page->state().pulling(); }));
}

} // namespace
} // namespace orvane::test
