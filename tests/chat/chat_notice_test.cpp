/*
 * Covers two features of team chats: a notice that clears a team's history on this device, and
 * announcements that prompt when their content hash is unknown. The clear tests build a message,
 * run it through the handler against in-memory services, then look at the recorded clear requests
 * and the stored clear time. The announcement tests check the hash, the decision made from it and
 * the per-account store of seen hashes. Coroutines are run to their end by runTask, so each
 * expectation sees finished work.
 */
#include "chat/chat_clear_store.h"
#include "chat/chat_notice.h"
#include "chat/screens/chat_page_team_announcement.h"
#include "core/transport/errors.h"
#include "im/teams/team_notice_line.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The account comes first and the team id last; the tests below expect the clear time under "me"
// and the owner lookup to recognise "t1".
const QString kTeamConversation = QStringLiteral("me|2|t1");

struct NoticeClearCase
{
    const char *name;
    // std::nullopt stands for a message that has no extension at all, which differs from one whose
    // extension is broken JSON.
    std::optional<QString> extension;
    std::optional<QString> text;
    bool tip;
    bool clears;
};

TEST(TeamClearNotice, TwoOfTheThreeMarksMakeANotice)
{
    const QString sentence = QStringLiteral("群主清空了本群聊天记录");
    // The three marks are the tip type, the sentence and a team_clear of numeric 1. A tip with the
    // sentence scores two and is a notice; the mark with "hi" in plain text scores one and is not.
    // Spaces around the sentence or inside the JSON do no harm, but the string "1" and true do not
    // count as the mark.
    const QList<NoticeClearCase> cases = {
        {"tip with the sentence", std::nullopt, sentence, true, true},
        {"plain text with the sentence", std::nullopt, sentence, false, false},
        {"text with the sentence and the mark", QStringLiteral(R"({"team_clear":1})"), QStringLiteral(" ") + sentence,
         false, true},
        {"text mark \"1\" does not count", QStringLiteral(R"({"team_clear":"1"})"), sentence, false, false},
        {"true does not count", QStringLiteral(R"({"team_clear":true})"), sentence, false, false},
        {"tip with the mark and any text", QStringLiteral(R"( {"team_clear": 1} )"), QStringLiteral("随便"), true,
         true},
        {"the mark alone", QStringLiteral(R"({"team_clear":1})"), QStringLiteral("hi"), false, false},
        {"a tip alone", std::nullopt, QStringLiteral("hi"), true, false},
        {"broken extension", QStringLiteral("{team_clear:1"), QStringLiteral("hi"), true, false},
        {"an array is no mark", QStringLiteral("[1]"), sentence, false, false},
    };
    for (const NoticeClearCase &c : cases)
        EXPECT_EQ(isTeamClearNotice(c.extension, c.text, c.tip), c.clears) << c.name;
}

// A stand-in for the SDK's history clear and the team owner lookup.
struct TeamClearBed
{
    // The services keep raw pointers to this object and its members, so a bed has to stay where it
    // was built: a copy would still record into the first one.
    TeamClearBed()
    {
        // This lambda is not a coroutine itself, so the request is recorded as soon as it is
        // called, before the returned task is awaited.
        services.clearIm = [this](YunxinClearHistoryRequest request) -> QCoro::Task<void> {
            clears.append(request);
            return nothing();
        };
        services.teamOwner = [this](QString teamId, NimConversationType) { return ownerOf(teamId); };
        services.isSystemAccount = [](const QString &account) { return account == QLatin1String("system"); };
        services.clearStore = &store;
        services.clock = &time;
    }

    static QCoro::Task<void> nothing() { co_return; }
    // The id is taken by value so that the coroutine owns it for as long as it runs. Team "t1" is
    // owned by "boss"; other ids give no owner.
    QCoro::Task<std::optional<QString>> ownerOf(QString teamId)
    {
        ownerLookups.append(teamId);
        co_return teamId == QLatin1String("t1") ? std::optional<QString>(QStringLiteral("boss")) : std::nullopt;
    }

