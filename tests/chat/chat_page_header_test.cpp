/*
 * Checks the header of the chat page in its phone and desktop forms. Pushed on a PageStack, the
 * phone form has a leading area with a back button, which widens for a jump button while the list
 * is scrolled away from its newest end; the desktop form has no such area. Another test changes
 * the known official senders while a page is open and follows the title and the message rows. The
 * scroll bar drives the first and last tests: its maximum is the newest end, and forty messages
 * give it room to move.
 */
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/scroll_to_top_button.h"
#include "ui/nav/page_stack.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "contacts/official_cs_identity.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"

#include <QCoreApplication>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace orvane::test {
namespace {

// A conversation of 40 messages, long enough to scroll away from the newest.
class ChatPageHeaderTest : public ChatPageTest
{
protected:
    ChatPageHeaderTest()
    {
        // The loop number serves as id and as second, so the times rise with the ids and stay
        // inside one minute.
        QList<QByteArray> items;
        for (int i = 1; i <= 40; ++i)
            items.append(chatItem(i, QStringLiteral("c%1").arg(i), QStringLiteral("第 %1 条消息").arg(i), i));
        server.on(kChatPageRoute, FakeReply::ok(chatPage(items, false)));
    }

    ChatPageParams phoneParams() const
    {
        // Turning both desktop flags off gives the page its header slots. With poll off as well,
        // the phone tests need no wait for a pull before they end, unlike the desktop test below.
        ChatPageParams p = params(personRow());
        p.desktop = false;
        p.desktopComposer = false;
        p.poll = false;
        return p;
    }

    // Spins until the list stands at its newest end.
    static bool atNewest(const ChatPage &page)
    {
        return spinUntil([&page] {
            const QScrollBar *bar = page.list()->verticalScrollBar();
            // A list not yet laid out has value and maximum both at 0, which would pass for the
            // newest end; asking for a maximum above 0 rules that out.
            return bar->maximum() > 0 && bar->value() == bar->maximum();
        });
    }
};

TEST_F(ChatPageHeaderTest, ThePushedPageOffersBackAndTheJumpToTheLatestOnlyWhileScrolledUp)
{
    ShotFont font;
    PageStack stack;
    stack.resize(420, 640);
    // A root page underneath gives the chat page something to go back to, and the final depth of 1
    // shows that the back button popped it.
    stack.setRoot(new QWidget, {QStringLiteral("home")});
    stack.show();
    auto *page = new ChatPage(phoneParams(), ovixSnowTheme(), services());
    stack.open(page, {QStringLiteral("chat")});
    waitLoaded(page->state());
    ASSERT_TRUE(atNewest(*page)) << "a fresh page opens at the newest end";
    QCoreApplication::processEvents();

    AppBarScrollToTopLeading *leading = page->headerLeading();
    ASSERT_NE(leading, nullptr);
    ASSERT_NE(leading->backButton(), nullptr);
    EXPECT_TRUE(leading->backButton()->isVisible());
    EXPECT_FALSE(leading->button()->showing());
    EXPECT_EQ(leading->width(), 56) << "no room for the jump at the newest end";

    QScrollBar *bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum() - 200);
    // Lets posted layout and show events run before visibility and width are read.
    QCoreApplication::processEvents();
    auto *jump = page->findChild<QAbstractButton *>(QStringLiteral("scrollToLatest"));
    ASSERT_NE(jump, nullptr);
    EXPECT_TRUE(jump->isVisible());
    EXPECT_EQ(jump->toolTip(), QStringLiteral("回到最新"));
    // Twice the earlier 56: one slot for the back button and one for the jump.
    EXPECT_EQ(leading->width(), 112);
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("scrollToTop")), nullptr);
    QWidget *header = page->findChild<QWidget *>(QStringLiteral("chatHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(shotShowsContent(*header, QStringLiteral("chat_header_jump_to_latest.png")));
    EXPECT_TRUE(shotShowsContent(stack, QStringLiteral("chat_page_jump_to_latest.png")));
    // The title starts clear of the slots.
    EXPECT_GE(page->findChild<QPushButton *>(QStringLiteral("chatTitlePeer"))->x(), 112 + 16);

    QTest::mouseClick(jump, Qt::LeftButton);
    ScrollToTopButton *button = leading->button();
    ASSERT_NE(button->animation(), nullptr);
    // The click starts an animated scroll. Setting the animation's time to its full duration puts
    // the list at the end at once, so the test does not depend on real time.
    button->animation()->setCurrentTime(button->animation()->duration());
    EXPECT_EQ(bar->value(), bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->showing());
    EXPECT_EQ(leading->width(), 56);

    QTest::mouseClick(leading->backButton(), Qt::LeftButton);
    EXPECT_EQ(stack.depth(), 1);
}

TEST_F(ChatPageHeaderTest, AnOfficialPeerLearnedWhileOpenIsTitledAsTheServiceWithoutAPicture)
{
    OfficialCsIdentity &identity = OfficialCsIdentity::instance();
    // The identity is one shared instance, so its senders are emptied here and again at the end;
    // an ov2 left behind would change the title in other tests.
    identity.replaceSenders({});
    ChatPageParams p = phoneParams();
    // The peer needs a picture to begin with, or its absence later would prove nothing.
    p.conversation.peer.avatarUrl = QStringLiteral("https://cdn.example/ov2.png");
    PageStack stack;
    stack.resize(420, 640);
    stack.setRoot(new QWidget, {QStringLiteral("home")});
    stack.show();
    auto *page = new ChatPage(p, ovixSnowTheme(), services());
    stack.open(page, {QStringLiteral("chat")});
    waitLoaded(page->state());
    auto *title = page->findChild<QPushButton *>(QStringLiteral("chatTitlePeer"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("小二"));
    ASSERT_FALSE(page->state().rowItems().isEmpty());
    EXPECT_EQ(page->state().rowItems().last()->avatarUrl, QStringLiteral("https://cdn.example/ov2.png"));

    // Padding and capitals must not matter: " OV2 " has to match the peer's ov2. The title is
    // checked with no turn of the event loop in between, so the page must react within this call.
    identity.rememberSender(QStringLiteral(" OV2 "));
    EXPECT_EQ(title->text(), QStringLiteral("官方客服"));
    // The rows are fetched again after the change; their letter is the first character of the new
    // title.
    const SharedChatRow last = page->state().rowItems().last();
    EXPECT_TRUE(last->avatarUrl.isEmpty());
    EXPECT_EQ(last->avatarLetter, QStringLiteral("官"));
    identity.replaceSenders({});
    EXPECT_EQ(title->text(), QStringLiteral("小二"));
}

TEST_F(ChatPageHeaderTest, TheDesktopStagePageHasNoHeaderSlots)
{
    ChatPage page(params(personRow()), ovixSnowTheme(), services());
    page.resize(420, 560);
    page.show();
    waitLoaded(page.state());
    ASSERT_TRUE(atNewest(page));
    QScrollBar *bar = page.list()->verticalScrollBar();
    // The far end from the newest message is where the phone form would offer its jump, so the
    // missing buttons come from the desktop form and not from the scroll position.
    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.headerLeading(), nullptr);
    EXPECT_EQ(page.findChild<ScrollToTopButton *>(), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("scrollToLatest")), nullptr);
    // These params leave polling on, so a pull may be under way; it ends before the page, a local,
    // is destroyed.
    EXPECT_TRUE(spinUntil([&] { return !page.state().pulling(); }));
}

} // namespace
} // namespace orvane::test
