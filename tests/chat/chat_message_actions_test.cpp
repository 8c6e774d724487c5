/*
 * These tests drive the chat page's message actions (recall, edit, voice text, delete, forward,
 * opening cards) against a simulated IM service and a fake HTTP server. The main fixture signs ov1
 * in, stores messages in the service, opens a page state on them and swaps its dialogs for
 * prepared answers. Choosing a menu row then runs the real action, and the tests look at the
 * message list, the snack texts, the requests and the service's own records. Time is a manual
 * clock shared by service, client and page, so limits are reached by advancing it. The last
 * fixture builds real widgets instead, checks the menu and the edit dialog and saves pictures of
 * them.
 */
#include "core/async/sleep.h"
#include "chat_page_fixture.h"

#include "chat/chat_recall.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_page.h"
#include "chat/widgets/chat_action_icons.h"
#include "chat/widgets/chat_action_menu.h"
#include "chat/widgets/chat_edit_dialog.h"
#include "chat/widgets/chat_forward_choice.h"
#include "friends/forward_target_list.h"
#include "friends/forward_target_picker_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "core/base/brand.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_team.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "run_task.h"
#include "shot_font.h"

#include <QAbstractButton>
#include "imsdk/nim_team_service.h"
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::test {
namespace {

// The id reads viewer, type, target, with 1 for a one-to-one chat and 2 for a team. The same chat
// is "ov1|1|ov2" for ov1 and "ov2|1|ov1" for ov2, so a message from ov2 has to be stored under the
// second form.
const QString kActionsP2p = QStringLiteral("ov1|1|ov2");
const QString kActionsTeam = QStringLiteral("ov1|2|t1");
const QString kActionsAuditRoute = QStringLiteral("POST /api/v1/teams/t1/owner-edit-audit");

// The page is taken by value so that the coroutine's frame holds its own copy.
QCoro::Task<MessagesPage> actionsPage(MessagesPage page) { co_return page; }

// An open chat over the stand-in IM service: ov1 signed in on this device, ov2 its peer,
// team t1 owned by ov1 with ov2 and ov3. The page lists what the test stored in the service;
// it does not poll, so only the actions change its list. The dialogs answer as the test says.
class ChatPageActions : public ChatPageTest
{
protected:
    ChatPageActions()
        : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-actions"), time, permissiveServiceRules())),
          sdk(service, time),
          databaseKey(storage)
    {
        // The digit of the account ends its token, so ov1 gets "tok-1", the token the nim-token
        // route below hands out. If the two differed, the sign-in would be refused.
        for (const char *account : {"ov1", "ov2", "ov3"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QChar::fromLatin1(account[2]));
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("产品群");
        team.ownerAccountId = QStringLiteral("ov1");
        service->teams().create(team, {QStringLiteral("ov2"), QStringLiteral("ov3")});
        server.on(QStringLiteral("GET /api/v1/auth/nim-token"), FakeReply::ok(R"({"accid":"ov1","token":"tok-1"})"));
        // This reply gives ov1 the owner role on the page; the team created in the service above
        // is a separate record and needs the same owner for recalls to be accepted.
        server.on(QStringLiteral("GET /api/v1/teams/t1"),
                  FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"ov1","members":[)"
                                R"({"accid":"ov1","role":"owner"},{"accid":"ov2","role":"member"}]})"));
        server.on(QStringLiteral("GET /api/v1/teams/t1/pinned"), FakeReply::ok(R"({"items":[]})"));
        server.on(kActionsAuditRoute, FakeReply::ok(R"({"id":41})"));

        NimSessionDeps deps;
        deps.sdk = &sdk;
        deps.tokens = createNimTokenCache(storage);
        deps.databaseKey = &databaseKey;
        // It must equal the app key the service was built with.
        deps.appKey = [] { return QStringLiteral("app-key-actions"); };
        deps.dbRoot = [this](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
        deps.timers = &time;
        session = createNimSession(std::move(deps));
        // The sign-in is run to its end here, so a test can open a page and use the IM client at
        // once.
        runTask(session->ensureLoggedIn(QStringLiteral("ov1"), kChatToken, core,
                                        nimClientTypeFor(currentPlatformTag())));
    }

    ~ChatPageActions() override
    {
        // The page goes first and the event loop then turns a few times, so work it left queued
        // runs while the service, the client and the session still exist.
        state.reset();
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
    }

    // A text stored by the service: from `sender` in its own view of the conversation.
    ChatMessage stored(const QString &sender, const QString &conversationId, const QString &clientId,
                       const QString &text)
    {
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.messageClientId = clientId;
        message.text = text;
        // The conversation id must be the sender's view, not the page's.
        const auto sent = service->messages().send(sender, {}, conversationId, message);
        EXPECT_TRUE(sent.ok()) << sent.code;
        const NimMessage m = sent.data.value_or(NimMessage());
        ChatMessage chat;
        // Positive and counting up, so stored messages differ from the unsent ones, for which the
        // tests use -1.
        chat.id = ++ids_;
        chat.senderAccid = m.senderId;
        chat.receiverAccid = m.receiverId;
        chat.clientMsgId = m.messageClientId;
        chat.serverMsgId = m.messageServerId;
        chat.body = text;
        // The service counts milliseconds and the page microseconds.
        chat.sentAt = m.createTime * 1000;
        return chat;
    }

    void openWith(ConversationSummary row, const QString &nimId, const QList<ChatMessage> &messages)
    {
        row.nimConversationId = nimId;
        MessagesPage page;
        for (const ChatMessage &m : messages)
            page.items.append(m);
        // The hook outlives this call, so it keeps the page by value.
        readPage = [page](QString, ConversationSummary, MessagePageQuery) { return actionsPage(page); };
        ChatPageServices s = services();
        // Connects the page to the client's message events; the revoke notices a test emits arrive
        // this way.
        s.messageStreams = &sdk.messageService();
        ChatPageParams p = params(row);
        p.poll = false;
        p.nim = session;
        state = std::make_unique<ChatPageState>(std::move(p), s);
        // The real hooks are set first and the dialog hooks are then overwritten. The other way
        // round, the prepared answers could be replaced.
        state->wireActionHooks();
        ChatPageHooks &hooks = state->hooks();
        // The answer is read when the menu opens, not here, so a test can change it between two
        // actions. The rows are kept for the checks.
        hooks.showActionMenu = [this](QList<ChatMenuRow> rows) {
            shownRows = rows;
            return answerWord(menuAnswer);
        };
        hooks.editText = [this](QString body) {
            editPrefill = body;
            return answerText(editAnswer);
        };
        hooks.confirmRecall = [this](QString text) {
            confirmTexts.append(text);
            return answerYes(confirmAnswer);
        };
        // The spy is attached before the page starts, so a snack raised while loading is recorded
        // too.
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        state->initState();
        waitLoaded(*state);
    }

    // These helpers finish at once. Their arguments are passed by value, so the answer stays valid
    // inside the coroutine whatever the test does to its own variable.
    static QCoro::Task<std::optional<QString>> answerWord(std::optional<QString> word) { co_return word; }
    static QCoro::Task<std::optional<QString>> answerText(std::optional<QString> text) { co_return text; }
    static QCoro::Task<bool> answerYes(bool yes) { co_return yes; }
    static QCoro::Task<std::optional<ChatForwardTarget>> answerTarget(std::optional<ChatForwardTarget> target)
    {
        co_return target;
    }

    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }
    QStringList menuKeys(const ChatMessage &message)
    {
        // With no answer the menu closes without running an action, so this only reads the rows.
        // Clearing the rows first keeps an earlier menu from being mistaken for this one when no
        // menu is shown.
        menuAnswer.reset();
        shownRows.clear();
        runTask(state->onLongPress(message));
        QStringList keys;
        for (const ChatMenuRow &row : shownRows)
            keys.append(row.result);
        return keys;
    }
    // Chooses a row of the message's menu and waits for its action.
    void choose(const ChatMessage &message, const QString &word)
    {
        // The word is a row's result, such as "recall", and it is answered whether or not the menu
        // offered that row; tests that care check the rows with menuKeys.
        menuAnswer = word;
        runTask(state->onLongPress(message));
    }
    QStringList clientIds() const
    {
        QStringList ids;
        for (const SharedChatMessage &m : state->messages())
            ids.append(m->clientMsgId);
        return ids;
    }
    // Moves the clock to `micros` after the message was sent.
    void ageTo(const ChatMessage &message, Instant micros) { time.advanceMicros(message.sentAt + micros - time.nowMicros()); }

    // The order of these members matters. The client is built from the service and the clock, and
    // since members are destroyed in reverse, the page and its session go before the client and
    // the service they use.
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
    NimDatabaseKey databaseKey;
    QTemporaryDir folder;
    std::shared_ptr<NimSession> session;
    std::unique_ptr<ChatPageState> state;
    std::unique_ptr<QSignalSpy> snacks;
    std::optional<QString> menuAnswer;
    QList<ChatMenuRow> shownRows;
    std::optional<QString> editAnswer;
    QString editPrefill;
    bool confirmAnswer = true;
    QStringList confirmTexts;

private:
    qint64 ids_ = 0;
};

TEST_F(ChatPageActions, OwnRecallIsOfferedUpTo105SecondsAndRefillsAnEmptyComposer)
{
    const ChatMessage mine = stored("ov1", kActionsP2p, "c-own", "撤回我");
    openWith(personRow(), kActionsP2p, {mine});

    // The limit is inclusive: at exactly the window's length the recall is still offered, and one
    // microsecond later it is gone.
    ageTo(mine, kRecallWindowMicros);
    EXPECT_TRUE(state->canRecall(mine));
    EXPECT_EQ(menuKeys(mine),
              (QStringList{"recall", "quote", "copy", "forward", "delete", "favorite", "multi", "cancel"}));
    time.advanceMicros(1);
    EXPECT_FALSE(state->canRecall(mine));
    EXPECT_FALSE(menuKeys(mine).contains("recall"));
    ChatMessage later = mine;
    later.sentAt = time.nowMicros() + 10'000'000;
    EXPECT_TRUE(state->canRecall(later)) << "a message dated after the local clock";

    // A fresh message: the recall goes through the service and refills the empty composer.
    const ChatMessage typed = stored("ov1", kActionsP2p, "c-typed", "另一条");
    // The old page is dropped before the next one is built. Otherwise both would exist for a
    // moment and listen to the same client.
    state.reset();
    openWith(personRow(), kActionsP2p, {mine, typed});
    ageTo(typed, 30'000'000);
    choose(typed, "recall");
    // The older message is past its window and stays, which shows that only the chosen one was
    // removed.
    EXPECT_EQ(clientIds(), QStringList{"c-own"});
    // The line keeps the message's client id and its send time, so it can stand where the message
    // stood.
    EXPECT_EQ(state->recallLines(),
              (QList<ChatRecallLine>{{"c-typed", typed.sentAt, QStringLiteral("你撤回了一条消息")}}));
    EXPECT_EQ(state->input(), QStringLiteral("另一条"));
    EXPECT_TRUE(confirmTexts.isEmpty()) << "the own message goes without asking";
    EXPECT_TRUE(snackTexts().isEmpty());

    // With text in the composer the recalled text waits on the clipboard.
    const ChatMessage second = stored("ov1", kActionsP2p, "c-second", "第二次撤回");
    state.reset();
    openWith(personRow(), kActionsP2p, {second});
    state->setInput(QStringLiteral("正在写"));
    // Emptied first, so the text found afterwards can only come from the recall.
    QGuiApplication::clipboard()->setText(QString());
    choose(second, "recall");
    EXPECT_TRUE(clientIds().isEmpty());
    EXPECT_EQ(state->input(), QStringLiteral("正在写"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("第二次撤回"));
    EXPECT_EQ(snackTexts(), QStringList{"已复制到剪贴板"});
}

TEST_F(ChatPageActions, ARecallThatMeetsTheRevokeNoticeLeavesOneLine)
{
    const ChatMessage mine = stored("ov1", kActionsP2p, "c-race", "同时撤回");
    openWith(personRow(), kActionsP2p, {mine});

    NimMessageRevokeNotification notice;
    notice.messageRefer.senderId = QStringLiteral("ov1");
    notice.messageRefer.receiverId = QStringLiteral("ov2");
    notice.messageRefer.messageClientId = mine.clientMsgId;
    notice.messageRefer.messageServerId = *mine.serverMsgId;
    notice.messageRefer.conversationType = NimConversationType::P2p;
    notice.messageRefer.conversationId = kActionsP2p;
    // The notice counts milliseconds, hence the division, the reverse of what stored() does.
    notice.messageRefer.createTime = mine.sentAt / 1000;
    notice.revokeAccountId = QStringLiteral("ov1");

    // The task starts running when it is called and is finished only by runTask below, so the two
    // notices fall between the request and its answer.
    auto recalling = state->recallOne(mine);
    // The notice of the same recall (made on another device, say) lands while it runs, twice.
    Q_EMIT sdk.messageService().revokeNotifications({notice});
    Q_EMIT sdk.messageService().revokeNotifications({notice});
    EXPECT_EQ(runTask(std::move(recalling)), std::nullopt);
    EXPECT_TRUE(clientIds().isEmpty());
    // The page hears of this recall three times, from its own call and from two notices, and must
    // still keep a single line.
    EXPECT_EQ(state->recallLines().size(), 1);

    // A revoke of another conversation with a colliding client id touches nothing here.
    const ChatMessage kept = stored("ov2", QStringLiteral("ov2|1|ov1"), "c-dup", "留着");
    state.reset();
    openWith(personRow(), kActionsP2p, {kept});
    NimMessageRevokeNotification elsewhere = notice;
    // Both message ids are those of the message on the page and only the conversation differs, so
    // matching by id alone would wrongly remove it.
    elsewhere.messageRefer.conversationId = QStringLiteral("ov1|1|ov3");
    elsewhere.messageRefer.messageClientId = kept.clientMsgId;
    elsewhere.messageRefer.messageServerId = *kept.serverMsgId;
    Q_EMIT sdk.messageService().revokeNotifications({elsewhere});
    EXPECT_EQ(clientIds(), QStringList{"c-dup"});
    EXPECT_TRUE(state->recallLines().isEmpty());
}

TEST_F(ChatPageActions, RecallFailuresReachTheUserAsTheirTexts)
{
    const ChatMessage old = stored("ov1", kActionsP2p, "c-old", "太久了");
    openWith(personRow(), kActionsP2p, {old});
    // The page's own gate is skipped: the service still refuses past its window.
    ageTo(old, 121'000'000);
    // The recall answers the text to show, or nullopt on success. 121 seconds is past the
    // service's two minutes, and the message stays in the list because it was not recalled.
    EXPECT_EQ(runTask(state->recallOne(old)), QStringLiteral("超过 2 分钟，不能撤回"));
    EXPECT_EQ(clientIds(), QStringList{"c-old"});
    ChatMessage unknown = old;
    unknown.clientMsgId = QStringLiteral("c-none");
    unknown.serverMsgId = QStringLiteral("999999");
    // The service does not know these ids. The test asks only that some text comes back and leaves
    // its wording open.
    EXPECT_TRUE(runTask(state->recallOne(unknown)).has_value());
}

TEST_F(ChatPageActions, TheOwnerEditsAMembersTextWithAnAuditAndNotTwiceInASecond)
{
    // The edit limit is kept for the process: a repeated run starts an hour after the last.
    static int runs = 0;
    // The first run advances by 0 hours, the second by 1 and so on, as the counter goes up after
    // it is read.
    time.advance(std::chrono::hours(runs++));
    const ChatMessage theirs = stored("ov2", QStringLiteral("ov2|2|t1"), "c-edit", "原文");
    openWith(teamRow(), kActionsTeam, {theirs});
    // The role arrives with the team's details, after the messages are loaded. Without this wait
    // the menu could still lack the owner's rows.
    ASSERT_TRUE(spinUntil([&] { return state->selfTeamRole() == QStringLiteral("owner"); }));
    EXPECT_TRUE(menuKeys(theirs).contains("edit"));
    EXPECT_TRUE(menuKeys(theirs).contains("recall")) << "the owner recalls a member's message";

    // Trimmed, this is the original text, so the edit stops before any request is made.
    editAnswer = QStringLiteral("  原文 ");
    choose(theirs, "edit");
    EXPECT_EQ(editPrefill, QStringLiteral("原文"));
    EXPECT_EQ(server.count(kActionsAuditRoute), 0) << "an unchanged text changes nothing";

    editAnswer = QStringLiteral(" 改过的 ");
    choose(theirs, "edit");
    // The new text is trimmed before it is shown and sent.
    EXPECT_EQ(bodiesOf(*state), QStringList{"改过的"});
    ASSERT_EQ(server.count(kActionsAuditRoute), 1);
    QByteArray audit;
    // The request is picked by its path, because the page's other requests are recorded in the
    // same list.
    for (const RecordedRequest &request : server.requests())
        if (request.path == QStringLiteral("/api/v1/teams/t1/owner-edit-audit"))
            audit = request.body;
    // The audit has to name the author, the message's server id and the new text, so that it can
    // be told who was changed and how.
    EXPECT_TRUE(audit.contains("\"ov2\"")) << audit.toStdString();
    EXPECT_TRUE(audit.contains(theirs.serverMsgId->toUtf8())) << audit.toStdString();
    EXPECT_TRUE(audit.contains("改过的")) << audit.toStdString();
    EXPECT_TRUE(snackTexts().isEmpty());

    // Half a second after the last edit is inside the limit: the user is told so, the list keeps
    // the earlier text and no second audit is sent.
    time.advance(std::chrono::milliseconds(500));
    editAnswer = QStringLiteral("再改");
    choose(theirs, "edit");
    EXPECT_EQ(snackTexts(), QStringList{"操作太频繁，请稍后再试"});
    EXPECT_EQ(bodiesOf(*state), QStringList{"改过的"});
    EXPECT_EQ(server.count(kActionsAuditRoute), 1);
}

TEST_F(ChatPageActions, VoiceTextShowsHidesAndShowsAgainWithoutAnotherConversion)
{
    const QByteArray voice("voice-of-actions");
    const QString url = service->files().store(voice, QStringLiteral("v.aac"), QStringLiteral("nim_default_im"));
    // The transcript is tied to the same bytes that were stored, so the service can find it from
    // the url. Its padding shows that the page trims what it gets.
    service->files().setTranscript(voice, QStringLiteral(" 晚上见 "));
    // The service stores this as a text; the local copy is turned into a voice message by setting
    // its kind and media afterwards.
    ChatMessage audio = stored("ov2", QStringLiteral("ov2|1|ov1"), "c-voice", "[语音]");
    audio.kind = QStringLiteral("audio");
    audio.media = ChatMedia{};
    audio.media->url = url;
    audio.media->dur = 2;
    openWith(personRow(), kActionsP2p, {audio});

    // Opens the menu only to read its rows and returns the label of the voice row, or an empty
    // string if there is none.
    const auto voiceLabel = [&] {
        menuKeys(audio);
        for (const ChatMenuRow &row : shownRows)
            if (row.result == QLatin1String("voice2text"))
                return row.label;
        return QString();
    };
    EXPECT_EQ(voiceLabel(), QStringLiteral("转文字"));
    // The conversion is held open here so that the progress text can be seen before runTask lets
    // it finish.
    auto converting = state->toggleVoiceText(audio);
    EXPECT_EQ(state->voiceUnderBubble(audio), QStringLiteral("转文字中…"));
    runTask(std::move(converting));
    EXPECT_EQ(state->voiceUnderBubble(audio), QStringLiteral("晚上见"));
    EXPECT_EQ(voiceLabel(), QStringLiteral("收起文字"));
    const int calls = sdk.script().calls(NimOp::VoiceToText);
    EXPECT_EQ(calls, 1);

    // Hiding drops the text from under the bubble but not from memory, so the next choice shows it
    // again and the call count stays at one.
    choose(audio, "voice2text");
    EXPECT_EQ(state->voiceUnderBubble(audio), std::nullopt);
    choose(audio, "voice2text");
    EXPECT_EQ(state->voiceUnderBubble(audio), QStringLiteral("晚上见"));
    EXPECT_EQ(sdk.script().calls(NimOp::VoiceToText), calls) << "shown again from what was recognised";
}

TEST_F(ChatPageActions, DeleteRefusesAPendingTextAndCancelsAPendingUploadFirst)
{
    const ChatMessage sent = stored("ov2", QStringLiteral("ov2|1|ov1"), "c-sent", "删掉我");
    ChatMessage pendingText;
    // An unsent message has no server id, and its id is -1; the image and the failed text below
    // are copies of it with another kind or status.
    pendingText.id = -1;
    pendingText.senderAccid = QStringLiteral("ov1");
    pendingText.clientMsgId = QStringLiteral("c-pending");
    pendingText.body = QStringLiteral("还在发");
    pendingText.status = QStringLiteral("pending");
    pendingText.sentAt = sent.sentAt + 1;
    ChatMessage pendingImage = pendingText;
    pendingImage.clientMsgId = QStringLiteral("c-upload");
    pendingImage.kind = QStringLiteral("image");
    pendingImage.body = QStringLiteral("[图片]");
    ChatMessage failed = pendingText;
    failed.clientMsgId = QStringLiteral("c-failed");
    failed.status = QStringLiteral("failed");
    openWith(personRow(), kActionsP2p, {sent, pendingText, pendingImage, failed});
    QStringList cancelled;
    // Set after openWith, because that call builds the state that owns the hooks. It records which
    // upload would have been stopped.
    state->hooks().cancelUpload = [&cancelled](SharedChatMessage m) { cancelled.append(m->clientMsgId); };
    // The count is taken before the first delete, so the checks below measure only what these
    // actions add.
    const int deletes = sdk.script().calls(NimOp::DeleteMessage);

    choose(pendingText, "delete");
    EXPECT_EQ(snackTexts().last(), QStringLiteral("消息正在发送"));
    EXPECT_TRUE(clientIds().contains("c-pending"));

    // An upload can still be stopped, so the page cancels it and then takes the row out, without
    // asking the IM service.
    choose(pendingImage, "delete");
    EXPECT_EQ(cancelled, QStringList{"c-upload"});
    EXPECT_FALSE(clientIds().contains("c-upload"));
    choose(failed, "delete");
    EXPECT_EQ(snackTexts().last(), QStringLiteral("已删除"));
    EXPECT_EQ(sdk.script().calls(NimOp::DeleteMessage), deletes) << "nothing of these was ever sent";

    choose(sent, "delete");
    EXPECT_EQ(snackTexts().last(), QStringLiteral("已删除"));
    // Only the refused text is left, since the other three were each removed in their own way.
    EXPECT_EQ(clientIds(), QStringList{"c-pending"});
    EXPECT_EQ(sdk.script().calls(NimOp::DeleteMessage), deletes + 1);

    // These ids exist nowhere in the service, so the delete fails and its reason comes back as
    // text instead of being shown as done.
    ChatMessage unknown = sent;
    unknown.clientMsgId = QStringLiteral("c-nowhere");
    unknown.serverMsgId = QStringLiteral("999999");
    EXPECT_EQ(runTask(state->deleteOne(unknown)), QStringLiteral("云信没有这条消息，无法删除"));
}

TEST_F(ChatPageActions, ForwardAndFavouriteRefuseUnsentMessagesAndForwardAsksWithoutTheOpenPeer)
{
    const ChatMessage sent = stored("ov2", QStringLiteral("ov2|1|ov1"), "c-fwd", "转给别人");
    ChatMessage failed = sent;
    // The copy loses its server id and gets the failed status, which makes it a message the
    // service never received.
    failed.id = -1;
    failed.clientMsgId = QStringLiteral("c-unsent");
    failed.serverMsgId.reset();
    failed.status = QStringLiteral("failed");
    openWith(personRow(), kActionsP2p, {sent, failed});
    // Left empty until the picker is asked, so the check after the refusals proves that the picker
    // was not even opened for the unsent message.
    std::optional<ChatForwardExclusion> asked;
    std::optional<ChatForwardTarget> pick;
    state->hooks().pickForwardTarget = [&](ChatForwardExclusion exclusion) {
        asked = exclusion;
        return answerTarget(pick);
    };

    choose(failed, "forward");
    choose(failed, "favorite");
    EXPECT_EQ(snackTexts(), (QStringList{"消息还没发出，不能转发", "消息还没发出，先不收藏"}));
    EXPECT_FALSE(asked);

    // No target has been set yet, so the picker answers nullopt, as when the user closes it.
    choose(sent, "forward");
    ASSERT_TRUE(asked);
    // The open peer is passed as the exclusion, so the picker can leave out the chat the message
    // comes from.
    EXPECT_EQ(asked->accid, QStringLiteral("ov2"));
    EXPECT_EQ(snackTexts().size(), 2) << "a closed picker sends nothing and says nothing";

    pick = ChatForwardTarget{false, QStringLiteral("ov3"), QStringLiteral("小三"), QString()};
    choose(sent, "forward");
    EXPECT_EQ(snackTexts().last(), QStringLiteral("已转发"));
    // Looks from the receiver's side, under the key of the chat between ov1 and ov3. One message
    // there proves that the forward reached the service and was sent once.
    EXPECT_EQ(service->messages()
                  .visibleFor(QStringLiteral("ov3"),
                              ServiceMessages::keyOf(QStringLiteral("ov1"), NimConversationType::P2p, QStringLiteral("ov3")))
                  .size(),
              1);
}

// The page goes while the forward picker is still open: the pick that comes later sends nothing.
TEST_F(ChatPageActions, AForwardWhosePageGoesWhileThePickerIsOpenSendsNothing)
{
    const ChatMessage sent = stored("ov2", QStringLiteral("ov2|1|ov1"), "c-fwd-gone", "转给别人");
    openWith(personRow(), kActionsP2p, {sent});
    bool asked = false;
    state->hooks().pickForwardTarget = [this, &asked](ChatForwardExclusion) -> QCoro::Task<std::optional<ChatForwardTarget>> {
        asked = true;
        // The captures live in the hook, and the hook goes with the page. Nothing after this wait
        // may touch them, which is why the answer below is built from constants.
        co_await sleepFor(time, std::chrono::seconds(1));
        co_return ChatForwardTarget{false, QStringLiteral("ov3"), QStringLiteral("小三"), QString()};
    };
    menuAnswer = QStringLiteral("forward");
    QCoro::Task<void> running = state->onLongPress(sent);
    ASSERT_TRUE(spinUntil([&] { return asked; }));
    // The spy goes before the state it watches. The action is still waiting inside the picker at
    // this point and outlives the page.
    snacks.reset();
    state.reset();
    // Wakes the picker, which now answers a real target to an action whose page is gone.
    time.advance(std::chrono::seconds(1));
    runTask(std::move(running));
    EXPECT_TRUE(service->messages()
                    .visibleFor(QStringLiteral("ov3"),
                                ServiceMessages::keyOf(QStringLiteral("ov1"), NimConversationType::P2p, QStringLiteral("ov3")))
                    .isEmpty());
}

TEST_F(ChatPageActions, TheOwnerRecallsAMembersMessageOnlyAfterConfirming)
{
    const ChatMessage theirs = stored("ov2", QStringLiteral("ov2|2|t1"), "c-member", "成员的话");
    openWith(teamRow(), kActionsTeam, {theirs});
    ASSERT_TRUE(spinUntil([&] { return state->selfTeamRole() == QStringLiteral("owner"); }));

    // A declined confirmation leaves the message in place, and nothing is recalled.
    confirmAnswer = false;
    choose(theirs, "recall");
    // Only a recall of someone else's message asks first, because it takes the message away from
    // the whole team.
    EXPECT_EQ(confirmTexts, QStringList{"撤回后所有成员将不可见"});
    EXPECT_EQ(clientIds(), QStringList{"c-member"});

    confirmAnswer = true;
    choose(theirs, "recall");
    EXPECT_TRUE(clientIds().isEmpty());
    EXPECT_TRUE(state->recallLines().isEmpty()) << "a team keeps no recall lines";
    EXPECT_TRUE(snackTexts().isEmpty());
    EXPECT_EQ(state->input(), QString()) << "another's text is never put into the composer";
}

// The forward picker pushed over a window's page stack, its rows once its load ended, and its
// answer; the picker page is found by its key.
class ChatForwardWindow
{
public:
    ChatForwardWindow()
    {
        window.resize(480, 560);
        // The stack is a child of the window, which is declared first and deletes it, so this
        // class needs no destructor.
        stack = new PageStack(&window);
        stack->resize(window.size());
        root = new QWidget;
        stack->setRoot(root, {QStringLiteral("root")});
        window.show();
    }

    // Waits until the picker page exists and has stopped loading, whether the load worked or
    // failed. It gives null if no page appeared, so callers check it first.
    ForwardTargetPickerPage *loadedPage()
    {
        ForwardTargetPickerPage *page = nullptr;
        spinUntil([&] {
            page = dynamic_cast<ForwardTargetPickerPage *>(window.findChild<QWidget *>(QStringLiteral("forwardPickerPage")));
            return page && !page->state()->loading();
        });
        return page;
    }

    static QStringList pickKeys(ForwardTargetPickerPage *page)
    {
        QStringList keys;
        // Other kinds of rows are skipped, so the result holds just what can be picked, as
        // "key=title" and in list order.
        for (const ForwardPickRowRef &row : page->model()->rows())
            if (row->kind == ForwardPickRow::Kind::contact || row->kind == ForwardPickRow::Kind::team)
                keys.append(row->key + QLatin1Char('=') + row->title);
        return keys;
    }

    QWidget window;
    PageStack *stack = nullptr;
    QWidget *root = nullptr;
};

TEST_F(ChatPageActions, TheForwardPickerOffersFriendsAndTeamsWithoutTheOpenConversation)
{
    server.on(QStringLiteral("GET /api/v1/friends"),
              FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"小二"},{"accid":"ov3","nickname":"小三"}],)"
                            R"("has_more":false})"));
    const SessionInfo signedIn{QStringLiteral("ov1"), kChatToken};
    ChatForwardWindow shown;
    // The sign-in's sync brings the team to this device a little later.
    ASSERT_TRUE(spinUntil([this] {
        // Asks the client again and again until its own team list is filled. The picker reads
        // teams from the client, so opening it sooner could miss t1.
        return !runTask(sdk.teamService().getJoinedTeamList({NimTeamType::Normal})).data.value_or(QList<NimTeam>()).isEmpty();
    }));

    // The exclusion names an account first and a team second; here the chat with ov2 is open, so
    // ov2 must be missing from the rows.
    auto picking = chooseChatForwardTarget(shown.root, ovixSnowTheme(), core, signedIn, &sdk,
                                           ChatForwardExclusion{QStringLiteral("ov2"), {}});
    ForwardTargetPickerPage *page = shown.loadedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(ChatForwardWindow::pickKeys(page),
              (QStringList{"forwardPick-contact-ov3=小三", "forwardPick-team-t1=产品群"}))
        << ChatForwardWindow::pickKeys(page).join(QLatin1Char(',')).toStdString() << " "
        << page->state()->teamsNotice().value_or(QString()).toStdString();
    // A click on a row only selects it; the confirm button is what answers the picker.
    page->clickRow(QStringLiteral("forwardPick-team-t1"));
    page->confirmButton()->click();
    const std::optional<ChatForwardTarget> picked = runTask(std::move(picking));
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->team);
    EXPECT_EQ(picked->id, QStringLiteral("t1"));
    EXPECT_EQ(picked->name, QStringLiteral("产品群"));

    // From the team's chat the team is left out; going back answers none.
    auto fromTeam = chooseChatForwardTarget(shown.root, ovixSnowTheme(), core, signedIn, &sdk,
                                            ChatForwardExclusion{{}, QStringLiteral("t1")});
    page = shown.loadedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(ChatForwardWindow::pickKeys(page),
              (QStringList{"forwardPick-contact-ov2=小二", "forwardPick-contact-ov3=小三"}));
    // Leaving through the page stack must still end the waiting task, with nullopt; otherwise the
    // forward would hang.
    shown.stack->pop();
    EXPECT_FALSE(runTask(std::move(fromTeam)).has_value());
}

