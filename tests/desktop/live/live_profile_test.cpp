/*
 * Drives the signed-in desktop page against a fake HTTP server and checks what lands on the
 * window's page stack. The fixture registers canned replies, a test adds or replaces routes, and
 * showOnStack() then builds the page and waits for its conversation list. From there a test opens
 * a card, a picker or a pane, spins the event loop until the result shows, and clicks widgets
 * found by object name. Stack depth is the main signal: 1 is the home page by itself, 2 and 3
 * count what was pushed over it. Because replies arrive through the event loop, results are polled
 * rather than read straight after a click.
 */
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_shell_view.h"
#include "friends/friend_profile_state.h"
#include "live_page_fixture.h"
#include "favorites/list/favorites_list_state.h"
#include "favorites/list/favorites_page.h"
#include "people/friend_profile_page.h"
#include "teams/profile/team_profile_page.h"
#include "teams/profile/team_profile_state.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/nav/page_stack.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane::test {
namespace {

// The signed-in page of ov1 on a window's page stack, over one conversation with ov2; ov9 is a
// friend without a conversation yet.
class LiveProfileTest : public LivePageFixture
{
protected:
    // The replies are in place before a page exists, so its first requests already find them. The
    // conversation list holds ov2 but not ov9, which leaves ov9 to the POST route and its new
    // conversation 12. A test that needs other data registers the same route again before calling
    // showOnStack().
    LiveProfileTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"在吗","at":"2026-03-07T12:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"小二"},{"accid":"ov9","nickname":"九号"}],)"
                                R"("has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/users/ov9/card"),
                  FakeReply::ok(R"({"accid":"ov9","nickname":"九号","email":"nine@example.com","friend":true})"));
        server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::ok("[]"));
        server.on(QStringLiteral("POST /api/v1/conversations"),
                  FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九号"}})"));
    }

    ~LiveProfileTest() override
    {
        // Requests still held by the server are answered with an error first, so that whatever
        // waits on them can finish before the window is destroyed.
        server.answerHeld(FakeReply::json(503, "{}"));
        // The stack is a child of the window and goes with it. The pointer is still null when a
        // test never called showOnStack(), and deleting null does nothing.
        delete window;
        // Objects released with deleteLater() would otherwise outlive the test, because
        // processEvents() does not deliver deferred deletes by itself. Several turns are run since
        // one round of handlers can post more events.
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The page from the program's factory as the root of the window's page stack.
    DskLiveHomePage &showOnStack()
    {
        // The returned reference stays usable after page.release(): that call gives up the
        // fixture's ownership without destroying the page, which then becomes the stack's root at
        // depth 1. The stack has no layout to size it, so it takes the window's size by hand.
        window = new QWidget;
        window->resize(1024, 680);
        stack = new PageStack(window);
        stack->resize(window->size());
        DskLiveHomePage &shown = makePage(window->size());
        live = page.release();
        stack->setRoot(live, {QStringLiteral("home")});
        window->show();
        // Tests open rows by key right after this call, so the list has to be filled first. EXPECT
        // is used because gtest's ASSERT macros cannot return from a function that has a return
        // value.
        EXPECT_TRUE(spinUntil([&shown] { return !shown.home().rows().isEmpty(); }));
        return shown;
    }

    // Unwraps the top of the stack: a profile page sits inside a framed host, so the host is cast
    // first and its inner page second. An empty stack, an unframed page or a framed page of
    // another type gives null, which lets a wait loop call this at every moment.
    FriendProfilePage *profile() const
    {
        if (!stack->top())
            return nullptr;
        auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
        return host ? dynamic_cast<FriendProfilePage *>(host->page()) : nullptr;
    }

    // Runs pending events and deferred deletes for eight rounds, enough for short chains where one
    // event posts the next. It waits for no condition, so a server reply still needs spinUntil().
    static void pump()
    {
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The window is the owner here; the destructor deletes it alone, and the stack follows as its
    // child.
    QWidget *window = nullptr;
    PageStack *stack = nullptr;
    DskLiveHomePage *live = nullptr;
};

// Covers a friend who has no row yet: the key p:ov9 is absent from the loaded list, and the
// message entry has to bring that conversation into being and select it in the home page.
TEST_F(LiveProfileTest, AContactCardInTheChatOpensItsPreviewWhoseMessageEntryOpensThePane)
{
    DskLiveHomePage &home = showOnStack();
    runTask(home.home().open(QStringLiteral("p:ov2")));
    // A QPointer turns null if the chat page is destroyed, so a page that went away fails the
    // assertion instead of leaving a dangling pointer.
    QPointer<ChatPage> chat = home.chat().page();
    ASSERT_TRUE(chat);

    ChatCard card;
    card.type = QStringLiteral("contact");
    card.accid = QStringLiteral("ov9");
    card.name = QStringLiteral("九号");
    chat->state().openCard(card);
    // The page is pushed before its card has arrived, so both are awaited. The null check comes
    // first because profile() returns null until the push has happened.
    ASSERT_TRUE(spinUntil([this] { return profile() && profile()->state().loaded(); }));
    // Lets events posted by the load run before the visibility of the blocks is read.
    pump();
    FriendProfilePage *preview = profile();
    EXPECT_EQ(preview->findChild<QLabel *>(QStringLiteral("friendProfile-title"))->text().toStdString(), "名片预览");
    EXPECT_FALSE(preview->findChild<QWidget *>(QStringLiteral("friendProfile-block-relation"))->isVisible())
        << "a friend's card preview shows only who it is and the message entry";
    QWidget *send = preview->findChild<QWidget *>(QStringLiteral("friendProfile-send"));
    ASSERT_TRUE(send && send->isVisible());
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("dsk_profile_card_preview.png")));
    }

    // The click closes the preview, so neither `send` nor `preview` may be used after it.
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    // The page goes and the new conversation shows in the messages pane, not in a second chat page.
    ASSERT_TRUE(spinUntil([this, &home] {
        return stack->depth() == 1 && home.home().selectedKey() == QStringLiteral("p:ov9");
    })) << home.home().selectedKey().value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(home.shell().state().list().pane(), DskPane::messages);
    // Selecting a key and having its row opened are separate states; the key can be set while the
    // row is still on its way, hence a second wait.
    ASSERT_TRUE(spinUntil([&home] { return home.home().openedRow().has_value(); }));
    EXPECT_EQ(home.home().openedRow()->peer.accid.toStdString(), "ov9");
}

