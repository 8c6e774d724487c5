/*
 * These tests check the pure decisions behind a message's long-press menu, with no page or
 * network. A message and a context (who is looking, the time, the team role, blocking flags) go
 * into one function, and the tests compare the rows it returns, their order included. The message
 * helper dates messages back from a fixed clock, so the age limits can be tested exactly. The
 * second half covers what happens after a choice: which way a delete takes, and whether an edited
 * text is accepted.
 */
#include "chat/chat_message_menu.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr Instant kMenuNow = 1'709'798'400'000'000; // 2024-03-07T08:00:00Z
constexpr Instant kMenuSecond = 1'000'000;

// The age is subtracted from the fixed clock, so a negative age dates the message in the future.
// Both ids are filled in, which the pin row needs.
ChatMessage menuMessage(const char *sender, Instant age, const char *kind = "text")
{
    ChatMessage m;
    m.id = 11;
    m.senderAccid = QString::fromLatin1(sender);
    m.clientMsgId = QStringLiteral("c11");
    m.serverMsgId = QStringLiteral("s11");
    m.kind = QString::fromLatin1(kind);
    m.body = QStringLiteral("你好");
    m.sentAt = kMenuNow - age;
    return m;
}

ChatMenuContext menuContext(bool team = false, const char *role = "")
{
    ChatMenuContext c;
    c.selfAccid = QStringLiteral("ov1");
    c.now = kMenuNow;
    c.isTeam = team;
    c.selfRole = QString::fromLatin1(role);
    // The viewer owns the team only in the "owner" role. Otherwise ov9 does, an account that sends
    // none of the test messages, so no manager or member is taken for the owner by accident.
    c.teamOwnerAccid = team && c.selfRole == QLatin1String("owner") ? c.selfAccid : QStringLiteral("ov9");
    c.quoteName = QStringLiteral("某人");
    return c;
}

QStringList menuLabels(const ChatMessageMenu &menu)
{
    QStringList labels;
    for (const ChatMenuRow &row : menu.rows)
        labels.append(row.label);
    return labels;
}

TEST(ChatMessageMenu, OwnTextInAOneToOneChat)
{
    const QStringList tail = {"转发", "删除", "收藏", "多选", "取消"};
    // 100 seconds is still inside the sender's recall window and 106 seconds is past it; past it
    // only the recall row goes and the rest keeps its order.
    const ChatMessageMenu at100 = chatMessageMenu(menuMessage("ov1", 100 * kMenuSecond), menuContext());
    EXPECT_EQ(menuLabels(at100), QStringList({"撤回", "引用", "复制"}) + tail);
    EXPECT_EQ(at100.rows.first(), (ChatMenuRow{QStringLiteral("撤回"), QStringLiteral("chatAction-recall"),
                                               QStringLiteral("recall")}));
    EXPECT_EQ(at100.rows.last().key, QStringLiteral("chatAction-recall-cancel"));
    EXPECT_EQ(at100.quote->name, QStringLiteral("某人"));
    EXPECT_EQ(menuLabels(chatMessageMenu(menuMessage("ov1", 106 * kMenuSecond), menuContext())),
              QStringList({"引用", "复制"}) + tail);
    // Dated ahead of the local clock: still the sender's to recall.
    EXPECT_TRUE(chatMessageMenu(menuMessage("ov1", -10 * kMenuSecond), menuContext()).recallAllowed);
    EXPECT_FALSE(chatMessageMenu(menuMessage("ov2", 1 * kMenuSecond), menuContext()).recallAllowed);
}