// Nothing that loads is a failure with a retry, not "nobody to forward to".
TEST_F(ChatPageActions, TheForwardPickerSaysALoadFailedAndRetries)
{
    // The replies are used in turn: the first load gets the 500 and the retry gets the friend.
    server.on(QStringLiteral("GET /api/v1/friends"),
              QList<FakeReply>{FakeReply::json(500, "{}"),
                               FakeReply::ok(R"({"items":[{"accid":"ov3","nickname":"小三"}],"has_more":false})")});
    ChatForwardWindow shown;
    // Without the IM client no team can be listed either.
    auto choosing = chooseChatForwardTarget(shown.root, ovixSnowTheme(), core,
                                            SessionInfo{QStringLiteral("ov1"), kChatToken}, nullptr, {});
    ForwardTargetPickerPage *page = shown.loadedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->state()->body(), ForwardTargetPickerState::Body::failed);
    EXPECT_TRUE(page->retryButton()->isVisible());
    EXPECT_FALSE(shown.window.findChild<QLabel *>(QStringLiteral("forwardPicker-empty"))->isVisible());
    // The retry reloads the page that is already open, and the first task is still waiting for its
    // answer.
    page->retryButton()->click();
    page = shown.loadedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(ChatForwardWindow::pickKeys(page), QStringList{"forwardPick-contact-ov3=小三"});
    page->clickRow(QStringLiteral("forwardPick-contact-ov3"));
    page->confirmButton()->click();
    const std::optional<ChatForwardTarget> picked = runTask(std::move(choosing));
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->team);
    EXPECT_EQ(picked->id, QStringLiteral("ov3"));
}

