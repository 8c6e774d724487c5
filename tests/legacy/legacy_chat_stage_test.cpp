// The legacy window's chat stage: it follows the run's link while one page stays open, builds a
// friend row's chat once, and opens people, teams and the join sheet over the window.
#include "../desktop/scoped_env.h"
#include "chat/rows/chat_row_item.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "core/api/io_core_client.h"
#include "core/api/live_link.h"
#include "fake_server.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "friends/contacts_page.h"
#include "friends/friend_page_kit.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "im/stores/team_exit_store.h"
#include "im/teams/team_exit_log.h"
#include "legacy/win_thread_model.h"
#include "legacy/windows_desktop_shell.h"
#include "legacy/windows_live_home.h"
#include "legacy/windows_live_home_page.h"
#include "manual_time.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "friends/friend_profile_state.h"
#include "people/friend_profile_page.h"
#include "run_task.h"
#include "teams/profile/team_profile_page.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QChildEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Keys are method and path as the fake server matches them. Conversation 7 is fixed into the
// history and send keys, so the row below and the reply to an open have to keep that id.
const QString kStageList = QStringLiteral("GET /api/v1/conversations");
const QString kStageFriends = QStringLiteral("GET /api/v1/friends");
const QString kStageOpen = QStringLiteral("POST /api/v1/conversations");
const QString kStageHistory = QStringLiteral("GET /api/v1/conversations/7/messages");
const QString kStageSend = QStringLiteral("POST /api/v1/conversations/7/messages");

// One list row without the brackets around it, so a test can add more rows after it. Its time,
// 10:00 UTC, is what the older report in the list test is measured against.
const QByteArray kStageOv2 = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                             R"("last":{"body":"在吗","at":"2026-03-07T10:00:00Z"}})";

// The server's answer to opening a chat with a person. The id given here decides which history
// path the chat then asks for, so it needs a matching reply, as 7 and 12 have.
FakeReply stageOpened(qint64 id, const QString &accid)
{
    return FakeReply::ok(QStringLiteral(R"({"id":%1,"conv_type":"p2p","peer":{"accid":"%2"}})").arg(id).arg(accid).toUtf8());
}

// Counts the chat pages ever made: each one goes onto the stage (gets a parent) once it is built.
class ChatPagesMade final : public QObject
{
public:
    // Installed on the application, so it sees child events of objects all over it; it has to
    // exist before the page is built or early chats go uncounted.
    ChatPagesMade() { QCoreApplication::instance()->installEventFilter(this); }
    ~ChatPagesMade() override { QCoreApplication::instance()->removeEventFilter(this); }