    // Carries all three marks, so whether it is accepted depends on the sender and the
    // conversation alone.
    NimMessage notice(const QString &sender, const QString &conversationId = kTeamConversation) const
    {
        NimMessage message;
        message.messageType = NimMessageType::Tip;
        message.text = QStringLiteral("群主清空了本群聊天记录");
        message.serverExtension = QStringLiteral(R"({"team_clear":1})");
        message.senderId = sender;
        message.conversationId = conversationId;
        // The type is read from the middle part of the id: "me|1|boss" becomes P2p and "me|2|t1"
        // becomes Team.
        message.conversationType = conversationId.contains(QLatin1String("|1|")) ? NimConversationType::P2p
                                                                                  : NimConversationType::Team;
        return message;
    }

    bool apply(const NimMessage &message) { return runTask(applyTeamClearNotice(message, services)); }

    ManualTime time;
    // Must be declared before store, which is initialised from it; members are built in
    // declaration order.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ChatClearStore store{storage};
    TeamClearNoticeServices services;
    QList<YunxinClearHistoryRequest> clears;
    QStringList ownerLookups;
};

TEST(TeamClearNotice, TheOwnersNoticeClearsThisDeviceOnlyAndLeavesAMark)
{
    TeamClearBed bed;
    EXPECT_TRUE(bed.apply(bed.notice(QStringLiteral("boss"))));
    ASSERT_EQ(bed.clears.size(), 1);
    EXPECT_EQ(bed.clears[0].conversationId, kTeamConversation);
    EXPECT_FALSE(bed.clears[0].deleteRoam) << "the owner's clear already took the service's copies";
    EXPECT_FALSE(bed.clears[0].onlineSync);
    // An exact match is possible because the handler reads the same manual clock, which this test
    // does not move.
    EXPECT_EQ(bed.store.clearedAt(QStringLiteral("me"), kTeamConversation), bed.time.nowMicros())
        << "keyed by the IM conversation id, for the account that id names";

    // The account "system" is not the owner of t1, so acceptance here rests on isSystemAccount.
    // The count reaching 2 shows that an earlier clear of the same team does not stop a later one.
    EXPECT_TRUE(bed.apply(bed.notice(QStringLiteral("system")))) << "a system account speaks for the team";
    EXPECT_EQ(bed.clears.size(), 2);
}

TEST(TeamClearNotice, NoticesFromAnyoneButTheOwnerOrOutsideATeamChangeNothing)
{
    TeamClearBed bed;
    EXPECT_FALSE(bed.apply(bed.notice(QStringLiteral("member7")))) << "a member sending the marks";
    EXPECT_FALSE(bed.apply(bed.notice(QStringLiteral("boss"), QStringLiteral("me|1|boss")))) << "one-to-one";
    EXPECT_FALSE(bed.apply(bed.notice(QString()))) << "no sender";
    // The lookup for "t9" returns no owner, and an unknown owner must refuse the notice even when
    // the sender is "boss".
    EXPECT_FALSE(bed.apply(bed.notice(QStringLiteral("boss"), QStringLiteral("me|2|t9")))) << "owner unknown";
    // The sender is the real owner here, so the refusal comes from the marks: with the type and
    // extension changed, one of three is left.
    NimMessage plain = bed.notice(QStringLiteral("boss"));
    plain.messageType = NimMessageType::Text;
    plain.serverExtension.reset();
    EXPECT_FALSE(bed.apply(plain)) << "the sentence alone in a text";
    // All five attempts share one bed, so these last checks would catch a clear or a stored time
    // caused by any of them.
    EXPECT_TRUE(bed.clears.isEmpty());
    EXPECT_FALSE(bed.store.clearedAt(QStringLiteral("me"), kTeamConversation).has_value());
}

TEST(TeamClearNotice, AClearWithoutAConversationIdFails)
{
    TeamClearBed bed;
    // An id made of spaces counts as missing. The error has to come before clearIm is called, as
    // the empty list of requests confirms.
    EXPECT_THROW(runTask(clearTeamHistoryLocal(QStringLiteral("  "), bed.services)), StateError);
    EXPECT_TRUE(bed.clears.isEmpty());
}