// The chat's forward picker opens framed over the window, without the open chat's peer; leaving
// it picks nothing.
TEST_F(LiveProfileTest, TheChatsForwardPickerOpensFramedOverTheWindow)
{
    DskLiveHomePage &home = showOnStack();
    runTask(home.home().open(QStringLiteral("p:ov2")));
    QPointer<ChatPage> chat = home.chat().page();
    ASSERT_TRUE(chat);
    // The pick does not finish until the picker closes, so it is started and left running. Waiting
    // for it here would block the test before it could look at the picker.
    auto picking = Started<std::optional<ChatForwardTarget>>(
        chat->state().hooks().pickForwardTarget(ChatForwardExclusion{QStringLiteral("ov2"), QString()}));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->page()->objectName(), QStringLiteral("forwardPickerPage"));
    // Holds the picker's list widget as a whole, not one row; it is null until the list can be
    // found by its name.
    QWidget *nine = nullptr;
    EXPECT_TRUE(spinUntil([&] {
        nine = host->page()->findChild<QWidget *>(QStringLiteral("forwardPicker-list"));
        return nine && nine->isVisible();
    }));
    pump();
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("dsk_chat_forward_picker.png")));
    }
    // Leaving the page is what completes the task, so the pop has to come before waitDone().
    stack->pop();
    ASSERT_TRUE(picking.waitDone());
    // The task did deliver a value, but the optional inside it is empty: no target was chosen.
    EXPECT_FALSE(picking.value()->has_value());
}