    int made = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            auto *page = qobject_cast<ChatPage *>(static_cast<QChildEvent *>(event)->child());
            // Moving a page to another parent raises ChildAdded again; the set keeps that from
            // counting twice.
            if (page && !live_.contains(page)) {
                live_.insert(page);
                ++made;
                // Once a page is gone its address may be used for a new one, which must count. The
                // pointer serves as a key and is not followed.
                connect(page, &QObject::destroyed, this, [this, page] { live_.remove(page); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<QObject *> live_;
};

// The signed-in legacy page of ov1 inside a window's page stack (as the home holds it), over
// the loopback product server, on manual time, following a link the test holds.
class LegacyChatStageTest : public ::testing::Test
{
protected:
    LegacyChatStageTest()
    {
        // Replies shared by the tests; a test replaces one by calling on() again with the same key
        // before the request is made.
        server.on(kStageList, FakeReply::ok(R"({"items":[)" + kStageOv2 + "]}"));
        server.on(kStageFriends, FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"小二"},)"
                                               R"({"accid":"ov9","nickname":"九号"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1","nickname":"我自己"})"));
        server.on(kStageOpen, stageOpened(7, QStringLiteral("ov2")));
        server.on(kStageHistory, FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/conversations/12/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        // Lists and histories are read from the product server, as the read model does without an
        // IM service.
        runTask(sources.setRuntime(OvixDataSource::Core));
        ChatReadProviderOptions options;
        // Clock and timers are the same manual time here and in the page's arguments, so the
        // page's reloads come when a test advances it, not with the passing of real time.
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(core, nullptr, &sources, options);
        // args holds bare pointers into this fixture, and a test may still change it until
        // showPage() hands it to the page.
        args.reads = reads.get();
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.link = &link;
        args.timers = &time;
        args.clock = &time;
        args.isOfficial = [](const QString &) { return false; };
    }

    ~LegacyChatStageTest() override
    {
        // Requests held back by never() are answered first so that what waits on them can finish;
        // then the page goes, then the calls still in flight, all while the objects they point to
        // exist. A test that deletes the window itself must set it to null.
        server.answerHeld(FakeReply::json(503, "{}"));
        delete window;
        pump();
        endCallsInFlight(*core);
    }

    static void pump()
    {
        // processEvents() outside a running event loop does not deliver deferred deletions, so
        // they are sent by hand. Several turns are taken because handling one event can post the
        // next.
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The page in the home's place: the root of the window's stack holds it, pages go over it.
    WindowsLiveHomePage &showPage()
    {
        window = new QWidget;
        window->resize(1024, 680);
        stack = new PageStack(window);
        stack->resize(window->size());
        auto *home = new QWidget;
        auto *column = new QVBoxLayout(home);
        column->setContentsMargins(0, 0, 0, 0);
        page = new WindowsLiveHomePage(args, ovixSnowTheme());
        column->addWidget(page);
        stack->setRoot(home, {QStringLiteral("home")});
        window->show();
        // With the default replies the two rows are ov2, known to both lists, and ov9, known as a
        // friend without a chat. Lists a test puts in their place must also come to two views. The
        // check is not a fatal one because those cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(spinUntil([this] { return page->home().views().size() == 2 && !page->home().busy(); }));
        return *page;
    }

    // The chat on the stage once its first load is over.
    ChatPage *openedChat(const QString &key)
    {
        runTask(page->home().open(key));
        auto *chat = qobject_cast<ChatPage *>(page->chatStage());
        EXPECT_NE(chat, nullptr);
        if (chat)
            EXPECT_TRUE(spinUntil([chat] { return !chat->state().loading() && !chat->state().pulling(); }));
        return chat;
    }

    bool stripShown() const
    {
        // Judged by visibility as well as text, since a label that exists but is hidden does not
        // count; the window must therefore be shown before this can be true.
        auto *strip = page->findChild<QLabel *>(QStringLiteral("win-live-offline"));
        return strip && strip->isVisible() && strip->text() == QStringLiteral("当前离线");
    }

    static QPlainTextEdit *fieldOf(ChatPage *chat)
    {
        return chat->findChild<QPlainTextEdit *>(QStringLiteral("chatComposerField"));
    }

    static bool anyFailed(ChatPage *chat)
    {
        for (const SharedChatMessage &message : chat->state().messages())
            if (message->status == QLatin1String("failed"))
                return true;
        return false;
    }

    // Members are built from top to bottom and torn down in reverse: the core needs the server's
    // address and the time, the link needs the core, and the read provider needs both core and
    // sources. Moving one above what it uses breaks that.
    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    HeldLiveLink link{core, false};
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController sources{false, createDataSourceStore(storage)};
    std::unique_ptr<ChatReadProvider> reads;
    WindowsLiveHomeArgs args;
    // Owned by hand: deleting the window takes the stack and the page with it. page is a QPointer
    // because a test may delete the page alone.
    QWidget *window = nullptr;
    PageStack *stack = nullptr;
    QPointer<WindowsLiveHomePage> page;
};

TEST_F(LegacyChatStageTest, OfflineAfterSignInHoldsTheSendAndTheLinksReturnSendsTheSameText)
{
    ScopedEnv harness{"ORVANE_TEST_HARNESS", "true"}; // texts go through the product server
    server.on(kStageSend, FakeReply::ok(R"({"id":90,"client_msg_id":"c1","sender_accid":"ov1","body":"在吗",)"
                                        R"("sent_at":"2026-03-07T10:01:00Z","status":"sent"})"));
    WindowsLiveHomePage &live = showPage();
    QPointer<ChatPage> chat = openedChat(QStringLiteral("p:ov2"));
    ASSERT_TRUE(chat);
    EXPECT_FALSE(stripShown());

    // The strip is checked with no pumping in between, so the page must react to the link's change
    // at once.
    link.setOffline(true);
    EXPECT_TRUE(stripShown());
    QStringList said;
    QObject::connect(&chat->state(), &ChatPageState::snack, [&said](const QString &text) { said.append(text); });
    QPlainTextEdit *field = fieldOf(chat);
    ASSERT_NE(field, nullptr);
    field->setPlainText(QStringLiteral("在吗"));
    auto *send = chat->findChild<QAbstractButton *>(QStringLiteral("chatComposerSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled()) << "offline the send button rests";
    // The resting button would swallow a click, so the send is called on the state itself; this
    // shows that the state holds the text back too, not just the button.
    runTask(chat->state().sendFromDesktop());
    EXPECT_EQ(said, QStringList{QStringLiteral("当前无网络")});
    EXPECT_EQ(field->toPlainText(), QStringLiteral("在吗")) << "a held send keeps the text";
    EXPECT_FALSE(anyFailed(chat)) << "no \"失败，点此重试\" row";
    EXPECT_EQ(server.count(kStageSend), 0);

    // Counted before the link returns, so the wait below is met by an open made after it; earlier
    // ones do not count.
    const int opens = server.count(kStageOpen);
    link.setOffline(false);
    EXPECT_FALSE(stripShown());
    ASSERT_TRUE(spinUntil([&] { return server.count(kStageOpen) > opens && !live.home().busy(); }));
    ASSERT_EQ(live.chatStage(), chat.data()) << "the same page stays open";
    ASSERT_TRUE(spinUntil([&] { return send->isEnabled(); }));
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    // The count can rise before the answer has been handled; waiting for sending() to end as well
    // lets the field be cleared before it is read.
    ASSERT_TRUE(spinUntil([&] { return server.count(kStageSend) == 1 && !chat->state().sending(); }));
    EXPECT_EQ(server.count(kStageSend), 1);
    // Needs the send to be the newest request, so nothing else may be asked of the server between
    // it and this line.
    EXPECT_TRUE(server.requests().last().body.contains("在吗")) << server.requests().last().body.toStdString();
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_FALSE(anyFailed(chat));
}

TEST_F(LegacyChatStageTest, APageBuiltOfflineOpensTheSelectedFriendRowOnceTheLinkIsBack)
{
    // The link goes down before the page is built, so the page has to read the state it starts
    // with and cannot rely on a change being reported.
    link.setOffline(true);
    server.on(kStageOpen, stageOpened(12, QStringLiteral("ov9")));
    WindowsLiveHomePage &live = showPage();
    EXPECT_TRUE(stripShown());
    // Offline the open still completes and leaves the row selected, so there is something to
    // resolve once the link returns.
    runTask(live.home().open(QStringLiteral("p:ov9")));
    ASSERT_TRUE(live.home().opened().has_value());
    EXPECT_EQ(server.count(kStageOpen), 0) << "offline asks the server nothing";

    link.setOffline(false);
    EXPECT_FALSE(stripShown());
    // The chat on the stage resolves its own conversation too: the home's open is one of these.
    ASSERT_TRUE(spinUntil([&] { return live.home().opened() && live.home().opened()->id == 12 && !live.home().busy(); }));
    EXPECT_GE(server.count(kStageOpen), 1);
    // Each open that was sent has to name ov9, so no other row may be resolved along the way.
    for (const RecordedRequest &request : server.requests())
        if (request.method == "POST" && request.path == QStringLiteral("/api/v1/conversations"))
            EXPECT_EQ(request.body, QByteArray(R"({"peer_accid":"ov9"})"));
    EXPECT_EQ(live.home().selectedKey(), QStringLiteral("p:ov9"));
    auto *chat = qobject_cast<ChatPage *>(live.chatStage());
    ASSERT_NE(chat, nullptr);
    EXPECT_FALSE(chat->state().sendHeld());
}

TEST_F(LegacyChatStageTest, AFriendRowBuildsOneChatOnceOpenedThatKeepsItsTextAcrossReloadsAndRetaps)
{
    ChatPagesMade pages;
    // The open is held without an answer, which stretches the moment between the tap and the
    // server's reply long enough to look at it.
    server.on(kStageOpen, FakeReply::never());
    WindowsLiveHomePage &live = showPage();
    Started<void> opening(live.home().open(QStringLiteral("p:ov9")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kStageOpen) == 1; }));
    pump();
    EXPECT_EQ(pages.made, 0) << "no chat before the server opened the conversation";
    EXPECT_EQ(live.findChildren<ChatPage *>().size(), 0);

    server.answerHeld(stageOpened(12, QStringLiteral("ov9")));
    ASSERT_TRUE(opening.waitDone());
    QPointer<ChatPage> chat = qobject_cast<ChatPage *>(live.chatStage());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->objectName(), QStringLiteral("win-live-chat-p:ov9"));
    EXPECT_EQ(chat->state().params().conversation.id, 12);
    EXPECT_EQ(pages.made, 1);
    ASSERT_TRUE(spinUntil([&] { return !chat->state().loading(); }));
    QPlainTextEdit *field = fieldOf(chat);
    ASSERT_NE(field, nullptr);
    field->setPlainText(QStringLiteral("周末去爬山吗"));

    // From here on opens are answered at once; with never() still in place the taps below would be
    // left waiting.
    server.on(kStageOpen, stageOpened(12, QStringLiteral("ov9")));
    // Each round is one timed reload of the list followed by another tap on the row that is
    // already open.
    for (int round = 0; round < 2; ++round) {
        const int lists = server.count(kStageList);
        time.advance(kWinLiveReloadPeriod);
        ASSERT_TRUE(spinUntil([&] { return server.count(kStageList) > lists && !live.home().busy(); }));
        runTask(live.home().open(QStringLiteral("p:ov9")));
        pump();
    }
    // One open from the first tap and one for each of the two retaps; the timed reloads add none.
    EXPECT_EQ(server.count(kStageOpen), 3);
    ASSERT_TRUE(chat) << "the page stays";
    EXPECT_EQ(live.chatStage(), chat.data());
    EXPECT_EQ(pages.made, 1);
    EXPECT_EQ(fieldOf(chat)->toPlainText(), QStringLiteral("周末去爬山吗"));
    EXPECT_EQ(chat->state().input(), QStringLiteral("周末去爬山吗"));
}

// Each card of the chat's history, tapped on its row.
TEST_F(LegacyChatStageTest, CardsInTheChatOpenPeopleTeamsAndTheJoinSheetOverTheWindowOrSayWhyNot)
{
    // The first argument fills both places of %1, and the second pads the id to two digits for the
    // seconds: id 3 gives k3 and 10:00:03, so the times follow the ids. The card is JSON of its
    // own and is appended after the formatting.
    const auto cardItem = [](int id, const QByteArray &card) {
        return QStringLiteral(R"({"id":%1,"client_msg_id":"k%1","sender_accid":"ov2","kind":"card",)"
                              R"("sent_at":"2026-03-07T10:00:%2Z","status":"sent","card":)")
                   .arg(id)
                   .arg(id, 2, 10, QLatin1Char('0'))
                   .toUtf8() +
               card + '}';
    };
    server.on(kStageHistory,
              FakeReply::ok(R"({"has_more":false,"items":[)" +
                            cardItem(1, R"({"type":"contact","accid":"ov9","name":"九号"})") + ',' +
                            cardItem(2, R"({"type":"team","team_id":"t77","name":"周末羽毛球"})") + ',' +
                            cardItem(3, R"({"type":"team","team_id":"t88","name":"跑步群"})") + ',' +
                            cardItem(4, R"({"type":"team","team_id":"t404","name":"旧群"})") + ',' +
                            cardItem(5, R"({"type":"contact","accid":"  ","name":"某人"})") + "]}"));
    server.on(QStringLiteral("GET /api/v1/users/ov9/card"),
              FakeReply::ok(R"({"accid":"ov9","nickname":"九号","friend":true})"));
    server.on(QStringLiteral("GET /api/v1/friends/ov9/tags"), FakeReply::ok("[]"));
    // Team t77 is already the user's, so its lookup leads on to the profile, which needs the full
    // team reply that follows; t88 is not, and gets the join sheet.
    server.on(QStringLiteral("GET /api/v1/teams/t77/lookup"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":2,"already_member":true})"));
    server.on(QStringLiteral("GET /api/v1/teams/t77"),
              FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","owner_accid":"ov2","member_count":2,)"
                            R"("members":[{"accid":"ov1","role":"member"},{"accid":"ov2","role":"owner"}]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t88/lookup"),
              FakeReply::ok(R"({"team_id":"t88","name":"跑步群","member_count":12,"already_member":false,"join_mode":0})"));
    server.on(QStringLiteral("GET /api/v1/teams/t404/lookup"),
              FakeReply::json(404, R"({"code":404,"message":"team not found"})"));
    showPage();
    QPointer<ChatPage> chat = openedChat(QStringLiteral("p:ov2"));
    ASSERT_TRUE(chat);
    QStringList said;
    QObject::connect(&chat->state(), &ChatPageState::snack, [&said](const QString &text) { said.append(text); });

