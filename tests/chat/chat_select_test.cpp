#include "ui/nav/page_stack.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat/select/chat_select_actions.h"
#include "chat/select/chat_select_bar.h"
#include "chat_page_fixture.h"
#include "core/base/json.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_collections.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "run_task.h"
#include "shot_font.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::test {
namespace {

// The IM session of the page: the stand-in SDK, already signed in as ov1.
class SelectNimSession final : public NimSession
{
public:
    // Keeps a reference to the SDK and builds the id source from it, so the SDK must outlive this
    // session.
    explicit SelectNimSession(NimSdk &sdk) : sdk_(sdk), ids_(sdk) {}

    // Has nothing to do, because the fixture signs the SDK in before a page is given this session.
    QCoro::Task<void> ensureLoggedIn(QString, QString, std::shared_ptr<CoreClient>, std::optional<int>, bool) override
    {
        co_return;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> logoutAndForgetToken(QString) override { co_return; }
    std::optional<QString> signedInAccount() const override { return QStringLiteral("ov1"); }
    bool offlineMode() const override { return false; }
    bool initialised() const override { return true; }
    NimSdk &sdk() override { return sdk_; }
    SdkNimConversationIdSource &conversationIds() override { return ids_; }

private:
    NimSdk &sdk_;
    SdkNimConversationIdSource ids_;
};

// One message of the product server. Times are seconds after the fixture clock's start
// (negative: before it), so that own messages are still recallable.
QByteArray selectItem(qint64 id, const QString &clientId, const QString &sender, const QString &body, int second,
                      const QString &kind = QStringLiteral("text"), const QString &status = QStringLiteral("sent"),
                      bool recalled = false)
{
    // An offset of -50, for example, gives 1699999950000 ms. Offsets are whole seconds, so the ISO
    // text, which carries no milliseconds, loses nothing.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(second) * 1000, Qt::UTC);
    // The id is filled in first as %1; the other seven values then go in with a single call, which
    // replaces %2 to %8 in one pass, so a percent sign and digit inside a body is not taken for a
    // placeholder. The values are not escaped for JSON, so they must hold no quotes or
    // backslashes.
    return QStringLiteral(R"({"id":%1,"client_msg_id":"%2","sender_accid":"%3","body":"%4","kind":"%5",)"
                          R"("sent_at":"%6","status":"%7","recalled":%8})")
        .arg(id)
        .arg(clientId, sender, body, kind, at.toString(Qt::ISODate), status,
             recalled ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

QCoro::Task<void> selectFailingAction()
{
    throw std::runtime_error("batch broke");
    // Not reached, but it makes this function a coroutine. The exception is then kept in the task
    // and thrown at the co_await; without this line it would be thrown by the call itself, before
    // there was a task to await.
    co_return;
}

QString selectShotPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

class ChatSelectTest : public ChatPageTest
{
protected:
    // Brings the IM side up in the order it needs: accounts, SDK initialisation, sign-in, then the
    // first conversation sync. The checks are EXPECT because the fatal ASSERT forms cannot be used
    // in a constructor.
    ChatSelectTest()
    {
        for (const char *account : {"ov1", "ov2", "ov3"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QLatin1String(account));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-select");
        options.sdkRootDir = root.path();
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        // Watched from before the login, so that a sync which finishes while the login is still
        // being awaited is not missed.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
        EXPECT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
        server.on(QStringLiteral("POST /api/v1/read-marks"), FakeReply::ok());
    }

    static QString p2p() { return joinNimConversationId(QStringLiteral("ov1"), NimConversationType::P2p, "ov2"); }

    // A text ov1 sends to ov2 through the IM service.
    void sendOwn(const QString &clientId, const QString &text)
    {
        // The client id is what ties this message to the product server's item: pass the id that
        // selectItem gets for the same message.
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.messageClientId = clientId;
        message.text = text;
        EXPECT_TRUE(runTask(sdk.messageService().sendMessage(message, p2p())).ok());
    }

    // The desktop page of the chat with ov2 over the stand-in IM session, shown and loaded.
    std::unique_ptr<ChatPage> openPage(const QList<QByteArray> &items, bool withNim = true)
    {
        // Registered before the page is made, because loading the page asks for this route.
        server.on(kChatPageRoute, FakeReply::ok(chatPage(items, false)));
        ChatPageParams p = params(personRow());
        p.poll = false;
        p.conversation.nimConversationId = p2p();
        if (withNim)
            p.nim = nim;
        auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), services());
        // Size and visibility matter here: the tests click at real positions in the list and check
        // which widgets are visible.
        page->resize(480, 640);
        page->show();
        waitLoaded(page->state());
        // Loading fills the state; running the pending events afterwards lets the widgets catch up
        // before a test measures or clicks them.
        QCoreApplication::processEvents();
        return page;
    }

    // Finds a loaded message by client id. The result refers into the page's own list, so use it
    // at once and look it up again after the list has changed.
    static const SharedChatMessage &messageOf(const ChatPage &page, const QString &clientId)
    {
        for (const SharedChatMessage &message : page.state().messages())
            if (message->clientMsgId == clientId)
                return message;
        // Gives the reference something to refer to when there is no match. A caller may test the
        // empty pointer, as the recall test does, but must not dereference it.
        static const SharedChatMessage none;
        return none;
    }

    static SharedChatRow rowOf(const ChatPage &page, const QString &clientId)
    {
        // Rows need not carry a message, so the pointer is tested before the id is compared.
        for (const SharedChatRow &row : page.rows()->rows())
            if (row->message && row->message->clientMsgId == clientId)
                return row;
        return nullptr;
    }

    static ChatSelectBar *bar(const ChatPage &page) { return page.findChild<ChatSelectBar *>("chatSelectBar"); }
    static ChatSelectActions *actions(const ChatPage &page)
    {
        return page.findChild<ChatSelectActions *>("chatSelectActions");
    }

    // Clicks a batch action and waits for the batch to end.
    void runAction(ChatPage &page, ChatBatchKind kind)
    {
        // A failed ASSERT in this helper returns from the helper and not from the calling test,
        // which then goes on to its own checks.
        ChatBatchButton *button = actions(page)->button(kind);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Relies on the click itself setting batchBusy: if the batch began later, this wait would
        // end before there was anything to wait for.
        ASSERT_TRUE(spinUntil([&] { return !page.state().batchBusy(); }));
        QCoreApplication::processEvents();
    }

    // Picks the rows by tapping them in the list.
    void tapRows(ChatPage &page, const QStringList &clientIds)
    {
        for (const QString &id : clientIds) {
            const auto rect = page.rowDelegate()->rectOfKey(*page.list(), QStringLiteral("chatSelect-") + id);
            ASSERT_TRUE(rect.has_value()) << id.toStdString();
            page.list()->scrollTo(page.rows()->index(int(page.rows()->rows().indexOf(rowOf(page, id)))));
            QCoreApplication::processEvents();
            // Asked for after the scroll, because scrolling moves the row and the click needs its
            // present place in the viewport.
            const auto box = page.rowDelegate()->rectOfKey(*page.list(), QStringLiteral("chatSelectBox-") + id);
            ASSERT_TRUE(box.has_value());
            // The click goes to the viewport, the widget in which a Qt item view receives mouse
            // input for its items.
            QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, box->center());
        }
    }

    // The order of these members matters: the SDK is built on the service and the session on the
    // SDK, and they are destroyed in the reverse order.
    QTemporaryDir root;
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-select"), time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    std::shared_ptr<SelectNimSession> nim = std::make_shared<SelectNimSession>(sdk);
};

TEST_F(ChatSelectTest, RecalledMessagesAndTipsGetNoBoxAndTapsToggleThePick)
{
    auto page = openPage({selectItem(1, "a1", "ov2", "早上好", -50),
                          selectItem(2, "r2", "ov2", "", -40, "text", "recalled", true),
                          selectItem(3, "t3", "ov2", "小二 加入了群聊", -30, "tip"),
                          selectItem(4, "a4", "ov1", "收到", -20)},
                         false);
    ChatPageState &state = page->state();
    EXPECT_FALSE(bar(*page)->isVisible());
    state.hooks().enterSelect(*messageOf(*page, "a1"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(state.selecting());
    EXPECT_TRUE(bar(*page)->isVisible());
    EXPECT_TRUE(actions(*page)->isVisible());
    EXPECT_FALSE(page->composerArea()->isVisible()) << "the action bar takes the composer's place";

    // selectBox has three states: no value means the row has no box, false is an empty box and
    // true a ticked one. A recalled message and a tip must have no value, and their layouts must
    // offer nothing to hit.
    for (const char *id : {"r2", "t3"}) {
        const SharedChatRow row = rowOf(*page, QString::fromLatin1(id));
        ASSERT_TRUE(row) << id;
        EXPECT_FALSE(row->selectBox) << id;
        const auto layout = page->rowDelegate()->layoutOf(row, page->list()->viewport()->width());
        ASSERT_TRUE(layout);
        EXPECT_FALSE(layout->hitOfKey(QStringLiteral("chatSelectBox-") + id)) << id;
    }
    // Entering select mode has already picked the message it was entered from.
    EXPECT_EQ(rowOf(*page, "a1")->selectBox, std::optional<bool>(true));
    EXPECT_EQ(rowOf(*page, "a4")->selectBox, std::optional<bool>(false));
    EXPECT_FALSE(rowOf(*page, "a4")->canOpenMenu);

    // a4 is picked by its tap, while a1, picked on entry, is dropped by its own, which leaves a4
    // alone.
    tapRows(*page, {"a4", "a1"});
    EXPECT_EQ(state.selectedKeys(), QSet<QString>({"a4"}));
    EXPECT_EQ(bar(*page)->countLabel()->text(), QStringLiteral("已选 1 条"));
    // A tap on the bubble of a picked row toggles too: the row's own gestures are off.
    const auto bubble = page->rowDelegate()->rectOfKey(*page->list(), QStringLiteral("chatBubble-a4"));
    ASSERT_TRUE(bubble);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, bubble->center());
    // Emptying the pick does not leave select mode; that takes the cancel button below.
    EXPECT_TRUE(state.selectedKeys().isEmpty());
    EXPECT_FALSE(actions(*page)->button(ChatBatchKind::copy)->isEnabled()) << "nothing picked, nothing to run";

    QTest::mouseClick(bar(*page)->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(state.selecting());
    EXPECT_FALSE(bar(*page)->isVisible());
    EXPECT_TRUE(page->composerArea()->isVisible());
    EXPECT_FALSE(rowOf(*page, "a4")->selectBox);
}

TEST_F(ChatSelectTest, SelectAllSkipsWhatCannotBePickedAndTurnsIntoSelectNone)
{
    auto page = openPage({selectItem(1, "a1", "ov2", "一", -50),
                          selectItem(2, "r2", "ov2", "", -40, "text", "recalled", true),
                          selectItem(3, "f3", "ov1", "三", -30, "text", "failed"),
                          selectItem(4, "t4", "ov2", "提示", -20, "tip")},
                         false);
    ChatPageState &state = page->state();
    // One of the two selectable messages is picked now, so the button still offers to select the
    // rest. The failed message f3 can be picked; the recalled one and the tip cannot.
    state.enterSelect(*messageOf(*page, "a1"));
    QCoreApplication::processEvents();
    QPushButton *all = bar(*page)->allButton();
    EXPECT_EQ(all->text(), QStringLiteral("全选"));
    EXPECT_TRUE(all->isEnabled());

    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(state.selectedKeys(), QSet<QString>({"a1", "f3"}));
    EXPECT_EQ(bar(*page)->countLabel()->text(), QStringLiteral("已选 2 条"));
    EXPECT_EQ(all->text(), QStringLiteral("全不选"));

    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(state.selectedKeys().isEmpty());
    EXPECT_EQ(bar(*page)->countLabel()->text(), QStringLiteral("已选 0 条"));
    EXPECT_EQ(all->text(), QStringLiteral("全选"));

    // A picked message that leaves the list stops counting.
    state.selectAll(true);
    QCoreApplication::processEvents();
    // f3 leaves the list while it is picked. The count falls from 2 to 1 and the number of
    // selectable messages falls with it, so the pick still covers everything and the button keeps
    // offering to clear it.
    EXPECT_FALSE(runTask(state.deleteOne(*messageOf(*page, "f3"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar(*page)->countLabel()->text(), QStringLiteral("已选 1 条"));
    EXPECT_EQ(all->text(), QStringLiteral("全不选")) << "one selectable message, picked";
}

TEST_F(ChatSelectTest, SelectAllIsOffWithoutAnythingToPick)
{
    auto page = openPage({selectItem(1, "r1", "ov2", "", -40, "text", "recalled", true),
                          selectItem(2, "t2", "ov2", "提示", -20, "tip")},
                         false);
    // Select mode starts even from a message that cannot be picked. With nothing selectable the
    // button is off and keeps the 全选 text, because an empty pick does not count as everything
    // selected.
    page->state().enterSelect(*messageOf(*page, "r1"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar(*page)->allButton()->isEnabled());
    EXPECT_EQ(bar(*page)->allButton()->text(), QStringLiteral("全选"));
}

TEST_F(ChatSelectTest, EveryBatchEndsSelectingAlsoWhenItFails)
{
    auto page = openPage({selectItem(1, "i1", "ov2", "[图片]", -50, "image"), selectItem(2, "a2", "ov2", "第一行", -40),
                          selectItem(3, "a3", "ov1", "第二行", -30)},
                         false);
    ChatPageState &state = page->state();
    QSignalSpy snacks(&state, &ChatPageState::snack);

    // Copy: the texts of the pick, in time order, whatever the order of picking.
    state.enterSelect(*messageOf(*page, "a3"));
    QCoreApplication::processEvents();
    // Picked in the order a3, i1, a2. The copy must still put a2 (at -40) before a3 (at -30), and
    // the image i1 adds no line.
    tapRows(*page, {"i1", "a2"});
    runAction(*page, ChatBatchKind::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("第一行\n第二行"));
    // Taking the entry off the spy keeps this text from being mistaken for the answer of a later
    // batch.
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("已复制"));
    EXPECT_FALSE(state.selecting());
    EXPECT_TRUE(page->composerArea()->isVisible());

    // A refusal ends it as well.
    state.enterSelect(*messageOf(*page, "i1"));
    QCoreApplication::processEvents();
    runAction(*page, ChatBatchKind::copy);
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("选中的消息里没有文字"));
    EXPECT_FALSE(state.selecting());

    // So does an action that fails; its failure is passed on.
    state.enterSelect(*messageOf(*page, "a2"));
    bool thrown = false;
    // State and result are passed as parameters because a coroutine copies its parameters into its
    // own frame, whereas captures would stay in the lambda object.
    runTask([](ChatPageState *s, bool *out) -> QCoro::Task<void> {
        try {
            auto running = s->runBatch([] { return selectFailingAction(); });
            co_await running;
        } catch (const std::runtime_error &) {
            *out = true;
        }
    }(&state, &thrown));
    // The exception has reached the awaiting caller, and by then the mode, the busy flag and the
    // pick must all be cleared.
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(state.selecting());
    EXPECT_FALSE(state.batchBusy());
    EXPECT_TRUE(state.selectedKeys().isEmpty());
}

TEST_F(ChatSelectTest, ABatchDeleteCountsWhatWasNotDeleted)
{
    // Puts a2 into the IM service as well, unlike g3, which is just an item of the product
    // server's list.
    sendOwn("a2", "在云信里");
    auto page = openPage({selectItem(1, "f1", "ov1", "没发出去", -50, "text", "failed"),
                          selectItem(2, "a2", "ov1", "在云信里", -40), selectItem(3, "g3", "ov1", "云信里没有", -30)});
    ChatPageState &state = page->state();
    QSignalSpy snacks(&state, &ChatPageState::snack);
    // Three are picked. The failed f1 goes although the IM service has no copy of it, a2 is
    // deleted there, and g3 fails because the IM service does not know it. That makes 2 deleted
    // and 1 not, with g3 left in the list.
    state.enterSelect(*messageOf(*page, "f1"));
    state.selectAll(true);
    QCoreApplication::processEvents();
    runAction(*page, ChatBatchKind::remove);
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("已删除 2 条，1 条没删掉"));
    EXPECT_EQ(bodiesOf(state), QStringList({"云信里没有"}));
    EXPECT_FALSE(state.selecting());
}

TEST_F(ChatSelectTest, ABatchForwardSendsEachKnownMessageToThePickedChat)
{
    sendOwn("a1", "转给三号");
    auto page = openPage({selectItem(1, "a1", "ov1", "转给三号", -50), selectItem(2, "g2", "ov1", "云信里没有", -40),
                          selectItem(3, "p3", "ov1", "还在发", -30, "text", "pending")});
    ChatPageState &state = page->state();
    std::optional<ChatForwardExclusion> excluded;
    // Stands in for the target picker: it records what the page wants left out and answers at once
    // with ov3. The inner lambda takes the target as a parameter so that the value lives in the
    // coroutine's frame.
    state.hooks().pickForwardTarget = [&excluded](ChatForwardExclusion exclusion) {
        excluded = exclusion;
        return [](ChatForwardTarget target) -> QCoro::Task<std::optional<ChatForwardTarget>> {
            co_return target;
        }(ChatForwardTarget{false, QStringLiteral("ov3"), QStringLiteral("三号"), QString()});
    };
    QSignalSpy snacks(&state, &ChatPageState::snack);
    state.enterSelect(*messageOf(*page, "a1"));
    state.selectAll(true);
    QCoreApplication::processEvents();
    runAction(*page, ChatBatchKind::forward);
    ASSERT_TRUE(excluded);
    // The chat being forwarded from is the one to leave out of the choice.
    EXPECT_EQ(excluded->accid, QStringLiteral("ov2"));
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("已转发 1 条，1 条没发出去"))
        << "the pending message is left out, the one the IM service lacks is not sent";
    // The summary alone would not show where the copy went, so the target conversation is read
    // back from the IM service: it must hold one message, the text of a1.
    const QString toOv3 = joinNimConversationId(QStringLiteral("ov1"), NimConversationType::P2p, "ov3");
    NimMessageListOption option;
    option.conversationId = toOv3;
    const auto stored = runTask(sdk.messageService().getMessageList(option));
    ASSERT_TRUE(stored.ok());
    const QList<NimMessage> copies = stored.data.value_or(QList<NimMessage>());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.first().text, QStringLiteral("转给三号"));
    EXPECT_FALSE(state.selecting());

    // Only unsent messages picked: nothing to forward.
    state.enterSelect(*messageOf(*page, "p3"));
    QCoreApplication::processEvents();
    runAction(*page, ChatBatchKind::forward);
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("消息还没发出，不能转发"));
    EXPECT_FALSE(state.selecting());
}

TEST_F(ChatSelectTest, ABatchRecallAsksOnceAndNamesTheFirstFailure)
{
    sendOwn("a1", "发错了");
    auto page = openPage({selectItem(1, "a1", "ov1", "发错了", -50), selectItem(2, "g2", "ov1", "云信里没有", -40),
                          selectItem(3, "b3", "ov2", "别人的", -30)});
    ChatPageState &state = page->state();
    QStringList asked;
    // Records the question and agrees to it, so the test can check both its wording and how often
    // it was asked.
    state.hooks().confirmRecall = [&asked](QString text) {
        asked.append(text);
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    QSignalSpy snacks(&state, &ChatPageState::snack);
    state.enterSelect(*messageOf(*page, "a1"));
    state.selectAll(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(actions(*page)->button(ChatBatchKind::recall)->isVisible()) << "a one-to-one chat offers no recall";
    // The recall button is hidden in this chat, so runAction cannot click it; the batch is run
    // through the state instead.
    auto running = state.runBatch([&state] { return state.batchRecall(); });
    runTask(std::move(running));
    EXPECT_EQ(asked, QStringList({"将撤回 2 条消息，撤回后所有成员将不可见"})) << "another's message cannot be recalled";
    ASSERT_FALSE(snacks.isEmpty());
    const QString summary = snacks.takeLast().at(0).toString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("已撤回 1 条，1 条没撤回："))) << summary.toStdString();
    // The wording of the reason is not fixed here, just that some text follows the colon.
    EXPECT_GT(summary.size(), QStringLiteral("已撤回 1 条，1 条没撤回：").size()) << "the failure's text follows";
    EXPECT_FALSE(messageOf(*page, "a1")) << "the recalled message leaves the list";
    EXPECT_FALSE(state.selecting());

    // Nothing recallable picked.
    state.enterSelect(*messageOf(*page, "b3"));
    // The refusal comes before the question: b3 is from ov2, so nothing is left to recall and the
    // count of questions stays at 1.
    auto refused = state.runBatch([&state] { return state.batchRecall(); });
    runTask(std::move(refused));
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("选中的消息都不能撤回"));
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(ChatSelectTest, ABatchFavouriteSavesOneMergedMessage)
{
    // Needed before the batch runs, since saving the favourite posts to this route.
    server.on(QStringLiteral("POST /api/v1/favorites"), FakeReply::ok(R"({"id":901,"fav_type":"text"})"));
    auto page = openPage({selectItem(1, "a1", "ov2", "开会了", -50), selectItem(2, "i2", "ov1", "[图片]", -40, "image"),
                          selectItem(3, "p3", "ov1", "还在发", -30, "text", "pending")});
    ChatPageState &state = page->state();
    QSignalSpy snacks(&state, &ChatPageState::snack);
    state.enterSelect(*messageOf(*page, "i2"));
    state.selectAll(true);
    QCoreApplication::processEvents();
    runAction(*page, ChatBatchKind::favorite);
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.takeLast().at(0).toString(), QStringLiteral("已收藏"));
    EXPECT_FALSE(state.selecting());

