/*
 * Checks who may recall a message and when, which notices stay behind for recalled messages that
 * drop out of the history, and which text a failed recall shows. All of it runs on plain values
 * with a fixed present time, so no clock, server or page is involved.
 */
#include "chat/chat_recall.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "imsdk/nim_codes.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A fixed present in microseconds; ages are subtracted from it, which keeps the window's edge
// exact to the microsecond.
constexpr Instant kRecallNow = 1'709'798'400'000'000;

ChatMessage recallMessage(const char *sender, Instant sentAt, const char *status = "sent")
{
    ChatMessage m;
    m.id = 5;
    m.senderAccid = QString::fromLatin1(sender);
    m.clientMsgId = QStringLiteral("c5");
    m.sentAt = sentAt;
    m.status = QString::fromLatin1(status);
    return m;
}

TEST(ChatRecallRule, WindowRolesAndStates)
{
    const Instant window = kRecallWindowMicros;
    // Starting from Instant(7) makes the whole product 64 bits wide; 604'800'000'000 would
    // overflow a 32-bit int.
    const Instant week = Instant(7) * 24 * 3600 * 1'000'000;
    const struct
    {
        const char *name;
        const char *sender;
        // Microseconds from sending to now. A negative age dates the message ahead of now, as a
        // sender's fast clock would.
        Instant age;
        const char *status;
        bool team;
        // The role of the asking account, ov1. One row passes owner outside a team, where it must
        // give no right over the peer's message.
        const char *role;
        bool allowed;
    } cases[] = {
        {"own at exactly 105 s", "ov1", window, "sent", false, "", true},
        {"own 1 us later", "ov1", window + 1, "sent", false, "", false},
        {"own dated 10 s ahead", "ov1", -10'000'000, "sent", false, "", true},
        {"own pending", "ov1", 0, "pending", false, "", false},
        {"own failed", "ov1", 0, "failed", false, "", false},
        {"own recalled", "ov1", 0, "recalled", false, "", false},
        {"owner's own after 3 minutes", "ov1", 180'000'000, "sent", true, "owner", false},
        {"peer's in a one-to-one chat", "ov2", 0, "sent", false, "owner", false},
        {"member's last week, owner", "ov2", week, "sent", true, "owner", true},
        {"member's last week, manager", "ov2", week, "sent", true, "manager", true},
        {"member's, member", "ov2", 0, "sent", true, "member", false},
        {"member's failed, manager", "ov2", 0, "failed", true, "manager", false},
    };
    // The rows show two separate rules. One's own message must be sent and within the window, edge
    // included, and being owner does not extend that. Another member's message needs a team and
    // the role of owner or manager, and then its age does not count: a week is fine.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canRecallMessage(recallMessage(c.sender, kRecallNow - c.age, c.status), QStringLiteral("ov1"),
                                   kRecallNow, c.team, QString::fromLatin1(c.role)),
                  c.allowed);
    }
    // The status still says sent here, so the flag alone has to refuse a second recall.
    ChatMessage marked = recallMessage("ov1", kRecallNow);
    marked.recalled = true;
    EXPECT_FALSE(canRecallMessage(marked, QStringLiteral("ov1"), kRecallNow, false, QString()));
}

TEST(ChatRecallNotices, DroppedRecallsKeepOneLineEach)
{
    const auto shared = [](ChatMessage m) { return std::make_shared<const ChatMessage>(std::move(m)); };
    ChatMessage mine = recallMessage("ov1", 100, "recalled");
    mine.clientMsgId = QStringLiteral("c1");
    ChatMessage theirs = recallMessage("ov2", 200);
    // With no client id the notice is anchored by the server id with an s: prefix, while a client
    // id is used bare, as c1 below. This message is recalled by its flag and the others by their
    // status.
    theirs.clientMsgId.clear();
    theirs.serverMsgId = QStringLiteral("s2");
    theirs.recalled = true;
    ChatMessage stays = recallMessage("ov2", 300, "recalled");
    stays.clientMsgId = QStringLiteral("c3");
    const ChatMessage plain = recallMessage("ov2", 400);

    // mine stands here twice but may leave one line only. stays is also in the incoming history,
    // so it was not dropped, and plain was dropped without being recalled; neither leaves a line.
    const ChatHistory current = {shared(mine), shared(theirs), shared(mine), shared(stays), shared(plain)};
    const ChatHistory incoming = {shared(stays)};
    const QList<ChatRecallLine> lines = recallNoticesForDropped(true, QStringLiteral("ov1"), incoming, current);
    EXPECT_EQ(lines, (QList<ChatRecallLine>{{QStringLiteral("c1"), 100, QStringLiteral("你撤回了一条消息")},
                                            {QStringLiteral("s:s2"), 200, QStringLiteral("对方撤回了一条消息")}}));
    EXPECT_TRUE(recallNoticesForDropped(false, QStringLiteral("ov1"), incoming, current).isEmpty());
}

TEST(ChatRecallFailures, TextsByCodeAndStatus)
{
    EXPECT_EQ(revokeOthersFailureText({true, std::nullopt, false}), std::nullopt);
    EXPECT_EQ(revokeOthersFailureText({false, std::nullopt, true}), QStringLiteral("云信没有这条消息，无法撤回"));
    EXPECT_EQ(revokeOthersFailureText({false, nimcode::kRevokeNoPermission, false}),
              QStringLiteral("没有权限撤回这条消息"));
    EXPECT_EQ(revokeOthersFailureText({false, nimcode::kRevokeNotOwnMessage, false}),
              QStringLiteral("没有权限撤回这条消息"));
    EXPECT_EQ(revokeOthersFailureText({false, nimcode::kRevokeWindowPassed, false}),
              QStringLiteral("已超过可撤回时间，不能撤回"));
    // A code without a text of its own falls back to the general one.
    EXPECT_EQ(revokeOthersFailureText({false, 500, false}), QStringLiteral("撤回失败，请稍后重试"));

    // The parameter is auto so that make_exception_ptr stores the failure under its own type; a
    // common base type would slice it.
    const auto textOf = [](auto failure) { return recallFailureText(std::make_exception_ptr(failure)); };
    EXPECT_EQ(textOf(CoreException(409, QStringLiteral("x"))), QStringLiteral("超过 2 分钟，不能撤回"));
    EXPECT_EQ(textOf(CoreException(404, QStringLiteral("x"))), QStringLiteral("消息不存在"));
    EXPECT_EQ(textOf(CoreException(403, QStringLiteral("x"))), QStringLiteral("只能撤回自己发的消息"));
    EXPECT_EQ(textOf(CoreException(500, QStringLiteral("x"))), QStringLiteral("撤回失败，请稍后重试"));
    // A failure that is no CoreException has no status to go by and gets the same text as an
    // unlisted status.
    EXPECT_EQ(textOf(StateError(QStringLiteral("x"))), QStringLiteral("撤回失败，请稍后重试"));
}

} // namespace
} // namespace orvane
