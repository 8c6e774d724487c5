/*
 * Checks the floating plus menu, first its placement as plain arithmetic, then its behaviour under
 * real mouse and key events in a phone-sized window, with a fake server answering its HTTP calls.
 * The fixture owns the window, the page stack and counters that the menu's callbacks raise. A test
 * opens the menu by a click or by holding the task of showHomePlusMenu, picks a row and reads the
 * stack, the toasts, the counters or the recorded requests. The task stays unfinished while a page
 * it opened is on the stack, so tests pop that page before they expect it done.
 */
#include "core/api/io_core_client.h"
#include "core/api/live_link.h"
#include "phone/inbox/inbox_chat_kit.h"
#include "fake_server.h"
#include "friends/forward_target_picker_page.h"
#include "people/friend_profile_page.h"
#include "friends/friend_profile_state.h"
#include "phone/plus/home_plus_float_menu.h"
#include "phone/plus/home_plus_menu.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/home_top_actions.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Runs eight rounds, as one handler may post the next event. processEvents leaves deleteLater
// objects alone here, so the deferred deletes are sent by hand; without that a closed menu could
// still be found by name. This doesn't wait for the network: for a server reply use spinUntil.
void plusPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(HomePlusFloatGeometry, FitsUnderTheAnchorLiftsALowMenuAndFallsBackWithoutOne)
{
    // A row takes 52 and the arrow above the panel 6: 3 * 52 + 6 = 162 and 4 * 52 + 6 = 214.
    EXPECT_EQ(homePlusFitHeight(3), 162);
    EXPECT_EQ(homePlusFitHeight(4), 214);

    struct Case
    {
        const char *what;
        QSizeF screen;
        double topInset, bottomInset;
        // Empty when the button has no place on the screen yet. The point is then 420 - 28 = 392
        // across and 24 + 56 = 80 down, which gives top 82 and arrowLeft 392 - 130 - 6 = 256.
        std::optional<QPointF> anchor;
        int items;
        // Expected values: top is the arrow's upper edge, with the panel 6 lower, and arrowLeft
        // counts from the panel's left edge, not from the screen's.
        double top, arrowLeft;
        // The anchor reported back: the given one or the fallback, unchanged by the clamping of
        // arrow and menu.
        QPointF point;
    };
    const QSizeF phone(420, 860);
    // The menu hangs 2 below the anchor: y 48 gives top 50. The arrow is 12 wide and centred on
    // the anchor, so x 388 gives 388 - 130 - 6 = 252, kept within 10 to 258: x 419 would give 283
    // and x 100 would give -36. The lowest top is screen height less bottom inset less menu
    // height: 860 - 20 - 162 = 678 for three rows, 626 for four. At height 150 that is 150 - 214 =
    // -64, so the top inset of 30 wins and the panel runs past the bottom edge.
    const QList<Case> cases{
        {"under the button", phone, 0, 0, QPointF(388, 48), 3, 50, 252, QPointF(388, 48)},
        {"not laid out: 28 from the right, 56 below the top inset", phone, 24, 0, std::nullopt, 4, 82, 256,
         QPointF(392, 80)},
        {"the arrow stays off the right corner", phone, 0, 0, QPointF(419, 48), 3, 50, 258, QPointF(419, 48)},
        {"the arrow stays off the left corner", phone, 0, 0, QPointF(100, 48), 3, 50, 10, QPointF(100, 48)},
        {"three rows fit just above the bottom inset", phone, 0, 20, QPointF(388, 676), 3, 678, 252,
         QPointF(388, 676)},
        {"three rows would cross the bottom inset", phone, 0, 20, QPointF(388, 700), 3, 678, 252, QPointF(388, 700)},
        {"four rows need more room", phone, 0, 20, QPointF(388, 700), 4, 626, 252, QPointF(388, 700)},
        {"a screen too short keeps the top inset", QSizeF(420, 150), 30, 0, QPointF(388, 100), 4, 30, 252,
         QPointF(388, 100)},
    };
    for (const Case &c : cases) {
        const HomePlusFloatGeometry g = homePlusFloatGeometry(c.screen, c.topInset, c.bottomInset, c.anchor, c.items);
        EXPECT_EQ(g.anchor, c.point) << c.what;
        EXPECT_EQ(g.top, c.top) << c.what;
        EXPECT_EQ(g.arrowLeft, c.arrowLeft) << c.what;
        // 130 is the panel's left edge on a screen 420 wide: 420 - 280 - 10. The sizes stay fixed
        // even where the menu doesn't fit; the position alone gives way.
        EXPECT_EQ(g.arrow, QRectF(130 + c.arrowLeft, c.top, 12, 6)) << c.what;
        EXPECT_EQ(g.panel, QRectF(130, c.top + 6, 280, c.items * 52)) << c.what;
    }
}