    // Null while the root alone is there, so the casts below also fail as long as nothing has
    // opened.
    const auto topPage = [this]() -> QWidget * { return stack->depth() > 1 ? stack->top()->page() : nullptr; };
    const auto joinSheet = [this] {
        QWidget *sheet = window->findChild<QWidget *>(QStringLiteral("teamCardJoin"));
        return sheet && sheet->isVisible();
    };
    struct Case
    {
        qint64 messageId;
        const char *opens; // "person", "team", "join", or the snack's text
    };
    // The fifth card's account id is two blanks, which must be treated as no id at all.
    const Case cases[] = {
        {1, "person"}, {2, "team"}, {3, "join"}, {4, "这个群已解散或不存在"}, {5, "找不到这个联系人"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.messageId);
        said.clear();
        SharedChatRow row;
        for (const SharedChatRow &candidate : chat->state().rowItems())
            if (candidate->message && candidate->message->id == c.messageId)
                row = candidate;
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->canOpenCard);
        chat->state().activateRow(row, ChatRowControl::openCard);
        const QString opens = QString::fromUtf8(c.opens);
        if (opens == QLatin1String("person")) {
            ASSERT_TRUE(spinUntil([&] { return dynamic_cast<FriendProfilePage *>(topPage()) != nullptr; }));
            EXPECT_EQ(dynamic_cast<FriendProfilePage *>(topPage())->state().accid(), QStringLiteral("ov9"));
        } else if (opens == QLatin1String("team")) {
            ASSERT_TRUE(spinUntil([&] { return dynamic_cast<TeamProfilePage *>(topPage()) != nullptr; }));
        } else if (opens == QLatin1String("join")) {
            ASSERT_TRUE(spinUntil(joinSheet));
            EXPECT_EQ(stack->top()->name(), QStringLiteral("sheet"));
        } else {
            ASSERT_TRUE(spinUntil([&] { return !said.isEmpty(); }));
            EXPECT_EQ(said, QStringList{opens});
            EXPECT_EQ(stack->depth(), 1);
            EXPECT_FALSE(joinSheet());
        }
        // Back to the bare root before the next card. The pump after it deletes what was popped,
        // so the join sheet from card 3 does not stand in the way while card 4 is judged.
        while (stack->depth() > 1)
            stack->pop();
        pump();
    }
}

