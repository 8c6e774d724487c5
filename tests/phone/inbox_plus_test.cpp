/*
 * Clicks through the inbox title bar in a real window: search first, then the plus menu and its
 * hidden-chats row. The page sits as the root of a page stack, and the callbacks placed in the
 * fixture's args count what the page asks its owner to open. The menu is looked up by object name,
 * once to read its rows and position and again to see that it has gone.
 */
#include "inbox_state_fixture.h"

#include "phone/inbox/inbox_page.h"
#include "phone/plus/home_plus_float_menu.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/skin_controller.h"
#include "ui/theme/ovix_theme.h"

#include "shot.h"
#include "shot_font.h"

#include <QTest>

namespace orvane::test {
namespace {

// The conversation list's title bar carries the search and plus buttons; its plus menu has the
// hidden chats as a fourth row and a chat's end reloads the list.
TEST_F(InboxStateTest, TitleBarSearchesAndItsPlusMenuAddsTheHiddenChats)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 0)}));
    int searches = 0;
    int hiddenOpens = 0;
    args.onOpenSearch = [&searches] { ++searches; };
    args.onOpenHidden = [&hiddenOpens] { ++hiddenOpens; };
    // The args go into the state here, so both callbacks are set first. It is left unstarted
    // because the page starts it when shown.
    makeState(false);
    QWidget window;
    window.resize(420, 860);
    auto *stack = new PageStack(&window);
    stack->resize(window.size());
    // The page takes the state over and leaves the fixture's pointer null, so the checks below go
    // through the page and the window.
    stack->setRoot(new InboxPage(std::move(state), ovixThemeFor(SkinThemeMode::light, false, false)),
                   {QStringLiteral("inbox")});
    window.show();
    auto *page = dynamic_cast<InboxPage *>(stack->top()->page());
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->bodyKey() == QLatin1String("inboxPullRefresh"); }));

    auto *search = window.findChild<QWidget *>(QStringLiteral("inboxAction-search"));
    auto *plus = window.findChild<QWidget *>(QStringLiteral("inboxAction-plus"));
    ASSERT_TRUE(search && plus);
    EXPECT_EQ(plus->accessibleName(), QStringLiteral("更多"));
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(searches, 1);

    QTest::mouseClick(plus, Qt::LeftButton);
    auto *layer = dynamic_cast<HomePlusFloatLayer *>(window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")));
    ASSERT_TRUE(layer);
    QStringList keys;
    for (const HomePlusFloatRowButton *row : layer->rows())
        keys.append(row->objectName());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("plusMenu-friend"), QStringLiteral("plusMenu-chat"),
                                 QStringLiteral("plusMenu-team"), QStringLiteral("plusMenu-hidden")}));
    EXPECT_EQ(layer->rows().last()->label(), QStringLiteral("会话（隐藏）"));
    // The button's bottom edge in window coordinates: if it lies at y 52, the menu's top must be
    // at 54.
    const QPointF under = plus->mapTo(&window, QPointF(plus->width() / 2.0, plus->height()));
    EXPECT_EQ(layer->geometryNow().top, under.y() + 2);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-inbox-plus-menu.png")));
    }

    QTest::mouseClick(layer->rows().last(), Qt::LeftButton);
    // The menu may take a moment to go, so this waits up to half a second; the result is checked
    // below.
    spinUntil([&] { return !window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")); },
              std::chrono::milliseconds(500));
    EXPECT_EQ(hiddenOpens, 1);
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")));
    // Hidden chats open through the callback, not as a page pushed on this stack.
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test
