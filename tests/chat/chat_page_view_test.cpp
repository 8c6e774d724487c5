#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "core/transport/errors.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

namespace orvane::test {
namespace {

QCoro::Task<MessagesPage> viewMissingNimId()
{
    throw StateError(QStringLiteral("缺少云信会话 id"));
    co_return MessagesPage{};
}

// Where a test leaves the picture of what it rendered, for people to look at.
QString viewPicturePath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

TEST_F(ChatPageTest, ThePageOpensAtTheNewestEndOfItsMessages)
{
    QList<QByteArray> items;
    for (int i = 1; i <= 30; ++i)
        items.append(chatItem(i, QStringLiteral("c%1").arg(i), QStringLiteral("第 %1 条消息").arg(i), i));
    server.on(kChatPageRoute, FakeReply::ok(chatPage(items, true)));
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 560);
    page.show();
    waitLoaded(page.state());
    QCoreApplication::processEvents();

    EXPECT_TRUE(page.list()->isVisible());
    EXPECT_EQ(page.list()->model()->rowCount(), 30);
    EXPECT_FALSE(page.findChild<QLabel *>(QStringLiteral("chatNimDegradedBanner"))->isVisible());
    ASSERT_TRUE(spinUntil([&] {
        const QScrollBar *bar = page.list()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    })) << "a fresh page opens at the newest end";
    const QImage picture = page.grab().toImage();
    EXPECT_TRUE(picture.save(viewPicturePath(QStringLiteral("chat_page.png"))));
    EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
}

TEST_F(ChatPageTest, TheServerListShowsUnderTheSyncBanner)
{
    readPage = [](QString, ConversationSummary, MessagePageQuery) { return viewMissingNimId(); };
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "服务器上的消息", 1)}, false)));
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    waitLoaded(page.state());
    QCoreApplication::processEvents();
    const QLabel *banner = page.findChild<QLabel *>(QStringLiteral("chatNimDegradedBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("云信同步暂不可用"));
    EXPECT_EQ(page.list()->model()->rowCount(), 1);
    EXPECT_TRUE(page.grab().toImage().save(viewPicturePath(QStringLiteral("chat_page_degraded.png"))));
}

TEST_F(ChatPageTest, ADeletedTeamPageShowsItsNoticeWithoutRetry)
{
    ConversationSummary row = teamRow();
    row.peer.status = QStringLiteral("deleted");
    ChatPage page(params(row), ovixSnowTheme(), services());
    page.resize(420, 300);
    page.show();
    QCoreApplication::processEvents();
    const QLabel *error = page.findChild<QLabel *>(QStringLiteral("chatLoadError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("群已删除"));
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("chatRetry"))->isVisible());
    EXPECT_TRUE(page.grab().toImage().save(viewPicturePath(QStringLiteral("chat_page_deleted_team.png"))));
}

} // namespace
} // namespace orvane::test