// A phone window with one home page whose title bar holds the top actions, over a loopback
// product server with one friend.
class HomePlusMenuTest : public ::testing::Test
{
protected:
    HomePlusMenuTest()
    {
        // The same size as in the geometry table, so the panel spans x 130 to 410 here too.
        window.resize(420, 860);
        stack = new PageStack(&window);
        stack->resize(window.size());
        page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        bar = new QWidget(page);
        bar->setFixedHeight(56);
        barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(4, 0, 12, 0);
        // The stretch pushes the actions to the right end of the bar, where the arrow can still
        // point at the plus button's centre.
        barRow->addStretch(1);
        column->addWidget(bar);
        column->addStretch(1);
        stack->setRoot(page, {QStringLiteral("home")});
        window.show();
        // One friend and has_more false: the picker gets a single contact and no further page to
        // ask for.
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"阿二"}],"has_more":false})"));
    }

    // Held requests are answered first, so that coroutines waiting on them can end while the pages
    // and the client still live. The stack then goes by hand, before the window that is its
    // parent, and the second pump runs the deletions this posts while the members are still there.
    ~HomePlusMenuTest() override
    {
        server.answerHeld(FakeReply::json(503, "{}"));
        plusPump();
        delete stack;
        plusPump();
    }

    // Builds new arguments on each call. Their callbacks write to the fixture, so they must not
    // outlive it.
    HomePlusMenuArgs args(bool withHidden = false)
    {
        HomePlusMenuArgs made;
        made.client = client;
        made.account = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        // The list's chat screens, as the phone home hands them to its plus menus.
        InboxPageArgs inbox;
        inbox.client = client;
        inbox.account = made.account;
        inbox.link = &link;
        made.screens = inboxChatScreens(inbox, ovixSnowTheme());
        // A QCoro task runs at once up to its first suspension and this one has none, so the count
        // has risen by the time the call returns.
        made.onAfterChat = [this]() -> QCoro::Task<void> {
            ++afterChats;
            co_return;
        };
        if (withHidden)
            made.onOpenHidden = [this] { ++hiddenOpens; };
        return made;
    }

    // The actions belong to bar, so a test may delete them itself or leave them to the window. The
    // pump lets the layout place the buttons, as a menu can't hang from a button without a
    // position.
    HomeTopActions *addActions(const QString &prefix, bool withHidden = false)
    {
        auto *actions = buildHomeTopActions(prefix, [this] { ++searches; }, args(withHidden), bar);
        barRow->addWidget(actions);
        plusPump();
        return actions;
    }

    // Searches from the window, because the menu can outlive the widget that opened it. After a
    // close, pump before relying on null.
    HomePlusFloatLayer *layer() const
    {
        return dynamic_cast<HomePlusFloatLayer *>(window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")));
    }

    // Follows rows(), which runs from top to bottom. With no menu open the list is empty, so a
    // comparison fails instead of crashing.
    QStringList rowKeys() const
    {
        QStringList keys;
        if (HomePlusFloatLayer *shown = layer())
            for (const HomePlusFloatRowButton *row : shown->rows())
                keys.append(row->objectName());
        return keys;
    }

    // A failed assertion leaves this helper, not the test that called it, so callers go on to
    // check what the click led to. The pump lets the menu close and the chosen action start.
    void clickRow(const QString &key)
    {
        QWidget *row = layer() ? layer()->findChild<QWidget *>(key) : nullptr;
        ASSERT_TRUE(row) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        plusPump();
    }

    QString topName() const { return stack->top() ? stack->top()->name() : QString(); }

    QStringList toasts() const
    {
        QStringList texts;
        for (const QWidget *shown : window.findChildren<QWidget *>()) {
            const auto *toast = dynamic_cast<const OvixToast *>(shown);
            // A toast on its way out is skipped, though its widget may still be in the window.
            if (toast && !toast->leaving())
                texts.append(toast->text());
        }
        return texts;
    }

    // Chooses "单聊", picks the one friend and confirms.
    void pickTheFriend()
    {
        clickRow(QStringLiteral("plusMenu-chat"));
        ASSERT_EQ(topName(), QStringLiteral("forwardTargetPicker"));
        auto *picker = dynamic_cast<ForwardTargetPickerPage *>(stack->top()->page());
        ASSERT_TRUE(picker);
        // The friends come from the server, so the contact's row can be clicked once loading has
        // ended; a pump alone may be too short for that.
        ASSERT_TRUE(spinUntil([picker] { return !picker->state()->loading(); }));
        picker->clickRow(QStringLiteral("forwardPick-contact-ov2"));
        // Confirming starts the conversation request but doesn't wait for its reply: callers spin
        // for the outcome.
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        plusPump();
    }

    // The order of these members matters: the client needs the server's address and the link needs
    // the client, and destruction runs in reverse.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    HeldLiveLink link{client};
    // Declared after the client and the link, so the widgets go before them.
    QWidget window;
    PageStack *stack = nullptr;
    QWidget *page = nullptr;
    QWidget *bar = nullptr;
    QHBoxLayout *barRow = nullptr;
    int afterChats = 0;
    int hiddenOpens = 0;
    int searches = 0;
};