// A shared card of a team the user is not in shows the join sheet over the window.
TEST_F(LiveProfileTest, ATeamCardOfAStrangersTeamShowsTheJoinSheet)
{
    // The reply's already_member decides the path: false leads to the join sheet here, while the
    // tests with true get the team's profile page.
    server.on(QStringLiteral("GET /api/v1/teams/t77/lookup"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":12,"already_member":false,)"
                            R"("join_mode":0})"));
    DskLiveHomePage &home = showOnStack();
    runTask(home.home().open(QStringLiteral("p:ov2")));
    QPointer<ChatPage> chat = home.chat().page();
    ASSERT_TRUE(chat);
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t77");
    card.name = QStringLiteral("周末羽毛球");
    chat->state().openCard(card);
    ASSERT_TRUE(spinUntil([this] {
        // The sheet is searched for from the window because it lies over the chat and is not part
        // of the chat page.
        QWidget *sheet = window->findChild<QWidget *>(QStringLiteral("teamCardJoin"));
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(stack->top()->name().toStdString(), "sheet") << "a sheet over the chat, not a page";
}

// A shared card of the user's own team opens the team's profile over the window; its "发送消息"
// closes the page and selects the team's conversation.
TEST_F(LiveProfileTest, ACardOfTheUsersOwnTeamOpensItsProfileWhoseMessageEntrySelectsTheTeam)
{
    // Replaces the fixture's list with one that also has the team as row 8, so the profile's
    // message entry finds an existing t:t77 to select.
    server.on(QStringLiteral("GET /api/v1/conversations"),
              FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                            R"("last":{"body":"在吗","at":"2026-03-07T12:00:00Z"}},)"
                            R"({"id":8,"conv_type":"team","peer":{"team_id":"t77","name":"周末羽毛球"},)"
                            R"("last":{"body":"收到","at":"2026-03-07T11:00:00Z"}}]})"));
    // Two replies are needed: the lookup tells that ov1 is already a member, and the team itself
    // brings the members and conversation_id 8, the id of the team's row in the list above.
    server.on(QStringLiteral("GET /api/v1/teams/t77/lookup"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":2,"already_member":true})"));
    server.on(QStringLiteral("GET /api/v1/teams/t77"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","owner_accid":"ov2","member_count":2,)"
                            R"("conversation_id":8,"members":[{"accid":"ov1","role":"member","nickname":"我"},)"
                            R"({"accid":"ov2","role":"owner","nickname":"小二"}]})"));
    DskLiveHomePage &home = showOnStack();
    runTask(home.home().open(QStringLiteral("p:ov2")));
    QPointer<ChatPage> chat = home.chat().page();
    ASSERT_TRUE(chat);
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t77");
    chat->state().openCard(card);
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    // Depth 2 only shows that something was pushed, and a sheet also takes a place on the stack,
    // so the inner page's name is checked as well.
    ASSERT_EQ(host->page()->objectName(), QStringLiteral("teamProfilePage"));
    QWidget *enter = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        enter = host->page()->findChild<QWidget *>(QStringLiteral("teamEnterChat"));
        return enter && enter->isVisible();
    }));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("dsk_team_profile.png")));
    }
    QTest::mouseClick(enter, Qt::LeftButton, {}, enter->rect().center());
    ASSERT_TRUE(spinUntil([this, &home] {
        return stack->depth() == 1 && home.home().selectedKey() == QStringLiteral("t:t77");
    })) << home.home().selectedKey().value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(home.shell().state().list().pane(), DskPane::messages);
}