// Signing out takes the page while a shared team card is being looked up: the late answer opens
// nothing, and nothing of the page runs on.
TEST_F(LegacyChatStageTest, ASignOutDuringACardLookupOpensNothing)
{
    const QString lookup = QStringLiteral("GET /api/v1/teams/t77/lookup");
    server.on(lookup, FakeReply::never());
    showPage();
    QPointer<ChatPage> chat = openedChat(QStringLiteral("p:ov2"));
    ASSERT_TRUE(chat);
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t77");
    Started<void> opening(chat->state().openCard(card));
    ASSERT_TRUE(spinUntil([&] { return server.count(lookup) == 1; }));

    // The page goes but window and stack stay, so there is still a place where a late answer could
    // open something.
    delete page.data();
    pump();
    EXPECT_FALSE(chat);
    server.answerHeld(FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":2,"already_member":true})"));
    // The task must come to its end although the chat that started it is gone.
    ASSERT_TRUE(opening.waitDone());
    pump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("teamProfilePage")), nullptr);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("teamCardJoin")), nullptr);
    EXPECT_EQ(time.activeTimers(), 0) << "no reload, poll or call of the page is left";
    // Thirty seconds of manual time would bring out a poll or reload still running, and the count
    // of requests must not move.
    const qsizetype asked = server.requests().size();
    time.advance(std::chrono::seconds(30));
    pump();
    EXPECT_EQ(server.requests().size(), asked);
}