TEST(ChatMessageMenu, TeamRoles)
{
    const Instant week = 7 * 24 * 3600 * kMenuSecond;
    const struct
    {
        // The owner recalls another's message at any age tested, but an own one of 180 seconds is
        // past the sender's window. Editing is still offered at 6 days and gone at a week and a
        // second. A manager recalls others' messages but neither pins nor edits, and a member
        // recalls only an own, recent one.
        const char *role;
        const char *sender;
        Instant age;
        QStringList head;
    } cases[] = {
        {"owner", "ov2", week + kMenuSecond, {"撤回", "置顶", "引用", "复制"}},
        {"owner", "ov2", 6 * 24 * 3600 * kMenuSecond, {"撤回", "置顶", "引用", "复制", "编辑"}},
        {"owner", "ov1", 180 * kMenuSecond, {"置顶", "引用", "复制", "编辑"}},
        {"manager", "ov2", week, {"撤回", "引用", "复制"}},
        {"member", "ov2", 10 * kMenuSecond, {"引用", "复制"}},
        {"member", "ov1", 10 * kMenuSecond, {"撤回", "引用", "复制"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.sender);
        const ChatMessageMenu menu = chatMessageMenu(menuMessage(c.sender, c.age), menuContext(true, c.role));
        EXPECT_EQ(menuLabels(menu).mid(0, c.head.size()), c.head);
        // The five rows every case shares (forward, delete, favourite, multi-select, cancel)
        // follow the head, so an extra row in between would show up here.
        EXPECT_EQ(menu.rows.size(), c.head.size() + 5);
    }

    ChatMenuContext owner = menuContext(true, "owner");
    owner.pinned = true;
    const ChatMessageMenu pinned = chatMessageMenu(menuMessage("ov2", kMenuSecond), owner);
    EXPECT_EQ(pinned.rows[1], (ChatMenuRow{QStringLiteral("取消置顶"), QStringLiteral("chatAction-unpin"),
                                           QStringLiteral("unpin")}));
    // A local copy without ids cannot be pinned.
    ChatMessage local = menuMessage("ov2", kMenuSecond);
    // The context still says pinned, so the row disappears because of the missing ids alone.
    local.id = -1;
    local.serverMsgId.reset();
    EXPECT_FALSE(menuLabels(chatMessageMenu(local, owner)).contains(QStringLiteral("取消置顶")));
}

TEST(ChatMessageMenu, BlockedTeamsAndSpecialMessages)
{
    ChatMenuContext owner = menuContext(true, "owner");
    // With both flags set, recall, pin and quote go, while editing and the rows that act on a copy
    // stay.
    owner.teamWriteBlocked = true;
    owner.outgoingBlocked = true;
    const QStringList blocked = menuLabels(chatMessageMenu(menuMessage("ov1", kMenuSecond), owner));
    EXPECT_EQ(blocked, (QStringList{"复制", "编辑", "转发", "删除", "收藏", "多选", "取消"}));

    ChatMenuContext muted = menuContext(true, "member");
    // This flag alone takes away quoting, since a quote leads to a new message; a recent own
    // message can still be recalled.
    muted.outgoingBlocked = true;
    EXPECT_EQ(menuLabels(chatMessageMenu(menuMessage("ov1", kMenuSecond), muted)).mid(0, 2),
              (QStringList{"撤回", "复制"}));

    ChatMessage recalled = menuMessage("ov1", kMenuSecond);
    recalled.status = QStringLiteral("recalled");
    // A recalled message has no menu at all, not even a cancel row.
    EXPECT_TRUE(chatMessageMenu(recalled, menuContext()).rows.isEmpty());

    ChatMessage failed = menuMessage("ov1", kMenuSecond);
    // The message is one second old, so age would allow a recall; its failed status is what
    // removes the row.
    failed.status = QStringLiteral("failed");
    EXPECT_EQ(menuLabels(chatMessageMenu(failed, menuContext(true, "owner"))).mid(0, 3),
              (QStringList{"置顶", "引用", "复制"}));

    ChatMessage audio = menuMessage("ov2", kMenuSecond, "audio");
    // A voice message gets the transcription row where a text has copy, and only while its media
    // has a url; clearing the url below removes the row.
    audio.media = ChatMedia{};
    audio.media->url = QStringLiteral("https://files.example/a.aac");
    EXPECT_EQ(menuLabels(chatMessageMenu(audio, menuContext())).mid(0, 2), (QStringList{"引用", "转文字"}));
    ChatMenuContext shown = menuContext();
    shown.voiceTextShown = true;
    EXPECT_EQ(menuLabels(chatMessageMenu(audio, shown))[1], QStringLiteral("收起文字"));
    audio.media->url.clear();
    EXPECT_FALSE(menuLabels(chatMessageMenu(audio, menuContext())).contains(QStringLiteral("转文字")));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(ChatMessageActions, DeletePlans)
{
    const struct
    {
        const char *kind;
        const char *status;
        // A pending text cannot be taken back, so its delete is refused, while a pending image is
        // cancelled first. A failed message is removed only from this device, and a sent one is
        // deleted through the IM service.
        ChatDeletePlan plan;
    } cases[] = {
        {"text", "pending", ChatDeletePlan::refuse},
        {"image", "pending", ChatDeletePlan::cancelThenRemove},
        {"text", "failed", ChatDeletePlan::removeLocally},
        {"file", "failed", ChatDeletePlan::removeLocally},
        {"text", "sent", ChatDeletePlan::throughIm},
    };
    for (const auto &c : cases) {
        ChatMessage m;
        m.kind = QString::fromLatin1(c.kind);
        m.status = QString::fromLatin1(c.status);
        EXPECT_EQ(chatDeletePlanOf(m), c.plan) << c.kind << " " << c.status;
    }
}

TEST(ChatMessageActions, EditTexts)
{
    ChatMessage m;
    m.body = QStringLiteral(" 原文 ");
    EXPECT_EQ(chatCheckEditText(QStringLiteral("  "), m).refusal, QStringLiteral("正文不能为空"));
    // Both sides are trimmed before comparing, so changing only the outer blanks counts as
    // unchanged, although the stored body is itself padded.
    EXPECT_TRUE(chatCheckEditText(QStringLiteral(" 原文  "), m).unchanged);
    // The limit is inclusive: 5001 characters are refused and exactly 5000 pass.
    EXPECT_EQ(chatCheckEditText(QString(5001, QLatin1Char('x')), m).refusal, QStringLiteral("文本消息上限 5000 字符"));
    const ChatEditCheck ok = chatCheckEditText(QString(5000, QLatin1Char('x')), m);
    EXPECT_EQ(ok.refusal, std::nullopt);
    EXPECT_FALSE(ok.unchanged);
    EXPECT_EQ(ok.text.size(), 5000);
}

} // namespace
} // namespace orvane