// The name is the same for each id, so a test can tell a name taken from the card from one the
// server gave.
ChatCard teamCardOf(const QString &teamId)
{
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = teamId;
    card.name = QStringLiteral("读书会");
    return card;
}

TEST_F(ChatPageActions, ATeamCardOpensTheProfileForMembersAndTheJoinSheetForOthers)
{
    server.on(QStringLiteral("GET /api/v1/teams/t7/lookup"),
              FakeReply::ok(R"({"team_id":"t7","name":"读书会","member_count":3,"already_member":true})"));
    // This reply has no already_member field, and the lookup then reads it as false, which leads
    // to the join sheet instead of the profile.
    server.on(QStringLiteral("GET /api/v1/teams/t8/lookup"),
              FakeReply::ok(R"({"team_id":"t8","name":"跑步群","member_count":12,"join_mode":1,"in_app":true})"));
    openWith(personRow(), kActionsP2p, {});
    QSignalSpy profiles(state.get(), &ChatPageState::openTeamCard);
    QSignalSpy joins(state.get(), &ChatPageState::joinTeamCard);

    // Through the row's card handler, with the id as the card carries it (padded).
    auto shared = std::make_shared<ChatMessage>();
    shared->id = 90;
    shared->card = teamCardOf(QStringLiteral(" t7 "));
    // The handler returns no task to wait on, so the result is awaited through the signal.
    state->hooks().openCard(shared);
    ASSERT_TRUE(spinUntil([&] { return profiles.size() == 1; }));
    EXPECT_EQ(profiles.at(0).at(0).toString(), QStringLiteral("t7"));
    // The padded id from the card is trimmed before it becomes part of the path.
    EXPECT_EQ(server.requests().last().path, QStringLiteral("/api/v1/teams/t7/lookup"));

    runTask(state->openCard(teamCardOf(QStringLiteral("t8"))));
    ASSERT_EQ(joins.size(), 1);
    const TeamLookup lookup = joins.at(0).at(0).value<TeamLookup>();
    EXPECT_EQ(lookup.teamId, QStringLiteral("t8"));
    // The card says "读书会", so this name can only come from the lookup's answer.
    EXPECT_EQ(lookup.name, QStringLiteral("跑步群"));
    EXPECT_EQ(lookup.joinMode, 1);
    EXPECT_FALSE(lookup.alreadyMember);
    EXPECT_EQ(profiles.size(), 1);
    EXPECT_TRUE(snackTexts().isEmpty());
}

