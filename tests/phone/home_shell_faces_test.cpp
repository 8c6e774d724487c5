// The whole phone home over the product server on loopback: six faces built, the tab bar and
// its badges, the swipe over the pager and what the search face's hits open.
#include "inbox_state_fixture.h"

#include "contacts/friend_consent_store.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/friend_read_store.h"
#include "contacts/friends_badge.h"
#include "friends/contacts_page.h"
#include "im/stores/team_exit_store.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/plus/home_plus_float_menu.h"
#include "phone/search/search_hidden_page.h"
#include "phone/shell/home_shell.h"
#include "phone/shell/shell_bottom_bar.h"
#include "phone/social/social_page.h"
#include "teams/news/team_news_badge.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/skin_controller.h"
#include "shot.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

namespace orvane::test {
namespace {

// Adds to the inbox fixture what the whole home needs: the friends badge, the consent watch and
// the team news badge. The shell gets them as bare pointers, so they must outlive it; a shell
// local to a test is gone before the fixture's members are. openChat and openPerson record what
// would be opened, so tests read two lists instead of looking for pages.
class HomeShellFacesTest : public InboxStateTest
{
protected:
    HomeShellFacesTest()
    {
        // Badge and watch run their timers on the fixture's clock, and their stores come from
        // functions that capture this and use the fixture's storage. Both are members of the
        // derived class, so they are destroyed before the clock and storage of the base.
        FriendsBadgeDeps friendDeps;
        friendDeps.timers = &time;
        friendDeps.createReadStore = [this] { return createFriendReadStore(storage); };
        friends = std::make_unique<FriendsBadge>(std::move(friendDeps));
        FriendConsentWatchDeps watchDeps;
        watchDeps.timers = &time;
        watchDeps.createEndStore = [this] { return createFriendConsentEndStore(storage); };
        watch = std::make_unique<FriendConsentWatch>(std::move(watchDeps));
    }

    // Gives new arguments on each call, while the badges and logs behind the pointers stay shared.
    // Pass true for motion when a test must catch the shell in the middle of a slide.
    HomeShellArgs shellArgs(bool motion = false)
    {
        HomeShellArgs shell;
        // A copy of the base fixture's arguments, so a test can change it for one shell, as the
        // friend request test does with the sounds.
        shell.inbox = args;
        shell.services.monotonic = &time;
        shell.services.timers = &time;
        shell.services.exitLog = &exitLog;
        shell.services.names = &names;
        shell.services.purges = &purges;
        shell.services.alerts = &alerts;
        shell.teamExitStore = createTeamExitStore(storage);
        shell.motionPlays = [motion] { return motion; };
        shell.friendsBadge = friends.get();
        shell.teamNewsBadge = &news;
        shell.consentWatch = watch.get();
        // The me face is a plain label, named so that a test can find it inside the shell.
        shell.buildMe = [](QWidget *parent) {
            auto *me = new QLabel(QStringLiteral("我的页面"), parent);
            me->setObjectName(QStringLiteral("testMePage"));
            return me;
        };
        shell.openChat = [this](ConversationSummary row, std::optional<QString> messageId) {
            openedChats.append({row, messageId});
        };
        shell.openPerson = [this](const FriendOpening &opening) { openedPeople.append(opening); };
        return shell;
    }

    std::unique_ptr<FriendsBadge> friends;
    std::unique_ptr<FriendConsentWatch> watch;
    // Built on the same log that shellArgs hands to the services; it lives in the base class, so
    // it exists before this member.
    TeamNewsBadge news{exitLog};
    QList<std::pair<ConversationSummary, std::optional<QString>>> openedChats;
    QList<FriendOpening> openedPeople;
};

TEST_F(HomeShellFacesTest, AllSixFacesAreBuiltAndTheTabsShowThem)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    // Checked before a tab is clicked: the pages are built with the shell, not at their first
    // visit.
    EXPECT_NE(shell.contacts(), nullptr);
    EXPECT_EQ(shell.social()->objectName(), QStringLiteral("discoverTabPage"));
    EXPECT_EQ(shell.contacts()->objectName(), QStringLiteral("contactsTabPage"));
    EXPECT_NE(shell.findChild<QWidget *>(QStringLiteral("meSwipeHost")), nullptr);
    EXPECT_NE(shell.findChild<QWidget *>(QStringLiteral("testMePage")), nullptr);