    ASSERT_EQ(server.count(QStringLiteral("POST /api/v1/favorites")), 1) << "one favourite for the whole pick";
    const Json sent = Json::parse(server.last().body.toStdString());
    const QStringList lines = qs(sent["content"].get<std::string>()).split(QLatin1Char('\n'));
    // Two of the three picked messages make lines, numbered in time order. The name and time
    // between number and text are left open here; the exact format is checked by the test of
    // mergedFavoriteText.
    ASSERT_EQ(lines.size(), 2) << "the pending message is left out";
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[1] "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" 开会了"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2] "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[图片]"))) << lines[1].toStdString();
    EXPECT_EQ(sent["source"], "chat");
    // The favourite is also kept as a collection of ov1 in the IM service, under an id that starts
    // with b, as those of mergedFavoriteClientId do.
    const QList<NimCollection> saved = service->collections().list(QStringLiteral("ov1"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().uniqueId.value_or(QString()).startsWith(QLatin1Char('b')));
}

TEST_F(ChatSelectTest, ABackActionEndsSelectingInsteadOfLeaving)
{
    auto page = openPage({selectItem(1, "a1", "ov2", "一", -50)}, false);
    page->state().enterSelect(*messageOf(*page, "a1"));
    QCoreApplication::processEvents();
    // The key press is meant for the list, where focus is after picking rows.
    page->list()->setFocus();
    QTest::keyClick(page->list(), Qt::Key_Escape);
    EXPECT_FALSE(page->state().selecting());

    // A page pushed as a route of its own: back is refused once, and ends the picking.
    PageStack stack;
    stack.resize(480, 640);
    // A page below the chat, so that the second back has something to return to.
    stack.setRoot(new QWidget);
    ChatPageParams p = params(personRow());
    p.poll = false;
    // Loads a1 from the reply that openPage registered above, so no further route is set up.
    auto *routed = new ChatPage(p, ovixSnowTheme(), services());
    stack.open(routed);
    stack.show();
    routed->start();
    waitLoaded(routed->state());
    routed->state().enterSelect(*messageOf(*routed, "a1"));
    // The first back is used up by ending select mode and the page stays; the second one, with
    // nothing left to end, pops it.
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Refused);
    EXPECT_FALSE(routed->state().selecting());
    EXPECT_EQ(stack.maybePop(), PageStack::BackResult::Popped);
}

TEST_F(ChatSelectTest, OnlyManagersSeeRecallAndTheModeIsRendered)
{
    ShotFont font;
    // Two replies, given out in order: the first request for the team finds ov1 a plain member,
    // the next one a manager. The owner is ov9 in both, so just the role differs. The test
    // therefore counts on the first page asking once.
    server.on(QStringLiteral("GET /api/v1/teams/t1"),
              QList<FakeReply>{FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"ov9",)"
                                             R"("members":[{"accid":"ov1","role":"member"}]})"),
                               FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"ov9",)"
                                             R"("members":[{"accid":"ov1","role":"manager"}]})")});
    server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
    server.on(QStringLiteral("GET /api/v1/teams/t1/history"),
              FakeReply::ok(chatPage({selectItem(1, "a1", "ov2", "今天下午三点开评审会", -90),
                                      selectItem(2, "t2", "ov2", "小二 修改了群名称", -80, "tip"),
                                      selectItem(3, "a3", "ov1", "收到，我把方案发到群里", -70),
                                      selectItem(4, "r4", "ov2", "", -60, "text", "recalled", true),
                                      selectItem(5, "a5", "ov2", "好的，会议室在三楼", -50)},
                                     false)));
    ChatPageParams p = params(teamRow());
    p.poll = false;
    ChatPage page(p, ovixSnowTheme(), services());
    page.resize(480, 640);
    page.show();
    waitLoaded(page.state());
    // The team arrives separately from the messages, and whether recall is shown depends on the
    // role in it, so a loaded list is not enough.
    ASSERT_TRUE(spinUntil([&] { return page.state().team().has_value(); }));
    page.state().enterSelect(*messageOf(page, "a1"));
    page.state().toggleSelect(*messageOf(page, "a5"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(actions(page)->button(ChatBatchKind::recall)->isVisible()) << "a plain member may not recall";
    // Made only after the first page has its team, so that this page gets the manager reply.
    ChatPage managed(p, ovixSnowTheme(), services());
    managed.resize(480, 640);
    managed.show();
    waitLoaded(managed.state());
    ASSERT_TRUE(spinUntil([&] { return managed.state().team().has_value(); }));
    managed.state().enterSelect(*messageOf(managed, "a1"));
    // Entering picked a1 and this adds a5, which gives the count of 2 checked below.
    managed.state().toggleSelect(*messageOf(managed, "a5"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(actions(managed)->button(ChatBatchKind::recall)->isVisible()) << "a manager may recall";
    EXPECT_EQ(bar(managed)->countLabel()->text(), QStringLiteral("已选 2 条"));
    EXPECT_TRUE(managed.grab().toImage().save(selectShotPath(QStringLiteral("chat_select_mode.png"))));
}

} // namespace
} // namespace orvane::test