// In menu order from the top, as the tests compare whole lists.
const QStringList kThreeRows{QStringLiteral("plusMenu-friend"), QStringLiteral("plusMenu-chat"),
                             QStringLiteral("plusMenu-team")};

// Opens the menu by clicking the button, not by calling showHomePlusMenu, so the wiring in
// buildHomeTopActions is covered as well.
TEST_F(HomePlusMenuTest, ContactsAndSocialHangThreeRowsUnderThePlusButton)
{
    for (const QString &prefix : {QStringLiteral("contacts"), QStringLiteral("social")}) {
        HomeTopActions *actions = addActions(prefix);
        QTest::mouseClick(actions->searchButton(), Qt::LeftButton);
        EXPECT_EQ(searches, 1) << prefix.toStdString();
        searches = 0;
        QWidget *plus = window.findChild<QWidget *>(prefix + QStringLiteral("Action-plus"));
        ASSERT_TRUE(plus);
        QTest::mouseClick(plus, Qt::LeftButton);
        plusPump();
        ASSERT_TRUE(layer()) << prefix.toStdString();
        EXPECT_EQ(rowKeys(), kThreeRows) << prefix.toStdString();
        EXPECT_EQ(layer()->rows().at(2)->label(), QStringLiteral("建群（及邀请联络人参与）"));
        // Halving as a double keeps the middle of an odd width: 25 gives 12.5, where integer
        // division would be half a pixel off.
        const QPointF bottomCentre = plus->mapTo(&window, QPointF(plus->width() / 2.0, plus->height()));
        const HomePlusFloatGeometry &g = layer()->geometryNow();
        EXPECT_EQ(g.anchor, bottomCentre) << prefix.toStdString();
        EXPECT_EQ(g.top, bottomCentre.y() + 2);
        // Holds while the button's centre lies between 146 and 394, that is 130 + 10 + 6 and 130 +
        // 258 + 6; beyond these the arrow is clamped.
        EXPECT_EQ(g.arrow.center().x(), bottomCentre.x());
        EXPECT_EQ(g.panel.right(), 410);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layer()->rows().at(i)->geometry(), QRectF(130, g.panel.top() + i * 52, 280, 52).toRect());
        if (prefix == QLatin1String("social")) {
            ShotFont font;
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-home-plus-menu.png")));
        }

        // A tap beside the panel closes the menu and opens nothing.
        QTest::mouseClick(layer(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 700));
        plusPump();
        EXPECT_FALSE(layer());
        EXPECT_EQ(stack->depth(), 1);
        // Frees the place in the bar: buttons left from this round would sit beside the next ones
        // and shift them.
        delete actions;
    }
}