// A manager of the open team reaches its console from the team panel and from the team's
// profile, each pushed over the window.
TEST_F(LiveProfileTest, AManagerReachesTheConsoleFromThePanelAndFromTheProfile)
{
    // ov1 is a manager while ov2 owns the team, so the test covers console access through the
    // manager role and not through ownership.
    server.on(QStringLiteral("GET /api/v1/conversations"),
              FakeReply::ok(R"({"items":[{"id":8,"conv_type":"team","peer":{"team_id":"t77","name":"周末羽毛球"},)"
                            R"("last":{"body":"收到","at":"2026-03-07T11:00:00Z"}}]})"));
    server.on(QStringLiteral("GET /api/v1/conversations/8/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/teams/t77"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","owner_accid":"ov2","member_count":2,)"
                            R"("conversation_id":8,"members":[{"accid":"ov1","role":"manager","nickname":"我"},)"
                            R"({"accid":"ov2","role":"owner","nickname":"小二"}]})"));
    DskLiveHomePage &home = showOnStack();
    runTask(home.home().open(QStringLiteral("t:t77")));
    runTask(home.shell().state().teamPanel().openTeam());
    QWidget *entry = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        entry = window->findChild<QWidget *>(QStringLiteral("dsk-team-console"));
        return entry && entry->isVisible();
    }));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    // Looks at the top of the stack on every call, so the same lambda serves the console at depth
    // 2 and later at depth 3. It returns an empty string while there is no framed page or no title
    // label, which keeps it usable both for polling and in the failure message.
    const auto title = [this] {
        auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
        QLabel *label = host ? host->page()->findChild<QLabel *>(QStringLiteral("teamProfile-title")) : nullptr;
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return title() == QStringLiteral("群管理控制台"); })) << title().toStdString();
    // The title can be right while the team's data is still loading; the picture below needs the
    // finished page.
    ASSERT_TRUE(spinUntil([this] {
        auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
        auto *console = host ? dynamic_cast<TeamProfilePage *>(host->page()) : nullptr;
        return console && !console->state().loading();
    }));
    pump();
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("dsk_team_console.png")));
    }
    // Brings the stack back to depth 1, so the depth checks of the second half count from the home
    // page again.
    stack->pop();
    pump();

    // From the profile a shared card opens: its console entry pushes the console over it.
    server.on(QStringLiteral("GET /api/v1/teams/t77/lookup"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":2,"already_member":true})"));
    QPointer<ChatPage> chat = home.chat().page();
    ASSERT_TRUE(chat);
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t77");
    chat->state().openCard(card);
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    ASSERT_TRUE(spinUntil([&] {
        // Reuses `entry`, which is overwritten before use; it last pointed at the team panel's own
        // console entry.
        entry = window->findChild<QWidget *>(QStringLiteral("teamConsoleEntry"));
        return entry && entry->isVisible();
    }));
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    // Home is 1, the profile 2 and the console 3: the console is pushed over the profile and does
    // not replace it.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 3; }));
    EXPECT_TRUE(spinUntil([&] { return title() == QStringLiteral("群管理控制台"); })) << title().toStdString();
}