// The legacy list keeps the desktop's rules: teams left stay out, hidden rows show only when the
// search finds them, and a report older than a row changes nothing of it.
TEST_F(LegacyChatStageTest, TheListLeavesOutLeftTeamsAndHiddenRowsWhichTheSearchFinds)
{
    server.on(kStageList, FakeReply::ok(R"({"items":[)" + kStageOv2 + R"(,)"
                                        R"({"id":55,"conv_type":"team","peer":{"team_id":"55","title":"甲群"},)"
                                        R"("last":{"body":"甲","at":"2026-03-07T09:00:00Z"}},)"
                                        R"({"id":56,"conv_type":"team","peer":{"team_id":"56","title":"乙群"},)"
                                        R"("last":{"body":"乙","at":"2026-03-07T08:00:00Z"}}]})"));
    server.on(kStageFriends, FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"小二"}],"has_more":false})"));
    // 乙群 is hidden on another device of the account; 甲群 was left.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    runTask(storage->write(hiddenConvStorageKey(QStringLiteral("ov1")), QStringLiteral("team:56")));
    HiddenConversationController hidden(
        createHiddenConversationStore(storage),
        std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
    TeamExitLog ledger{time};
    auto exits = std::make_shared<MemoryTeamExitStore>();
    // Saved in the store while the ledger starts out without it, so team 55 is left out only if
    // the page loads the exits of this account.
    runTask(exits->save(QStringLiteral("ov1"), QStringLiteral("R\t55")));
    args.hidden = &hidden;
    args.teamExits = &ledger;
    args.teamExitStore = exits;
    showPage();
    const auto listed = [this] {
        QStringList keys;
        for (const WinThreadView &view : page->shell().listModel().views())
            keys.append(view.key);
        return keys;
    };
    // Team 56 is hidden and team 55 left, so ov2 alone remains. Both facts may be loaded after the
    // home has settled, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return listed() == QStringList{QStringLiteral("p:ov2")}; })) << listed().join(',').toStdString();
    EXPECT_EQ(activeHiddenConversationController(), &hidden) << "the run's controller is published for the page";
    EXPECT_EQ(hidden.accountId(), QStringLiteral("ov1"));

    page->shell().setSearch(QStringLiteral("乙"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("t:56")}) << "the search finds the hidden team";
    page->shell().setSearch(QStringLiteral("甲"));
    EXPECT_TRUE(listed().isEmpty()) << "a team left is not found either";
    page->shell().setSearch(QString());

    // A report about an older message than the row's leaves the row as it is.
    ConversationActivity stale;
    stale.conversationId = 7;
    stale.lastBody = QStringLiteral("更早的");
    // Milliseconds times 1000 gives microseconds: 09:00 UTC, an hour before the 10:00 of the row
    // of conversation 7.
    stale.lastAt = Instant(QDateTime(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()) * 1000;
    page->home().onActivity(stale);
    EXPECT_EQ(page->home().rows().front().lastBody, QStringLiteral("在吗"));

    // hidden and ledger are locals that end with this test, before the fixture's destructor runs,
    // and the page was given pointers to them. So the window has to go here, and the null keeps
    // the destructor from deleting it twice.
    delete window;
    window = nullptr;
    pump();
    EXPECT_EQ(activeHiddenConversationController(), nullptr) << "the page lets go of it";
}

// The contacts pane's actions: 新的朋友 opens the requests over the window, the magnifier moves to
// the chats with the keyboard in their search box.
TEST_F(LegacyChatStageTest, TheContactsPanesActionsLeadSomewhere)
{
    server.on(QStringLiteral("GET /api/v1/friends/requests"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    showPage();
    page->shell().choosePane(WinNav::contacts);
    auto *contacts = page->findChild<ContactsPage *>(QStringLiteral("win-live-contacts"));
    ASSERT_NE(contacts, nullptr);
    QWidget *requests = contacts->requestsEntry();
    ASSERT_NE(requests, nullptr);
    QTest::mouseClick(requests, Qt::LeftButton, Qt::NoModifier, requests->rect().center());
    ASSERT_TRUE(spinUntil([this] { return stack->top() && stack->top()->name() == QStringLiteral("friendRequests"); }));
    stack->pop();
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));

    auto *search = contacts->findChild<QAbstractButton *>(QStringLiteral("contactsAction-search"));
    ASSERT_NE(search, nullptr);
    search->click();
    EXPECT_EQ(page->shell().state().pane(), WinNav::chats);
    // The keyboard has to reach a line edit as part of the click itself: nothing is pumped in
    // between.
    EXPECT_TRUE(QApplication::focusWidget() && qobject_cast<QLineEdit *>(QApplication::focusWidget()));
}

} // namespace
} // namespace orvane::test