TEST_F(ChatPageActions, ATeamCardThatCannotBeOpenedSaysWhy)
{
    // The server's own words for a 404 are not shown; the page puts its text for a missing team in
    // their place. The 500 below does reach the user with the message the server sent.
    server.on(QStringLiteral("GET /api/v1/teams/gone/lookup"),
              FakeReply::json(404, R"({"code":404,"message":"team not found"})"));
    server.on(QStringLiteral("GET /api/v1/teams/busy/lookup"),
              FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    openWith(personRow(), kActionsP2p, {});
    QSignalSpy profiles(state.get(), &ChatPageState::openTeamCard);
    QSignalSpy joins(state.get(), &ChatPageState::joinTeamCard);
    // Opening the page makes requests of its own, so the blank id is judged against the count from
    // here on.
    const qsizetype asked = server.requests().size();

    runTask(state->openCard(teamCardOf(QStringLiteral("   "))));
    EXPECT_EQ(server.requests().size(), asked) << "an empty id is not looked up";
    runTask(state->openCard(teamCardOf(QStringLiteral("gone"))));
    runTask(state->openCard(teamCardOf(QStringLiteral("busy"))));
    EXPECT_EQ(snackTexts(), (QStringList{"这个群已解散或不存在", "这个群已解散或不存在", "服务器开小差了"}));
    EXPECT_TRUE(profiles.isEmpty());
    EXPECT_TRUE(joins.isEmpty());

    // The page went while the lookup was under way: neither the answer nor the failure shows.
    snacks->clear();
    auto opening = state->openCard(teamCardOf(QStringLiteral("gone")));
    // Disposes the page but keeps the object, so the spy stays connected and would still catch a
    // late snack.
    state->dispose();
    runTask(std::move(opening));
    EXPECT_TRUE(snackTexts().isEmpty());
}

TEST_F(ChatPageActions, AContactCardOpensThePersonOrSaysItIsMissing)
{
    openWith(personRow(), kActionsP2p, {});
    QSignalSpy people(state.get(), &ChatPageState::openPeerProfile);
    ChatCard card;
    card.type = QStringLiteral("contact");
    card.accid = QStringLiteral("  ");
    runTask(state->openCard(card));
    // The padded account is trimmed and opens ov3's page, between two cards that cannot be opened.
    card.accid = QStringLiteral(" ov3 ");
    runTask(state->openCard(card));
    // A card message whose card could not be read (a blank account on the wire reads as none).
    auto unreadable = std::make_shared<ChatMessage>();
    // No card is attached, only the kind, which is how a message with an unreadable card arrives
    // here.
    unreadable->id = 91;
    unreadable->kind = QStringLiteral("card");
    state->hooks().openCard(unreadable);
    // One snack came from the blank account above and the second must come from this handler,
    // which gives nothing to wait on.
    ASSERT_TRUE(spinUntil([&] { return snackTexts().size() == 2; }));
    EXPECT_EQ(snackTexts(), (QStringList{"找不到这个联系人", "找不到这个联系人"}));
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people.at(0).at(0).toString(), QStringLiteral("ov3"));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

QString actionsShotPath(const QString &name)
{
    // Without the variable the pictures go next to the test program, so the save checks work on
    // any machine.
    const QByteArray folder = qgetenv("ORVANE_SNAPSHOT_DIR");
    return (folder.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(folder))
           + QLatin1Char('/') + name;
}

// Needs no IM service: the ids are fixed, and the caller's send time decides whether a recall is
// still offered.
ChatMessage actionsShotMessage(Instant sentAt)
{
    ChatMessage mine;
    mine.id = 1;
    mine.senderAccid = QStringLiteral("ov1");
    mine.receiverAccid = QStringLiteral("ov2");
    mine.clientMsgId = QStringLiteral("c-shot");
    mine.serverMsgId = QStringLiteral("5001");
    mine.body = QStringLiteral("今晚七点老地方见");
    mine.sentAt = sentAt;
    return mine;
}

class ChatActionMenuShots : public ChatPageTest
{
};

TEST_F(ChatActionMenuShots, TheMenuOfAnOwnTextListsItsRowsInOrderOverThePage)
{
    ShotFont font;
    // Thirty seconds old, so the recall row is in the menu.
    const ChatMessage mine = actionsShotMessage(time.nowMicros() - 30'000'000);
    MessagesPage page;
    page.items = {mine};
    readPage = [page](QString, ConversationSummary, MessagePageQuery) { return actionsPage(page); };
    ChatPageParams p = params(personRow());
    p.poll = false;
    ChatPage view(p, ovixSnowTheme(), services());
    view.resize(720, 560);
    view.show();
    waitLoaded(view.state());

    // The task stays open until a row is clicked, so the menu can be examined in between.
    auto opening = view.state().onLongPress(mine);
    QWidget *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = view.window()->findChild<QWidget *>("chatActionMenu")) != nullptr; }));
    QTest::qWait(400); // the sheet's rise
    QStringList keys;
    // Reads the names from the real buttons, so this checks the order of the widgets and not only
    // that of the row list.
    for (const QAbstractButton *row : menu->findChildren<QAbstractButton *>())
        keys.append(row->objectName());
    EXPECT_EQ(keys, (QStringList{"chatAction-recall", "chatAction-quote", "chatAction-copy", "chatAction-forward",
                                 "chatAction-delete", "chatAction-favorite", "chatAction-multi",
                                 "chatAction-recall-cancel"}));
    EXPECT_TRUE(view.window()->grab().toImage().save(actionsShotPath(QStringLiteral("chat_action_menu.png"))));

    QGuiApplication::clipboard()->setText(QString());
    menu->findChild<QAbstractButton *>("chatAction-copy")->click();
    // The copy is done by the waiting action after the click, so the task must finish before the
    // clipboard is read.
    runTask(std::move(opening));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("今晚七点老地方见"));

    // The edit dialog as the team owner sees it, over the same page.
    auto editing = showChatEditDialog(&view, ovixSnowTheme(), QStringLiteral("原来的话"));
    QPlainTextEdit *field = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (field = view.window()->findChild<QPlainTextEdit *>("chatEditMessageField")) != nullptr;
    }));
    QTest::qWait(400);
    // The field starts with the current text, and the answer below comes back trimmed although the
    // field holds padding.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("原来的话"));
    field->setPlainText(QStringLiteral("  改过的话 "));
    EXPECT_TRUE(view.window()->grab().toImage().save(actionsShotPath(QStringLiteral("chat_edit_dialog.png"))));
    view.window()->findChild<QAbstractButton *>("chatEditMessageConfirm")->click();
    EXPECT_EQ(runTask(std::move(editing)), QStringLiteral("改过的话"));
}

