/*
 * Checks who may write in a chat and how an open team page keeps that answer current. The first
 * tests call the gate functions directly with hand-built team profiles and a given time. The later
 * ones open a team page against a fake server and drive it with poll passes and team events,
 * watching its signals through spies. They cover a changed role, being removed from the team, the
 * hint shown when writing is locked, and the announcement prompt with its acknowledgement.
 */
#include "chat/screens/chat_page_team_announcement.h"
#include "chat/screens/chat_write_gate.h"
#include "chat_page_fixture.h"
#include "core/base/json_in.h"
#include "core/records/speak_span.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// The fake server counts and answers by method and path, so the team's profile, history, pins and
// acknowledgement are told apart even though they share a prefix.
const QString kGateHistoryRoute = QStringLiteral("GET /api/v1/teams/t1/history");
const QString kGateTeamRoute = QStringLiteral("GET /api/v1/teams/t1");
const QString kGatePinsRoute = QStringLiteral("GET /api/v1/teams/t1/pinned");
const QString kGateAckRoute = QStringLiteral("POST /api/v1/teams/t1/announcement-read");

// Builds team t1 with ov2 at index 0 and the account ov1 at index 1. Tests that edit members by
// index rely on this order.
TeamProfile gateTeam(int mode, const QString &ownRole, bool ownMuted = false)
{
    TeamProfile team;
    team.teamId = QStringLiteral("t1");
    team.chatBannedMode = mode;
    TeamMemberInfo own;
    own.accid = QStringLiteral("ov1");
    own.role = ownRole;
    own.chatBanned = ownMuted;
    TeamMemberInfo other;
    // No role or mute is set for the other member, so the gate's answer has to come from the entry
    // whose accid matches, not from the first one.
    other.accid = QStringLiteral("ov2");
    team.members = {other, own};
    return team;
}

// One row of the table below: what goes into the gate, whether writing is blocked, and the mute
// text if a mute is the reason.
struct GateCase
{
    const char *name;
    bool isTeam;
    std::optional<TeamProfile> team;
    TeamLockState lock;
    bool blocked;
    QString notice; // the mute notice where a mute blocks
};

TEST(ChatWriteGate, TeamLocksMutesAndRolesDecideWhoMayWrite)
{
    // Microseconds, like every Instant here. No profile in the table has speaking windows, so the
    // results do not hang on the hour.
    const Instant now = 1'700'000'000'000'000;
    // The lock state counts even without a profile: a banned team blocks before it is loaded,
    // while an unlocked team that is not loaded yet lets the user write. A one-to-one chat ignores
    // the profile, even one with mode 3.
    const QList<GateCase> cases = {
        {"mode 1 blocks a member", true, gateTeam(1, QStringLiteral("member")), TeamLockState::None, true,
         QStringLiteral("全员禁言中，仅群主与管理员可发言")},
        {"mode 1 lets a manager speak", true, gateTeam(1, QStringLiteral("manager")), TeamLockState::None, false, {}},
        {"mode 1 lets the owner speak", true, gateTeam(1, QStringLiteral("owner")), TeamLockState::None, false, {}},
        {"mode 3 blocks the owner too", true, gateTeam(3, QStringLiteral("owner")), TeamLockState::None, true,
         QStringLiteral("全员禁言中（含群主），解除后可发言")},
        {"mode 2 blocks nobody", true, gateTeam(2, QStringLiteral("member")), TeamLockState::None, false, {}},
        {"an own mute", true, gateTeam(0, QStringLiteral("owner"), true), TeamLockState::None, true,
         QStringLiteral("你已被禁言，无法发送消息")},
        {"a frozen team", true, gateTeam(0, QStringLiteral("owner")), TeamLockState::Frozen, true, {}},
        {"a banned team before it is loaded", true, std::nullopt, TeamLockState::Banned, true, {}},
        {"a team not yet loaded", true, std::nullopt, TeamLockState::None, false, {}},
        {"a one-to-one chat", false, gateTeam(3, QStringLiteral("member"), false), TeamLockState::None, false, {}},
    };
    for (const GateCase &c : cases) {
        const ChatWriteGate gate = chatWriteGateOf(c.isTeam, c.team, c.lock, QStringLiteral("ov1"), now);
        EXPECT_EQ(gate.outgoingBlocked(), c.blocked) << c.name;
        // An empty notice means that the text is not compared. The frozen and banned rows block
        // through the lock and check just the blocking.
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(gate.muteNotice(), c.notice) << c.name;
        }
    }
}

