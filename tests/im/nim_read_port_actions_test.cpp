/*
 * Checks the read port's actions on a conversation (mark read, stick on top, look up, mute,
 * delete) and its unread totals, against a scripted SDK and a clock the tests move by hand. A test
 * queues answers for chosen SDK operations, runs the port's task, and then looks at call counts,
 * log lines, stored state or the exact failure text. A queued answer serves one call, after which
 * the service's own answers return, so a script goes in shortly before the call it is meant for.
 */
#include "im/read/nim_read_port.h"
#include "im/read/nim_read_port_support.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"
#include "nim_read_port_fixture.h"
#include "nim_session_fixture.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

// The id as ov1 sees it, own account first; the sender's side of the same conversation is
// "ov2|1|ov1".
const QString kWithOv2 = QStringLiteral("ov1|1|ov2");

// The conversation actions, with ov2's three unread messages in ov1's conversation with ov2.
class ReadPortActions : public ReadPortTest
{
protected:
    // Sign-in comes first because sendToOv1 waits for this client to receive the messages.
    void SetUp() override
    {
        signIn("ov1");
        sendToOv1("ov2", 3);
    }

    // The count is cumulative within a test: a second markConversationRead shows as 2, not 1.
    int calls(NimOp op) { return sdk.script().calls(op); }
    // Both unread helpers dereference the result's data directly, so they suit only conversations
    // the lookup will find.
    int cloudUnread() { return runTask(sdk.conversationService().getConversation(kWithOv2)).data->unreadCount; }
    int localUnread() { return runTask(sdk.localConversationService().getConversation(kWithOv2)).data->unreadCount; }

    // Turns a task's exception into its text so that tests can compare it with EXPECT_EQ. A task
    // that succeeds gives a fixed marker instead, which then shows up in the failed comparison.
    template<typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const std::exception &failure) {
            return failureText(failure);
        }
        return QStringLiteral("(no failure)");
    }

    NimSessionLogCapture log;
};

TEST_F(ReadPortActions, MarkReadCreatesTheCloudConversationOnceAndTakes417AsThere)
{
    // The lookup misses it, so the port creates it; the service says it exists already.
    sdk.script().add(NimOp::CloudGetConversation, NimScriptedAnswer::failure(191006, "conversation not exist"));
    runTask(port->markConversationRead(kWithOv2, false));
    EXPECT_EQ(calls(NimOp::CloudCreateConversation), 1);
    EXPECT_TRUE(port->knowsCloudConversation(kWithOv2));
    EXPECT_TRUE(log.has("createConversation nim=ov1|1|ov2 code=417 localOnly=false"));
    EXPECT_EQ(cloudUnread(), 0);
    EXPECT_EQ(localUnread(), 0);

    // Taken after cloudUnread(), which asks the same service for the conversation, so the
    // comparison below covers the second markConversationRead alone.
    const int lookups = calls(NimOp::CloudGetConversation);
    runTask(port->markConversationRead(kWithOv2, true));
    EXPECT_EQ(calls(NimOp::CloudGetConversation), lookups) << "known: no lookup";
    EXPECT_EQ(calls(NimOp::CloudCreateConversation), 1) << "known: no create";
    // localOnly=true does not skip the cloud steps: both runs went through all four, hence 2 for
    // each.
    EXPECT_EQ(calls(NimOp::CloudMarkConversationRead), 2);
    EXPECT_EQ(calls(NimOp::CloudClearUnreadCountByIds), 2);
    EXPECT_EQ(calls(NimOp::LocalMarkConversationRead), 2);
    EXPECT_EQ(calls(NimOp::LocalClearUnreadCountByIds), 2);
}