TEST(TeamNoticeLine, CodesOfEveryTypeMapToTheirLine)
{
    // A code may arrive as text with spaces around it, and the team name is trimmed before it is
    // added after the colon. Without a name the colon goes too.
    EXPECT_EQ(teamNoticeLine(Json(" 404 "), QStringLiteral(" 周末群 ")), QStringLiteral("群资料已更新：周末群"));
    EXPECT_EQ(teamNoticeLine(Json(" 404 ")), QStringLiteral("群资料已更新"));
    EXPECT_EQ(teamNoticeLine(Json(11)), QStringLiteral("群通知"));
    // A fractional code still finds a specific line, while 11 and a null value get the general
    // one.
    EXPECT_EQ(teamNoticeLine(Json(2.9)), QStringLiteral("有成员退出群聊"));
    EXPECT_EQ(teamNoticeLine(Json()), QStringLiteral("群通知"));
}

TEST(AnnouncementHash, IsFnv1a64OverUtf16CodeUnits)
{
    // Empty input returns the FNV-1a 64-bit offset basis unchanged, since no unit is mixed in. For
    // ASCII text each code unit equals its byte, so "a" and "foobar" give the same values as the
    // usual byte-wise hash.
    EXPECT_EQ(announcementContentHash(QString()), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(announcementContentHash(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
    EXPECT_EQ(announcementContentHash(QStringLiteral("foobar")), QStringLiteral("85944171f73967e8"));
    EXPECT_EQ(announcementContentHash(QStringLiteral("群公告：周五团建")), QStringLiteral("2fd3ae29b7693489"));
    EXPECT_EQ(announcementContentHash(QString::fromUtf8("\xF0\x9F\x91\x8D")), QStringLiteral("e5e2170a2417b0ff"))
        << "a surrogate pair counts as two units";
}

TEST(AnnouncementPrompt, PromptsOnlyAHashNobodyKnows)
{
    using Action = AnnouncementPromptDecision::Action;
    const QString text = QStringLiteral("群公告：周五团建");
    // This is the hash of the same text in the test above, so a change to the hash function breaks
    // both.
    const QString hash = QStringLiteral("2fd3ae29b7693489");
    const QString other = QStringLiteral("0000000000000001");
    // With the flag false the result is None, although the text is present and no hash is known.
    EXPECT_EQ(decideAnnouncementPrompt(text, false, std::nullopt, std::nullopt, std::nullopt).action, Action::None);
    // Blank or absent text gives Forget, and this wins even when all three known hashes are set.
    EXPECT_EQ(decideAnnouncementPrompt(QStringLiteral("  "), true, hash, hash, hash).action, Action::Forget);
    EXPECT_EQ(decideAnnouncementPrompt(std::nullopt, true, std::nullopt, std::nullopt, std::nullopt).action,
              Action::Forget);
    EXPECT_EQ(decideAnnouncementPrompt(text, true, std::nullopt, std::nullopt, std::nullopt),
              (AnnouncementPromptDecision{Action::Prompt, hash}));
    // Known hashes that differ from the current one do not hold the prompt back, so an edited
    // announcement prompts again.
    EXPECT_EQ(decideAnnouncementPrompt(text, true, other, other, other).action, Action::Prompt);
    // One match in any of the three positions is enough to stay quiet, and the last is compared
    // without regard to letter case.
    EXPECT_EQ(decideAnnouncementPrompt(text, true, hash, std::nullopt, std::nullopt).action, Action::None);
    EXPECT_EQ(decideAnnouncementPrompt(text, true, std::nullopt, hash, std::nullopt).action, Action::None);
    EXPECT_EQ(decideAnnouncementPrompt(text, true, std::nullopt, std::nullopt, hash.toUpper()).action, Action::None)
        << "seen on another device";
}

TEST(AnnouncementSeenStore, KeepsEachAccountsHashesPerTeam)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    AnnouncementSeenStore store(storage);
    EXPECT_TRUE(runTask(store.load(QStringLiteral("ov1"))).isEmpty());
    runTask(store.save(QStringLiteral("ov1"), AnnouncementSeenMap{{QStringLiteral("t1"), QStringLiteral("abc")}}));
    // A second store over the same storage has to read the saved map back, which shows that it was
    // written through and not just held by the first object.
    AnnouncementSeenStore again(storage);
    EXPECT_EQ(runTask(again.load(QStringLiteral("ov1"))).value(QStringLiteral("t1")), QStringLiteral("abc"));
    // The other account sees an empty map, so one user's seen announcements do not silence prompts
    // for another on the same device.
    EXPECT_TRUE(runTask(again.load(QStringLiteral("ov2"))).isEmpty());
}

} // namespace
} // namespace orvane::test