TEST(ChatWriteGate, SpeakingWindowsHoldMembersButNotStaff)
{
    // 08:00 UTC is 16:00 in UTC+8: outside a 09:00-12:00 window.
    const Instant now = QDateTime(QDate(2024, 3, 7), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    TeamProfile team = gateTeam(0, QStringLiteral("member"));
    // Spans count minutes from midnight: 540 to 720 here, while 16:00 is minute 960 and so falls
    // outside.
    team.speakWindows = {SpeakSpan{9 * 60, 12 * 60}};
    const ChatWriteGate member = chatWriteGateOf(true, team, TeamLockState::None, QStringLiteral("ov1"), now);
    EXPECT_TRUE(member.speakWindowBlocked);
    EXPECT_TRUE(member.outgoingBlocked());
    // Builds the expected text with the same function from the same spans, so rewording the
    // message does not break this test.
    EXPECT_EQ(member.speakWindowNotice, speakWindowsClosedMessage(team.speakWindows));
    // Index 1 is ov1. As a manager the account may write at the same moment and with the same
    // windows that held it as a member.
    team.members[1].role = QStringLiteral("manager");
    EXPECT_FALSE(chatWriteGateOf(true, team, TeamLockState::None, QStringLiteral("ov1"), now).outgoingBlocked());
    // Minutes 900 to 1020 contain minute 960, so the plain member may write again.
    team.speakWindows = {SpeakSpan{15 * 60, 17 * 60}};
    team.members[1].role = QStringLiteral("member");
    EXPECT_FALSE(chatWriteGateOf(true, team, TeamLockState::None, QStringLiteral("ov1"), now).outgoingBlocked());
}

// Each case copies the base profile and changes one thing, so a failure points at the field
// concerned. Name and announcement are changed together because neither may count.
TEST(ChatTeamGate, OnlyWhatDecidesSendingCountsAsAChange)
{
    const TeamProfile base = gateTeam(0, QStringLiteral("member"));
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(std::nullopt, base)) << "a first profile always applies";
    TeamProfile renamed = base;
    renamed.name = QStringLiteral("新名字");
    renamed.announcement = QStringLiteral("新公告");
    EXPECT_TRUE(ChatPageState::teamGateUnchanged(base, renamed));
    TeamProfile promoted = base;
    promoted.members[1].role = QStringLiteral("manager");
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, promoted));
    TeamProfile muted = base;
    // Index 0 is ov2: a mute of another member counts as a change too, not just one of the own
    // account.
    muted.members[0].chatBanned = true;
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, muted));
    TeamProfile muteAll = base;
    muteAll.chatBannedMode = 1;
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, muteAll));
    TeamProfile windows = base;
    windows.speakWindows = {SpeakSpan{60, 120}};
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, windows));
    TeamProfile locked = base;
    locked.status = QStringLiteral("banned");
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, locked));
    TeamProfile extension = base;
    // The extension takes part in the comparison although none of the separate profile fields
    // differs.
    extension.serverExtension = QStringLiteral(R"({"card_disabled":1})");
    EXPECT_FALSE(ChatPageState::teamGateUnchanged(base, extension));
}