TEST_F(HomePlusMenuTest, AnAnchorNotLaidOutHangsTheMenuAtTheFallback)
{
    // Without a parent and never shown, this widget has no position in the page's window.
    QWidget unshown;
    Started<void> menu(showHomePlusMenu(&unshown, page, args()));
    plusPump();
    ASSERT_TRUE(layer());
    // With no top inset the fallback is 392 across and 56 down, and the menu starts 2 lower at 58.
    EXPECT_EQ(layer()->geometryNow().anchor, QPointF(420 - 28, 56));
    EXPECT_EQ(layer()->geometryNow().top, 58);
    QTest::keyClick(layer(), Qt::Key_Escape);
    plusPump();
    EXPECT_TRUE(menu.done());
    EXPECT_FALSE(layer());
}

TEST_F(HomePlusMenuTest, TheHiddenRowComesOnlyWithItsActionAndShowsTheHiddenChats)
{
    HomeTopActions *actions = addActions(QStringLiteral("inbox"), true);
    Started<void> menu(showHomePlusMenu(actions->plusButton(), page, args(true)));
    plusPump();
    EXPECT_EQ(rowKeys(), kThreeRows + QStringList{QStringLiteral("plusMenu-hidden")});
    EXPECT_EQ(layer()->geometryNow().panel.height() + 6, 214);
    clickRow(QStringLiteral("plusMenu-hidden"));
    // The hidden row pushes no page, so the task ends with the click instead of waiting for a pop.
    EXPECT_TRUE(menu.done());
    EXPECT_EQ(hiddenOpens, 1);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(HomePlusMenuTest, FriendAndTeamOpenTheirPagesAndOnlyTheTeamReloadsAfter)
{
    struct Case
    {
        QString row, route;
        int afterChats;
    };
    // The number is how often onAfterChat runs once the page closes. The team page gives one call
    // even though it is closed here without creating a team.
    const QList<Case> cases{{QStringLiteral("plusMenu-friend"), QStringLiteral("addFriend"), 0},
                            {QStringLiteral("plusMenu-team"), QStringLiteral("createTeam"), 1}};
    HomeTopActions *actions = addActions(QStringLiteral("contacts"));
    for (const Case &c : cases) {
        afterChats = 0;
        Started<void> menu(showHomePlusMenu(actions->plusButton(), page, args()));
        plusPump();
        clickRow(c.row);
        EXPECT_EQ(topName(), c.route);
        // The task is waiting for the pushed page; the pop below is what lets it end.
        EXPECT_FALSE(menu.done());
        if (c.route == QLatin1String("addFriend")) {
            // The add-friend page leads on to the radar from here.
            QWidget *radar = stack->top()->page()->findChild<QWidget *>(QStringLiteral("addRadar"));
            ASSERT_TRUE(radar);
            EXPECT_FALSE(radar->isHidden());
        }
        stack->pop();
        ASSERT_TRUE(menu.waitDone()) << c.route.toStdString();
        EXPECT_EQ(afterChats, c.afterChats) << c.route.toStdString();
        EXPECT_EQ(stack->depth(), 1);
    }
}

TEST_F(HomePlusMenuTest, APeerChatOpensTheServersConversationAndReloadsAfter)
{
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::ok(R"({"id":41,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"阿二"},"unread":0})"));
    HomeTopActions *actions = addActions(QStringLiteral("contacts"));
    Started<void> menu(showHomePlusMenu(actions->plusButton(), page, args()));
    plusPump();
    pickTheFriend();
    ASSERT_TRUE(spinUntil([this] { return topName() == QLatin1String("chat"); }));
    EXPECT_EQ(stack->top()->page()->objectName(), QStringLiteral("phoneChatPage"));
    // Read as soon as the chat is up, while the conversation call is still the last request.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("peer_accid").toString(),
              QStringLiteral("ov2"));
    // The callback waits until the chat is left: 0 while it is open, 1 after the pop.
    EXPECT_EQ(afterChats, 0);
    stack->pop();
    ASSERT_TRUE(menu.waitDone());
    EXPECT_EQ(afterChats, 1);
}