// Me → 收藏 shows the favourites list; "新增收藏" pushes the create page over the window, and a
// saved text comes first in the list read again.
TEST_F(LiveProfileTest, TheMePanesFavouritesListAndANewTextFavourite)
{
    // Stands in for the server's stored favourites, newest first, one JSON object per element. The
    // route handlers belong to the fixture's server and can outlive the test body, so they share
    // the list by pointer instead of referring to a local.
    auto stored = std::make_shared<QList<QByteArray>>(
        QList<QByteArray>{R"({"id":5,"fav_type":"text","content":"从聊天收藏的一句话","source":"chat",)"
                          R"("created_at":"2026-03-07T10:00:00Z"})"});
    server.on(QStringLiteral("GET /api/v1/favorites"), [stored](const RecordedRequest &) {
        return FakeReply::ok(R"({"items":[)" + stored->join(',') + "]}");
    });
    // The new item goes to the front with the fixed id 6, so one creation per test is the limit.
    // The content is pasted into the JSON as it is, so the text typed below must need no escaping.
    server.on(QStringLiteral("POST /api/v1/favorites"), [stored](const RecordedRequest &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QByteArray made = R"({"id":6,"fav_type":"text","content":")"
                                + body.value(QStringLiteral("content")).toString().toUtf8()
                                + R"(","created_at":"2026-03-08T10:00:00Z"})";
        stored->prepend(made);
        return FakeReply::ok(made);
    });
    DskLiveHomePage &home = showOnStack();
    home.shell().state().list().selectPane(DskPane::me);
    pump();
    QWidget *row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = window->findChild<QWidget *>(QStringLiteral("dsk-me-favorites"));
        return row && row->isVisible();
    }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    FavoritesPage *list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // A size of 1 marks the end of the first load. This page lives in the pane and not on the
        // stack, so the pointer stays in use while other pages are pushed and popped.
        list = dynamic_cast<FavoritesPage *>(window->findChild<QWidget *>(QStringLiteral("dsk-favorites-page")));
        return list && list->state()->items().size() == 1;
    }));
    QWidget *create = list->findChild<QWidget *>(QStringLiteral("favoritesCreate"));
    ASSERT_TRUE(create && create->isVisible());
    QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    auto *text = window->findChild<QPlainTextEdit *>(QStringLiteral("favCreate-text"));
    ASSERT_TRUE(spinUntil([&] {
        text = window->findChild<QPlainTextEdit *>(QStringLiteral("favCreate-text"));
        return text && text->isVisible();
    }));
    text->setPlainText(QStringLiteral("记得带水"));
    QWidget *save = window->findChild<QWidget *>(QStringLiteral("favCreate-save"));
    ASSERT_TRUE(save);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    // Both halves matter: the create page has closed, and the list has been read again, going from
    // one item to two.
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1 && list->state()->items().size() == 2; }));
    EXPECT_EQ(list->state()->items().first().content.value_or(QString()).toStdString(), "记得带水");

    // Its detail renames it and the list read again shows the new title; a delete removes it.
    server.on(QStringLiteral("GET /api/v1/favorites/6"), [stored](const RecordedRequest &) {
        // This and the next two routes act on the first element, which is item 6 because the POST
        // handler prepended it. They hold only as long as that item stays in front.
        return FakeReply::ok(stored->first());
    });
    // Writes the title into the stored item itself, so later reads of the detail and of the list
    // both carry it.
    server.on(QStringLiteral("PATCH /api/v1/favorites/6"), [stored](const RecordedRequest &request) {
        const QString title = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("title")).toString();
        QJsonObject item = QJsonDocument::fromJson(stored->first()).object();
        item.insert(QStringLiteral("title"), title);
        stored->first() = QJsonDocument(item).toJson(QJsonDocument::Compact);
        return FakeReply::ok(stored->first());
    });
    server.on(QStringLiteral("DELETE /api/v1/favorites/6"), [stored](const RecordedRequest &) {
        stored->removeFirst();
        return FakeReply::ok();
    });
    // Waits for the widget, clicks its centre and lets the follow-up events run. EXPECT does not
    // leave the lambda on failure, so the pointer is checked again before the click.
    const auto tap = [this](const QString &key) {
        QWidget *widget = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            widget = window->findChild<QWidget *>(key);
            return widget && widget->isVisible();
        })) << key.toStdString();
        if (widget)
            QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        pump();
    };
    list->openDetail(list->state()->items().first());
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    tap(QStringLiteral("favoriteDetail-rename"));
    QLineEdit *field = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        field = window->findChild<QLineEdit *>(QStringLiteral("favoriteRename-input"));
        return field && field->isVisible();
    })) << "the rename sheet's field";
    field->setText(QStringLiteral("出门清单"));
    tap(QStringLiteral("favoriteRename-save"));
    // The rename must have reached the server before the page is popped; otherwise the list could
    // be read again with the old title.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("PATCH /api/v1/favorites/6")) == 1; }));
    stack->pop();
    ASSERT_TRUE(spinUntil([&] {
        return stack->depth() == 1 && list->state()->items().first().title.value_or(QString()) == QStringLiteral("出门清单");
    }));

    // The item is fetched from the list anew, since the earlier copy predates the rename.
    list->openDetail(list->state()->items().first());
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    tap(QStringLiteral("favoriteDetail-delete"));
    tap(QStringLiteral("favoriteDelete-confirm"));
    // No pop by the test this time: a confirmed delete closes the detail page on its own, and the
    // list shrinks from two items to one.
    ASSERT_TRUE(spinUntil([&] { return stack->depth() == 1 && list->state()->items().size() == 1; }));
    EXPECT_EQ(list->state()->items().first().id, 5);
}

} // namespace
} // namespace orvane::test