TEST_F(ChatActionMenuShots, EveryActionRowButCancelCarriesItsMark)
{
    ShotFont font;
    // The rows are written out by hand because no single message offers all of them: voice text,
    // for instance, takes the place of copy.
    const QList<ChatMenuRow> rows{
        {QStringLiteral("撤回"), QStringLiteral("chatAction-recall"), QStringLiteral("recall")},
        {QStringLiteral("取消置顶"), QStringLiteral("chatAction-unpin"), QStringLiteral("unpin")},
        {QStringLiteral("引用"), QStringLiteral("chatAction-quote"), QStringLiteral("quote")},
        {QStringLiteral("复制"), QStringLiteral("chatAction-copy"), QStringLiteral("copy")},
        {QStringLiteral("编辑"), QStringLiteral("chatAction-edit"), QStringLiteral("edit")},
        {QStringLiteral("转文字"), QStringLiteral("chatAction-voice2text"), QStringLiteral("voice2text")},
        {QStringLiteral("转发"), QStringLiteral("chatAction-forward"), QStringLiteral("forward")},
        {QStringLiteral("删除"), QStringLiteral("chatAction-delete"), QStringLiteral("delete")},
        {QStringLiteral("收藏"), QStringLiteral("chatAction-favorite"), QStringLiteral("favorite")},
        {QStringLiteral("多选"), QStringLiteral("chatAction-multi"), QStringLiteral("multi")},
        {QStringLiteral("取消"), QStringLiteral("chatAction-recall-cancel"), QStringLiteral("cancel")},
    };
    for (const ChatMenuRow &row : rows)
        EXPECT_EQ(chatActionIconFor(row.result).has_value(), row.result != QLatin1String("cancel"))
            << row.result.toStdString();

    QWidget window;
    window.resize(720, 680);
    window.show();
    auto showing = showChatActionMenu(&window, ovixSnowTheme(), rows);
    QWidget *menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = window.findChild<QWidget *>("chatActionMenu")) != nullptr; }));
    QTest::qWait(400); // the sheet's rise
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(actionsShotPath(QStringLiteral("chat_action_menu_icons.png"))));

    // The card's top corners show the backdrop, not a square of the sheet's colour.
    const QWidget *card = window.findChild<QWidget *>("twinShowerCard");
    ASSERT_NE(card, nullptr);
    const QPoint corner = card->mapTo(&window, QPoint(0, 0));
    // A point 20 pixels in from the right edge at half height, taken as the colour of the card's
    // surface.
    const QPoint inside = card->mapTo(&window, QPoint(card->width() - 20, card->height() / 2));
    const QRgb surface = shot.pixel(inside);
    // One pixel in from each top corner. If the corner were not rounded, it would have the
    // surface's colour; width minus 2 is the mirror of 1 on the right side.
    EXPECT_NE(shot.pixel(corner + QPoint(1, 1)), surface);
    EXPECT_NE(shot.pixel(corner + QPoint(card->width() - 2, 1)), surface);

    // A tap answers the row's word.
    auto *edit = menu->findChild<QAbstractButton *>("chatAction-edit");
    ASSERT_NE(edit, nullptr);
    // The click closes the menu and ends the waiting task with the row's result, not its label or
    // key.
    edit->click();
    EXPECT_EQ(runTask(std::move(showing)), QStringLiteral("edit"));
}

} // namespace
} // namespace orvane::test