// Answers history, pins and the announcement acknowledgement for team t1. The profile route is
// left to each test, since the profile is what they vary.
class ChatTeamPageTest : public ChatPageTest
{
protected:
    ChatTeamPageTest()
    {
        // A single message, so that a page emptied later can be told from one that had nothing to
        // show.
        server.on(kGateHistoryRoute,
                  FakeReply::ok(R"({"items":[{"id":1,"client_msg_id":"c1","body":"大家好",)"
                                R"("sent_at":"2024-03-07T08:00:01Z"}],"has_more":false})"));
        server.on(kGatePinsRoute, FakeReply::ok(R"({"items":[]})"));
        server.on(kGateAckRoute, FakeReply::ok());
    }
    // Opens the team page and returns when its first load has ended. Each call replaces both
    // spies, so counts start at zero for every page opened.
    std::unique_ptr<ChatPageState> openTeam()
    {
        auto state = open(teamRow());
        // Attached before the wait, so snacks and prompts emitted while the load runs through the
        // event loop are counted.
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        prompts = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::announcementPrompt);
        waitLoaded(*state);
        EXPECT_TRUE(spinUntil([&] { return state->polling(); })) << "the first load has ended";
        return state;
    }
    // Collects the first argument of each snack signal, its text, in the order of emission.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }

    std::unique_ptr<QSignalSpy> snacks;
    std::unique_ptr<QSignalSpy> prompts;
};

TEST_F(ChatTeamPageTest, APollOfAnUnchangedGateKeepsTheOldTeamAndAPromotionReplacesIt)
{
    // The answers are used in turn: the first by the load, the second by the first poll pass, the
    // third by the second pass.
    server.on(kGateTeamRoute, QList<FakeReply>{
        FakeReply::ok(R"({"team_id":"t1","name":"产品群","members":[{"accid":"ov1","role":"member"}]})"),
        FakeReply::ok(R"({"team_id":"t1","name":"改名了","members":[{"accid":"ov1","role":"member"}]})"),
        FakeReply::ok(R"({"team_id":"t1","name":"改名了","members":[{"accid":"ov1","role":"manager"}]})")});
    auto state = openTeam();
    // Created after the load, so the change signals of the load are not counted and zero is a
    // valid expectation after the first pass.
    QSignalSpy changes(state.get(), &ChatPageState::changed);
    pollPass(*state);
    // The gate compares equal, so the whole new profile is dropped and the old name stays. The new
    // name would arrive with the next profile that does change the gate.
    EXPECT_EQ(state->team()->name, QStringLiteral("产品群")) << "a new name alone is no change of the gate";
    EXPECT_EQ(changes.count(), 0);
    pollPass(*state);
    EXPECT_EQ(state->selfTeamRole(), QStringLiteral("manager"));
    EXPECT_GE(changes.count(), 1);
}

TEST_F(ChatTeamPageTest, KickedTheChatEmptiesOnceAndAnotherMemberLeavingChangesNothing)
{
    server.on(kGateTeamRoute, FakeReply::ok(R"({"team_id":"t1","name":"产品群"})"));
    auto state = openTeam();
    QSignalSpy cleared(state.get(), &ChatPageState::composerCleared);

    TeamRefresh otherLeft;
    otherLeft.teamId = QStringLiteral("t1");
    otherLeft.exit = TeamExitKind::Left;
    // ov3 is not the own account, so this exit leads to a fresh read of the profile: one read by
    // the load and one by the event make two.
    otherLeft.memberIds = {QStringLiteral("ov3")};
    Q_EMIT teamEvents.events(otherLeft);
    ASSERT_TRUE(spinUntil([&] { return server.count(kGateTeamRoute) == 2; })) << "the team is read again";
    EXPECT_FALSE(state->abandoning());
    EXPECT_EQ(state->messages().size(), 1);

    TeamRefresh kicked;
    kicked.teamId = QStringLiteral("t1");
    kicked.exit = TeamExitKind::Kicked;
    kicked.memberIds = {QStringLiteral("ov1")};
    // Sent twice on purpose: the second event finds the page already abandoned and must add
    // neither a second snack nor a second clearing of the composer.
    Q_EMIT teamEvents.events(kicked);
    Q_EMIT teamEvents.events(kicked);
    EXPECT_TRUE(state->abandoning());
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_FALSE(state->team().has_value());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("你已被移出群聊")});
    EXPECT_FALSE(state->polling()) << "an abandoned page stays empty";

    // A different kind of exit, now for the own account, must not bring another message on an
    // abandoned page either.
    TeamRefresh selfLeft = otherLeft;
    selfLeft.memberIds = {QStringLiteral("ov1")};
    Q_EMIT teamEvents.events(selfLeft);
    EXPECT_EQ(snackTexts().size(), 1);
    // Lets a read that is still under way finish before the page state is destroyed.
    ASSERT_TRUE(spinUntil([&] { return !state->pulling(); }));
}