TEST_F(ReadPortActions, MarkReadNeverFailsAndLogsEveryFailedStep)
{
    // These two answers throw, while the four below return a failed result; the port has to absorb
    // both kinds.
    sdk.script().add(NimOp::CloudGetConversation, NimScriptedAnswer::throwing(190002, "no logined"));
    sdk.script().add(NimOp::CloudCreateConversation, NimScriptedAnswer::throwing(190002, "no logined"));
    for (NimOp op : {NimOp::CloudMarkConversationRead, NimOp::CloudClearUnreadCountByIds,
                     NimOp::LocalMarkConversationRead, NimOp::LocalClearUnreadCountByIds})
        sdk.script().add(op, NimScriptedAnswer::failure(500, "busy"));

    // Neither the failed lookup nor the failed create ends the run: the four later steps are still
    // tried, as their log lines show.
    EXPECT_NO_THROW(runTask(port->markConversationRead(kWithOv2, true)));
    EXPECT_FALSE(port->knowsCloudConversation(kWithOv2));
    EXPECT_TRUE(log.has("查询云端会话 code=190002"));
    EXPECT_TRUE(log.has("云端会话创建失败 nim=ov1|1|ov2 code=190002 localOnly=true"));
    EXPECT_TRUE(log.has("云端会话已读失败 nim=ov1|1|ov2 code=500 desc=busy localOnly=true"));
    EXPECT_TRUE(log.has("云端清空未读失败 nim=ov1|1|ov2 code=500 desc=busy localOnly=true"));
    EXPECT_TRUE(log.has("本地会话已读失败 nim=ov1|1|ov2 code=500 desc=busy localOnly=true"));
    EXPECT_TRUE(log.has("本地清空未读失败 nim=ov1|1|ov2 code=500 desc=busy localOnly=true"));
    // Both local steps failed, so the three messages from SetUp still count as unread.
    EXPECT_EQ(localUnread(), 3);
}