    struct Case
    {
        int tab;
        ShellFace face;
        QWidget *page;
    };
    // The shell starts on chats, so tab 0 comes last: clicked first, it would change nothing and
    // prove nothing.
    const Case cases[] = {{1, ShellFace::contacts, shell.contacts()},
                          {2, ShellFace::social, shell.social()},
                          {3, ShellFace::me, shell.me()},
                          {0, ShellFace::chats, shell.inbox()}};
    for (const Case &c : cases) {
        QTest::mouseClick(shell.bar()->tab(c.tab), Qt::LeftButton);
        EXPECT_EQ(shell.face(), c.face);
        EXPECT_TRUE(c.page->isVisible()) << c.tab;
        // The contacts page is told when it is on show: its state is active in the first round and
        // off in the other three.
        EXPECT_EQ(shell.contacts()->state()->active(), c.face == ShellFace::contacts);
    }
}

// The contacts and social bars carry search and the plus menu; their menus have no hidden row.
TEST_F(HomeShellFacesTest, ContactsAndSocialBarsOpenThePlusMenuWithThreeRows)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 1)}));
    // The shell is a page of a stack inside a window, as the menu is looked up from the window.
    // The stack belongs to the window and holds the shell, so neither is deleted by hand.
    QWidget window;
    window.resize(420, 860);
    auto *stack = new PageStack(&window);
    stack->resize(window.size());
    auto *shell = new HomeShell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    stack->setRoot(shell, {QStringLiteral("home")});
    window.show();

    for (const auto &[tab, prefix] : {std::pair{1, QStringLiteral("contacts")}, std::pair{2, QStringLiteral("social")}}) {
        QTest::mouseClick(shell->bar()->tab(tab), Qt::LeftButton);
        auto *plus = shell->findChild<QWidget *>(prefix + QStringLiteral("Action-plus"));
        // Both bars are built from the start, so finding the button isn't enough: isVisible shows
        // that the tab click brought its face up.
        ASSERT_TRUE(plus && plus->isVisible()) << prefix.toStdString();
        QTest::mouseClick(plus, Qt::LeftButton);
        HomePlusFloatLayer *layer = nullptr;
        // The condition stores what it finds, so layer is set once the spin succeeds.
        ASSERT_TRUE(spinUntil([&] {
            return (layer = dynamic_cast<HomePlusFloatLayer *>(
                        window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")))) != nullptr;
        }));
        QStringList keys;
        for (const HomePlusFloatRowButton *row : layer->rows())
            keys.append(row->objectName());
        EXPECT_EQ(keys, (QStringList{QStringLiteral("plusMenu-friend"), QStringLiteral("plusMenu-chat"),
                                     QStringLiteral("plusMenu-team")}))
            << prefix.toStdString();
        QTest::keyClick(layer, Qt::Key_Escape);
        // Both rounds look the menu up by the same name, so the second could pick up the first
        // one's layer if it were still there.
        ASSERT_TRUE(spinUntil([&] { return !window.findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")); }));
    }
    // The loop ends on the social tab, so this button belongs to the face on show.
    auto *search = shell->findChild<QWidget *>(QStringLiteral("socialAction-search"));
    ASSERT_TRUE(search);
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(shell->face(), ShellFace::hiddenSearch);
}

// 150 unread messages in unmuted rows show "99+" on the chats tab.
TEST_F(HomeShellFacesTest, TheChatsTabCountsUnreadFromTheList)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 100), rowJson(2, "ov3", 50, 1)}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    // The rows arrive after the shell is shown, so the sum 100 + 50 = 150 is waited for before the
    // badge is read.
    ASSERT_TRUE(spinUntil([&] { return shell.unmutedUnread() == 150; }));
    auto *badge = shell.bar()->findChild<FriendRequestCountBadge *>(QStringLiteral("tabUnreadBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("99+"));
    // The plain dot stays hidden while the number shows.
    EXPECT_FALSE(shell.bar()->findChild<QWidget *>(QStringLiteral("tabUnreadDot"))->isVisible());
}

// A tab tap while a swipe slides still shows its face; entering and leaving wait.
TEST_F(HomeShellFacesTest, ATabTapDuringASwipeShowsItsFace)
{
    server.on(kListRoute, listOf({}));
    HomeShell shell(shellArgs(true), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    shell.swipeBy(1);
    // Asserted because the calls below are meant to meet a running slide; on an idle shell they
    // would behave differently.
    ASSERT_TRUE(shell.busy());
    // From chats one step forward is contacts. The face changes when the slide starts, not when it
    // ends.
    EXPECT_EQ(shell.face(), ShellFace::contacts);
    // Neither call takes effect while the slide runs.
    shell.enterSearch();
    shell.enterHidden();
    EXPECT_EQ(shell.face(), ShellFace::contacts);
    // The tap cuts the slide short: the checks follow directly, without waiting for the animation
    // to finish.
    QTest::mouseClick(shell.bar()->tab(3), Qt::LeftButton);
    EXPECT_EQ(shell.face(), ShellFace::me);
    EXPECT_FALSE(shell.busy());
    EXPECT_FALSE(shell.findChild<QWidget *>(QStringLiteral("shellSwipeSlide"))->isVisible());
}

// A leftward fling over the pager swipes on; one slower than 300 px/s does nothing.
TEST_F(HomeShellFacesTest, AFlingOverTheFacesSwipes)
{
    server.on(kListRoute, listOf({}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    QWidget *over = shell.social();
    // Social has a neighbour on either side, so a swipe in either direction would show as a change
    // of face.
    shell.tapTab(2);
    // Sends press and release straight to the page, with no moves between. The speed is the
    // distance over the delay before the release: 100 px in 400 ms is 250 px/s, under the limit,
    // and 150 px in 100 ms is 1500. The 2 px downwards keep the drag clearly horizontal.
    const auto drag = [&](int dx, int millis) {
        QTest::mousePress(over, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseRelease(over, Qt::LeftButton, {}, QPoint(300 + dx, 302), millis);
    };
    drag(-100, 400); // 250 px/s
    EXPECT_EQ(shell.face(), ShellFace::social);
    drag(-150, 100); // 1500 px/s leftwards
    EXPECT_EQ(shell.face(), ShellFace::me);
}

// Drags as the window system delivers them: to the window first, then to the widget under the
// mouse, where the list's scroller takes a drag's press and release for its own scrolling.
void dragInWindow(QWidget *window, QPoint from, QPoint by, int steps = 5, int stepMillis = 20)
{
    // A widget has no window handle until its native window exists, so callers show the shell and
    // wait until it is exposed.
    QWindow *handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Multiplying first keeps the end exact, as QPoint rounds when divided: 6 / 5 gives 1 and five
    // such steps 5, while 6 * 5 / 5 gives 6. With the defaults five moves and the release take 20
    // ms each, so 150 px in 120 ms is 1250 px/s, fast enough for a swipe.
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(handle, from + by * step / steps, stepMillis);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by, stepMillis);
}

// A horizontal drag that starts on the list swipes (here back to the hidden chats); a vertical
// one stays with the list.
TEST_F(HomeShellFacesTest, AHorizontalDragOverTheListSwipes)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 1), rowJson(2, "ov3", 0, 1)}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The drag should start over a loaded list, not over one that still fills while the mouse
    // moves.
    ASSERT_TRUE(spinUntil([&] { return shell.inbox()->model().rowCount() == 2; }));
    auto *list = shell.inbox()->findChild<QAbstractScrollArea *>(QStringLiteral("inboxList"));
    ASSERT_NE(list, nullptr);
    // The shell is itself the window, so a point mapped to it can be used as a window position.
    const QPoint middle = list->viewport()->mapTo(&shell, list->viewport()->rect().center());

    dragInWindow(&shell, middle, QPoint(0, 150));
    // The condition is never met, so this just runs events for 50 ms: a swipe that comes late gets
    // time to show before the face is checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(shell.face(), ShellFace::chats) << "a vertical drag scrolls or pulls";

    // Rightwards goes back one face, from chats to the hidden chats. 6 px down against 150 across
    // still counts as horizontal.
    dragInWindow(&shell, middle, QPoint(150, 6));
    ASSERT_TRUE(spinUntil([&] { return shell.face() == ShellFace::hiddenChats; }));
    // The first tab serves both chat faces, and its label tells them apart.
    EXPECT_EQ(shell.bar()->label(0)->text(), QStringLiteral("会话（隐藏）"));
}

// Drag-selecting the search text selects it: the face and the query stay.
TEST_F(HomeShellFacesTest, DragSelectingTheSearchTextKeepsTheFace)
{
    server.on(kListRoute, listOf({}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    shell.enterSearch();
    ASSERT_EQ(shell.face(), ShellFace::hiddenSearch);
    QLineEdit *field = shell.search()->field();
    field->setText(QStringLiteral("周末 爬山 的 照片"));
    // Two pixels inside the left edge, at mid height, so the press lands in the field ahead of
    // most of the text.
    const QPoint start = field->mapTo(&shell, QPoint(2, field->height() / 2));

    // Starting at 2 and moving at most width - 8 ends no further than width - 6, still inside the
    // field. A full 200 px in 120 ms is about 1667 px/s, above the swipe limit, so the field must
    // keep the drag to itself.
    dragInWindow(&shell, start, QPoint(std::min(200, field->width() - 8), 0));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(shell.face(), ShellFace::hiddenSearch);
    EXPECT_EQ(field->text(), QStringLiteral("周末 爬山 的 照片"));
    // Proves that the drag reached the field; an unchanged face alone could also mean that the
    // events went nowhere.
    EXPECT_FALSE(field->selectedText().isEmpty()) << "the drag selected the text";
}

// Built out of sight and shown (and resized) later, as behind the start's splash: each tab
// places its icon and badge inside itself once it has its own size.
TEST_F(HomeShellFacesTest, TabIconsLieInsideTheirTabsWhenTheShellIsShownLater)
{
    server.on(kListRoute, listOf({rowJson(1, "ov2", 3)}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    // A failed assertion leaves this lambda, not the test, and the trace names the round it came
    // from.
    const auto iconsInside = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int tab = 0; tab < 4; ++tab) {
            QWidget *owner = shell.bar()->tab(tab);
            // The pattern fixes just the start of the name, so the icon is found whatever follows
            // the tab's number. Only direct children are taken, because geometry() is relative to
            // the parent and is compared with the tab's own rect.
            const QList<QWidget *> icons = owner->findChildren<QWidget *>(
                QRegularExpression(QStringLiteral("^homeTabIcon-%1").arg(tab)), Qt::FindDirectChildrenOnly);
            ASSERT_EQ(icons.size(), 1) << tab;
            EXPECT_TRUE(owner->rect().contains(icons.first()->geometry())) << tab;
            EXPECT_TRUE(icons.first()->isVisible()) << tab;
        }
        auto *badge = shell.bar()->findChild<QWidget *>(QStringLiteral("tabUnreadBadge"));
        ASSERT_NE(badge, nullptr);
        // Overlap is enough for the badge, which may stick out of its tab, while an icon must lie
        // fully inside.
        EXPECT_TRUE(shell.bar()->tab(0)->rect().intersects(badge->geometry()));
    };
    shell.resize(1280, 800);
    shell.show();
    ASSERT_TRUE(spinUntil([&] { return shell.unmutedUnread() == 3; }));
    iconsInside("first shown, wide");
    shell.hide();
    // Qt holds back a hidden widget's resize event until it is shown, so the narrow size arrives
    // with show(). No spin follows, so the icons must be in their new places when show() returns.
    shell.resize(420, 860);
    shell.show();
    iconsInside("shown again, narrow");
}

// Esc on the hidden faces leaves them instead of leaving the shell.
TEST_F(HomeShellFacesTest, BackOnTheHiddenFacesLeavesThem)
{
    server.on(kListRoute, listOf({}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    // Search is entered from contacts and not from the starting face, so a return to where it was
    // opened can be told from a return to chats.
    shell.tapTab(1);
    shell.enterSearch();
    ASSERT_EQ(shell.face(), ShellFace::hiddenSearch);
    EXPECT_EQ(shell.bar()->barKey(), QStringLiteral("聊天|搜索（含隐藏会话）"));
    // Sent directly, so it has been handled by the next line and its flag can be read. QWidget's
    // own handler ignores a key it has no use for, so an accepted Esc was used here and goes no
    // further up.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&shell, &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_EQ(shell.face(), ShellFace::contacts);
    shell.enterHidden();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&shell, &again);
    // Leaving the hidden chats leads to chats, although they were entered from contacts; search
    // above went back to its origin.
    EXPECT_EQ(shell.face(), ShellFace::chats);
}

// The search face's hits: a non-friend gets the prompt and their profile as a card to share,
// a friend their profile, a team with a failed fetch its conversation with id 0.
TEST_F(HomeShellFacesTest, HitsOpenChatsProfilesAndTheAddFriendPrompt)
{
    server.on(kListRoute, listOf({}));
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})"));
    server.on(QStringLiteral("GET /api/v1/teams/t3"), FakeReply::json(500, "{}"));
    HomeShellArgs given = shellArgs();
    // Puts type and target into the id, so the last check can trace both: type 2 and t3 give
    // ov1|2|t3. The parameters are taken by value and so live as long as the coroutine.
    given.officialNimId = [](QString target, int type) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("ov1|%1|%2").arg(type).arg(target);
    };
    HomeShell shell(std::move(given), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();

    MessageSearchHit stranger;
    // The spaces around the title are there to be trimmed: the nickname checked below has none.
    stranger.conversationTitle = QStringLiteral(" 陌生人 ");
    stranger.peerAccid = QStringLiteral("ov8");
    // runTask returns when the task has ended, so the 403 has been dealt with and both lists can
    // be read at once.
    runTask(shell.openSearchMessage(stranger));
    EXPECT_TRUE(openedChats.isEmpty());
    ASSERT_EQ(openedPeople.size(), 1);
    EXPECT_EQ(openedPeople.first().person.accid, QStringLiteral("ov8"));
    EXPECT_EQ(openedPeople.first().person.nickname, QStringLiteral("陌生人"));
    EXPECT_FALSE(openedPeople.first().initiallyFriend);
    EXPECT_TRUE(openedPeople.first().shareCard);

    // A contact hit needs no wait: the opening is in the list when the call returns.
    shell.openSearchContact(ContactSearchHit{QStringLiteral("ov2"), QStringLiteral("二"), std::nullopt});
    ASSERT_EQ(openedPeople.size(), 2);
    EXPECT_TRUE(openedPeople.last().initiallyFriend);
    EXPECT_FALSE(openedPeople.last().shareCard);

    shell.openSearchGroup(GroupSearchHit{QStringLiteral("t3"), QStringLiteral("三群")});
    // The team is fetched first and the chat opens after that has failed, so the result has to be
    // waited for.
    ASSERT_TRUE(spinUntil([&] { return !openedChats.isEmpty(); }));
    EXPECT_EQ(openedChats.first().first.id, 0);
    EXPECT_EQ(openedChats.first().first.nimConversationId, QStringLiteral("ov1|2|t3"));
}

// The new-request cue rings for a request the badge finds while the shell lives.
TEST_F(HomeShellFacesTest, ANewFriendRequestRingsOnce)
{
    server.on(kListRoute, listOf({}));
    // The first page has nothing pending, the second one request to ov1; announce picks between
    // them while the shell lives.
    QList<QByteArray> pages{R"({"items":[]})",
                            R"({"items":[{"id":4,"from_accid":"ov7","to_accid":"ov1","status":"pending","nickname":"七"}]})"};
    int asked = 0;
    bool announce = false;
    server.on(QStringLiteral("GET /api/v1/friends/requests"), [&](const RecordedRequest &) {
        ++asked;
        return FakeReply::ok(pages.at(announce ? 1 : 0));
    });
    // The using line keeps the base's other overloads of playFriendRequest visible, which the
    // override of the same name would hide.
    struct Ringing final : SoundServicePort
    {
        using SoundServicePort::playFriendRequest;
        bool playMessage(bool, bool, ChatAlertPrefs) override { return false; }
        // Counts the call and returns true, as ++rings is at least 1.
        bool playFriendRequest(bool, ChatAlertPrefs) override { return ++rings > 0; }
        int rings = 0;
    } ringing;
    HomeShellArgs given = shellArgs();
    given.inbox.sounds = &ringing;
    given.foreground = [] { return true; };
    QList<FriendNotice> notices;
    given.showFriendNotice = [&](FriendNotice notice) { notices.append(notice); };
    // Declared after ringing and notices, which it refers to, so it is destroyed before them.
    HomeShell shell(std::move(given), ovixThemeFor(SkinThemeMode::light, false, false));
    // asked rises when the request arrives, not when its reply has been handled, so 30 ms more let
    // the empty first page become the starting point. With announce set sooner, request 4 could
    // count as already known and would not ring.
    ASSERT_TRUE(spinUntil([&] { return asked >= 1; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(ringing.rings, 0) << "what is pending at the start is not new";
    announce = true;
    // Refreshed by hand, so the test needn't wait for a timer to ask again.
    runTask(friends->refresh());
    ASSERT_TRUE(spinUntil([&] { return ringing.rings == 1; }));
    EXPECT_EQ(shell.knownPendingRequests(), 1);
    EXPECT_TRUE(notices.isEmpty()) << "in the foreground only the sound";
}

// Pictures of the six faces at the phone's size, to look at.
TEST_F(HomeShellFacesTest, FacesRenderAtPhoneSize)
{
    server.on(kListRoute, listOf({rowJson(1, "小王", 3), rowJson(2, "小李", 0, 1), rowJson(3, "读书会", 120, 2)}));
    HomeShell shell(shellArgs(), ovixThemeFor(SkinThemeMode::light, false, false));
    shell.resize(420, 860);
    shell.show();
    // 3 + 0 + 120 = 123: the rows are in before the first picture is taken.
    ASSERT_TRUE(spinUntil([&] { return shell.unmutedUnread() == 123; }));
    // Run in this order on one shell, so a step starts from the face the one before it left. The
    // first does nothing, as the shell starts on chats, and search is entered from me.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"shell_chats.png", [] {}},
        {"shell_hidden_chats.png", [&] { shell.enterHidden(); }},
        {"shell_contacts.png", [&] { shell.tapTab(1); }},
        {"shell_social.png", [&] { shell.tapTab(2); }},
        {"shell_me.png", [&] { shell.tapTab(3); }},
        {"shell_search.png", [&] { shell.enterSearch(); }},
    };
    for (const auto &[file, step] : steps) {
        step();
        // Gives layout and painting 30 ms to settle before the picture.
        spinUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_TRUE(shotShowsContent(shell, QString::fromLatin1(file))) << file;
    }
}

} // namespace
} // namespace orvane::test