TEST_F(ChatTeamPageTest, ALockedHintNamesTheMuteBeforeTheWindows)
{
    // Mode 1 with the role of a plain member, the combination that the gate table expects to block
    // with this same text.
    server.on(kGateTeamRoute, FakeReply::ok(R"({"team_id":"t1","chat_banned_mode":1,)"
                                            R"("members":[{"accid":"ov1","role":"member"}]})"));
    auto state = openTeam();
    EXPECT_TRUE(state->outgoingBlocked());
    state->showTeamLockedHint();
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("全员禁言中，仅群主与管理员可发言")});
}

TEST_F(ChatTeamPageTest, AnAnnouncementSeenOnTheServerIsNotPromptedAndANewOneOnce)
{
    const QString text = QStringLiteral("群公告：周五团建");
    const QString hash = announcementContentHash(text);
    // Both placeholders are filled in one call, so a percent sign in the text could not be taken
    // for the second one. The text has no quote or line break and needs no escaping for JSON.
    server.on(kGateTeamRoute,
              FakeReply::ok(QStringLiteral(R"({"team_id":"t1","announcement":"%1","my_announcement_seen_hash":"%2"})")
                                .arg(text, hash)
                                .toUtf8()));
    auto seen = openTeam();
    // The absence of a prompt cannot be waited for, so a few turns of the event loop give a wrong
    // one the chance to appear.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(prompts->count(), 0);
    // The first page is gone before the second opens, so what is counted next comes from the
    // second alone.
    seen.reset();

    // The same text without the seen hash must prompt. This also requires that the first page has
    // not marked the announcement as seen in the shared storage.
    server.on(kGateTeamRoute,
              FakeReply::ok(QStringLiteral(R"({"team_id":"t1","announcement":"%1"})").arg(text).toUtf8()));
    auto state = openTeam();
    ASSERT_TRUE(spinUntil([&] { return prompts->count() == 1; }));
    EXPECT_EQ(prompts->at(0).at(1).toString(), hash);
    EXPECT_EQ(prompts->at(0).at(2).toString(), text);
    // Nothing has been acknowledged yet, so it is the page's own memory of the prompted hash that
    // holds back a second prompt.
    auto recheck = state->recheckAnnouncement();
    runTask(std::move(recheck));
    EXPECT_EQ(prompts->count(), 1) << "the page prompts a hash once";

    // Closing the prompt does two things, checked in turn below: it reports the hash to the server
    // and stores it locally for the account.
    state->announcementClosed(QStringLiteral("t1"), hash);
    ASSERT_TRUE(spinUntil([&] { return server.count(kGateAckRoute) == 1; }));
    const std::optional<Json> body = parseJsonIn(server.requests().last().body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(jsonText(body->value("hash", Json())), hash);
    // A new store on the same storage reads what was really saved, not what the page keeps in
    // memory.
    AnnouncementSeenStore store(storage);
    // Polled because the save may still be running when the request has already been counted.
    EXPECT_TRUE(spinUntil([&] {
        return runTask(store.load(QStringLiteral("ov1"))).value(QStringLiteral("t1")) == hash;
    }));
}

} // namespace
} // namespace orvane::test