TEST_F(ReadPortActions, ACloudStepThatDoesNotAnswerIsCutOffAfter3s)
{
    // With the conversation known, the next run skips lookup and create, and its first wait is on
    // the unanswered step. This run also supplies the first of the two local calls counted at the
    // end.
    runTask(port->markConversationRead(kWithOv2, false)); // now known
    sdk.script().add(NimOp::CloudMarkConversationRead, NimScriptedAnswer::noAnswer());
    Started<void> mark(port->markConversationRead(kWithOv2, false));
    // Lets the task reach the silent step and start its timeout before the clock moves; otherwise
    // the 2999 ms might not count towards the 3 s.
    QCoreApplication::processEvents();
    time.advance(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(mark.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(mark.waitDone());
    // The timeout is logged, with code=0 as there is no SDK code for it, but does not reach the
    // caller as an error.
    EXPECT_FALSE(mark.error());
    EXPECT_TRUE(log.has("云端会话已读失败 nim=ov1|1|ov2 code=0 desc=超过3s localOnly=false"));
    EXPECT_EQ(calls(NimOp::LocalMarkConversationRead), 2) << "the later steps still ran";
}

TEST_F(ReadPortActions, StickTopRetriesOnlyAfterTheConversationWasMade)
{
    // The cloud has the conversation: its create answers 417, so the first failure stands.
    sdk.script().add(NimOp::CloudStickTopConversation, NimScriptedAnswer::failure(500, "busy"));
    // The second argument picks the table: false goes to the cloud operation, true to the local
    // one.
    EXPECT_EQ(failureOf(port->stickTopConversation(kWithOv2, false, true)), QStringLiteral("NIM 置顶 失败 code=500 busy"));
    EXPECT_EQ(calls(NimOp::CloudStickTopConversation), 1);
    EXPECT_EQ(calls(NimOp::CloudCreateConversation), 1);

    // The local table lacks ov3's conversation: made, then stuck on top.
    runTask(port->stickTopConversation(QStringLiteral("ov1|1|ov3"), true, true));
    // Two calls: the first finds no conversation, and the second follows its creation.
    EXPECT_EQ(calls(NimOp::LocalStickTopConversation), 2);
    EXPECT_TRUE(runTask(sdk.localConversationService().getConversation(QStringLiteral("ov1|1|ov3"))).data->stickTop);
}

TEST_F(ReadPortActions, LookupAnswersMissingOrFails)
{
    const NimCloudConversationLook found = runTask(port->lookupCloudConversation(kWithOv2));
    EXPECT_TRUE(found.exists);
    const auto last = runTask(sdk.conversationService().getConversation(kWithOv2)).data->lastMessage;
    // Message times are in milliseconds and the port's instants in microseconds, hence the factor
    // 1000.
    EXPECT_EQ(found.lastMessageAt, last->messageRefer.createTime * 1000);

    // A missing conversation is an ordinary answer, not an exception; another code, such as the
    // 500 below, makes the lookup throw.
    EXPECT_EQ(runTask(port->lookupCloudConversation(QStringLiteral("ov1|1|ov3"))),
              NimCloudConversationLook::notExisting());

    sdk.script().add(NimOp::CloudGetConversation, NimScriptedAnswer::failure(500, "boom"));
    EXPECT_EQ(failureOf(port->lookupCloudConversation(kWithOv2)), QStringLiteral("NIM 查询会话 失败 code=500 boom"));
}

TEST_F(ReadPortActions, MuteNeedsAPeer)
{
    // The first argument selects a one-to-one peer or a team. An empty peer is refused before
    // either SDK operation is called, so the sum below is 0.
    EXPECT_EQ(failureOf(port->setConversationMuted(true, 1, QString(), false)), QStringLiteral("缺少对端"));
    EXPECT_EQ(calls(NimOp::SetP2pMessageMuteMode) + calls(NimOp::SetTeamMessageMuteMode), 0);

    runTask(port->setConversationMuted(true, 1, QStringLiteral("ov2"), false));
    EXPECT_EQ(calls(NimOp::SetP2pMessageMuteMode), 1);
    sdk.script().add(NimOp::SetTeamMessageMuteMode, NimScriptedAnswer::failure(404, "team not found"));
    EXPECT_EQ(failureOf(port->setConversationMuted(false, 3, QStringLiteral("t1"), true)),
              QStringLiteral("NIM 免打扰 失败 code=404 team not found"));
}

TEST_F(ReadPortActions, UnreadTotalsAndDeleteKeepingMessages)
{
    EXPECT_EQ(runTask(port->unreadTotal(false)), 3);
    EXPECT_EQ(runTask(port->unreadTotal(true)), 3);
    // Only the local total is scripted to fail, so the error shows that unreadTotal(true) reads
    // the local table and passes its failure on.
    sdk.script().add(NimOp::LocalGetTotalUnreadCount, NimScriptedAnswer::failure(500, "busy"));
    EXPECT_EQ(failureOf(port->unreadTotal(true)), QStringLiteral("NIM 未读 失败 code=500 busy"));

    runTask(port->deleteConversation(kWithOv2, true));
    EXPECT_EQ(runTask(sdk.localConversationService().getConversation(kWithOv2)).code, 191006);
    NimMessageListOption option;
    option.conversationId = kWithOv2;
    // Keeps the query on the local database, where the deletion took place.
    option.onlyLocal = true;
    EXPECT_EQ(runTask(sdk.messageService().getMessageList(option)).data->size(), 3) << "the messages stay";
    // Deleting twice is an error here, unlike mark read. Callers can recognise it by its code: the
    // text alone, wrapped in a new StateError, is enough for nimConversationAlreadyGone.
    const QString again = failureOf(port->deleteConversation(kWithOv2, true));
    EXPECT_TRUE(again.startsWith(QStringLiteral("NIM 删除会话 失败 code=191006")));
    EXPECT_TRUE(nimConversationAlreadyGone(std::make_exception_ptr(StateError(again))));
}

TEST(ReadPortSupport, FailureDescriptionsAndKindNames)
{
    const auto failure = [](const QString &text) { return std::make_exception_ptr(StateError(text)); };
    // The description is what follows the code, trimmed at both ends with inner spaces kept. When
    // nothing is left, or the text has no code, it becomes "unknown".
    EXPECT_EQ(nimFailureDesc(failure("NIM 已读 失败 code=500  busy now ")), QStringLiteral("busy now"));
    EXPECT_EQ(nimFailureDesc(failure("NIM 已读 失败 code=500 ")), QStringLiteral("unknown"));
    EXPECT_EQ(nimFailureDesc(failure("offline")), QStringLiteral("unknown"));
    EXPECT_EQ(nimFailureDesc(std::make_exception_ptr(NimSdkException(414, "bad"))), QStringLiteral("bad"));
    EXPECT_TRUE(nimConversationAlreadyGone(failure("NIM 删除会话 失败 code=191006 gone")));
    // The code is compared as a whole number: 1910066 starts with 191006 but is a different code.
    EXPECT_FALSE(nimConversationAlreadyGone(failure("code=1910066 x")));
    EXPECT_FALSE(nimConversationAlreadyGone(failure("no code")));

    // Custom, Invalid and an absent type all fall back to "text", whereas the value 42 gets no
    // name at all.
    const std::pair<std::optional<NimMessageType>, std::optional<QString>> kinds[] = {
        {NimMessageType::Image, QStringLiteral("image")},  {NimMessageType::Notification, QStringLiteral("notice")},
        {NimMessageType::Tip, QStringLiteral("tip")},      {NimMessageType::Custom, QStringLiteral("text")},
        {NimMessageType::Invalid, QStringLiteral("text")}, {std::nullopt, QStringLiteral("text")},
        {NimMessageType(42), std::nullopt},
    };
    for (const auto &[type, name] : kinds)
        EXPECT_EQ(nimMessageKindName(type), name);
}

} // namespace
} // namespace orvane::test