TEST_F(HomePlusMenuTest, APeerChatRefusalNeedingFriendshipOpensTheProfileOthersOnlySaySo)
{
    struct Case
    {
        FakeReply reply;
        // The exact toast text. NOT_FRIEND shows the server's message bare; the other two wrap it
        // in CoreException with the status, and the value after token= is masked.
        QString snack;
        bool profile;
    };
    const QList<Case> cases{
        {FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})"),
         QStringLiteral("请先添加对方为好友"), true},
        {FakeReply::json(403, R"({"code":"BLOCKED","msg":"对方拒绝了"})"),
         QStringLiteral("CoreException(403, 对方拒绝了)"), false},
        {FakeReply::json(500, R"({"code":"BUSY","msg":"token=abc123 服务器忙"})"),
         QStringLiteral("CoreException(500, token=[已遮蔽] 服务器忙)"), false},
    };
    HomeTopActions *actions = addActions(QStringLiteral("contacts"));
    for (const Case &c : cases) {
        server.on(QStringLiteral("POST /api/v1/conversations"), c.reply);
        afterChats = 0;
        Started<void> menu(showHomePlusMenu(actions->plusButton(), page, args()));
        plusPump();
        pickTheFriend();
        // Stops at the end of the task too, so a refusal with some other text is reported by the
        // comparison below and not by a timeout.
        ASSERT_TRUE(spinUntil([&] { return toasts().contains(c.snack) || menu.done(); })) << c.snack.toStdString();
        EXPECT_EQ(toasts(), QStringList{c.snack}) << toasts().join(QLatin1Char('|')).toStdString();
        if (c.profile) {
            ASSERT_EQ(topName(), QStringLiteral("friendProfile"));
            auto *profile = dynamic_cast<FriendProfilePage *>(stack->top()->page());
            ASSERT_TRUE(profile);
            // The profile opens for the picked friend, but as a non-friend's card that can be
            // shared.
            EXPECT_EQ(profile->state().accid(), QStringLiteral("ov2"));
            EXPECT_TRUE(profile->state().shareCard());
            EXPECT_FALSE(profile->state().isFriend());
            EXPECT_FALSE(menu.done()) << "it waits for the profile";
            stack->pop();
        }
        ASSERT_TRUE(menu.waitDone());
        EXPECT_EQ(stack->depth(), 1);
        EXPECT_EQ(afterChats, 0);
        // Toasts can outlast the round, and the next one compares the full list, so leftovers
        // would fail it.
        for (QWidget *shown : window.findChildren<QWidget *>())
            if (auto *toast = dynamic_cast<OvixToast *>(shown))
                toast->removeNow();
        plusPump();
    }
}

TEST_F(HomePlusMenuTest, AHostThatGoesAwayEndsTheMenuWithoutAnAction)
{
    // Should a request go out after all, it gets an answer and is counted.
    server.on(QStringLiteral("POST /api/v1/conversations"), FakeReply::json(500, "{}"));
    {
        // Gone while the menu is open: the chosen row does nothing.
        HomeTopActions *actions = addActions(QStringLiteral("social"));
        // The host is the actions widget here, not the page as in the other tests, so it can be
        // deleted while the stack and the menu stay.
        Started<void> menu(showHomePlusMenu(actions->plusButton(), actions, args()));
        plusPump();
        ASSERT_TRUE(layer());
        delete actions;
        // The layer is still in the window, so the click does land on a row; the task then ends
        // without pushing the picker.
        clickRow(QStringLiteral("plusMenu-chat"));
        EXPECT_TRUE(menu.done());
        EXPECT_EQ(stack->depth(), 1);
    }
    {
        // Gone while the picker is open: the pick asks the server nothing.
        HomeTopActions *actions = addActions(QStringLiteral("social"));
        Started<void> menu(showHomePlusMenu(actions->plusButton(), actions, args()));
        plusPump();
        clickRow(QStringLiteral("plusMenu-chat"));
        ASSERT_EQ(topName(), QStringLiteral("forwardTargetPicker"));
        // The picker is on the stack and not inside the host, so it can still load and be
        // confirmed.
        delete actions;
        auto *picker = dynamic_cast<ForwardTargetPickerPage *>(stack->top()->page());
        ASSERT_TRUE(spinUntil([picker] { return !picker->state()->loading(); }));
        picker->clickRow(QStringLiteral("forwardPick-contact-ov2"));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(menu.waitDone());
        EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 0);
        EXPECT_TRUE(toasts().isEmpty());
    }
}

} // namespace
} // namespace orvane::test
