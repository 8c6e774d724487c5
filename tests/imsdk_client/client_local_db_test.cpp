#include "imsdk_client/client_local_db.h"

#include <functional>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A store saves only what the database reports: a change that goes unreported is lost on
// the next start.
TEST(ClientLocalDbChangeTest, EveryChangeIsReported)
{
    const QString chat = joinNimConversationId(QStringLiteral("a"), NimConversationType::P2p, QStringLiteral("b"));
    NimMessage message;
    message.messageServerId = QStringLiteral("s1");
    message.messageClientId = QStringLiteral("c1");
    message.conversationId = chat;
    message.createTime = 10;
    message.text = QStringLiteral("hi");
    const NimMessageRefer refer = message.refer();
    NimConversation conversation;
    conversation.conversationId = chat;
    NimTeam team;
    team.teamId = QStringLiteral("t1");

    const std::vector<std::pair<const char *, std::function<void(ClientLocalDb &)>>> changes = {
        {"setToken", [](ClientLocalDb &db) { db.setToken(QStringLiteral("t")); }},
        {"setSynced", [](ClientLocalDb &db) { db.setSynced(true); }},
        {"putConversation", [&](ClientLocalDb &db) { db.putConversation(conversation); }},
        {"removeConversation", [&](ClientLocalDb &db) { db.removeConversation(chat); }},
        {"noteMessage", [&](ClientLocalDb &db) { db.noteMessage(message, true); }},
        {"putMessage", [&](ClientLocalDb &db) { db.putMessage(message); }},
        {"removeMessage", [&](ClientLocalDb &db) { db.removeMessage(refer); }},
        {"revokeMessage", [&](ClientLocalDb &db) { db.revokeMessage(refer, QStringLiteral("b")); }},
        {"modifyMessage", [&](ClientLocalDb &db) { db.modifyMessage(message); }},
        {"clearMessages", [&](ClientLocalDb &db) { db.clearMessages(chat); }},
        {"putTeam", [&](ClientLocalDb &db) { db.putTeam(team, true); }},
    };
    for (const auto &[name, change] : changes) {
        ClientLocalDb db;
        db.noteMessage(message, false);
        int reported = 0;
        db.setOnChanged([&reported] { ++reported; });
        change(db);
        EXPECT_GE(reported, 1) << name;
    }
}

TEST(ClientLocalDbChangeTest, ImportReplacesEverythingWithoutReporting)
{
    ClientLocalDb db;
    NimConversation stale;
    stale.conversationId = QStringLiteral("stale");
    db.putConversation(stale);
    int reported = 0;
    db.setOnChanged([&reported] { ++reported; });

    ClientLocalDbState state;
    state.token = QStringLiteral("t");
    NimTeam left;
    left.teamId = QStringLiteral("t2");
    state.otherTeams = {left};
    db.importState(state);

    EXPECT_EQ(reported, 0);
    EXPECT_EQ(db.exportState(), state);
    EXPECT_TRUE(db.joinedTeamIds().isEmpty());
}

// A conversation that a message opens on this client shows its team's name at once, as the
// service's copy would; a renamed team renames its conversation.
TEST(ClientLocalDbTeamNameTest, ATeamConversationCarriesItsTeamsNameAndAvatar)
{
    const QString self = QStringLiteral("me");
    NimTeam team;
    team.teamId = QStringLiteral("100001");
    team.name = QStringLiteral("周末爬山");
    team.avatar = QStringLiteral("https://img.example.test/t.png");
    const auto noticeIn = [&](NimConversationType type) {
        NimMessage notice;
        notice.messageServerId = QStringLiteral("s-%1").arg(int(type));
        notice.conversationType = type;
        notice.conversationId = joinNimConversationId(self, type, team.teamId);
        notice.messageType = NimMessageType::Notification;
        notice.createTime = 10;
        return notice;
    };

    ClientLocalDb db;
    db.putTeam(team, true);
    const auto [opened, created] = db.noteMessage(noticeIn(NimConversationType::Team), false);
    EXPECT_TRUE(created);
    EXPECT_EQ(opened.name, team.name);
    EXPECT_EQ(opened.avatar, team.avatar);
    // A super team of the same number is another team.
    EXPECT_EQ(db.noteMessage(noticeIn(NimConversationType::SuperTeam), false).first.name, std::nullopt);

    // The team is renamed: the conversation follows and is answered for the list.
    team.name = QStringLiteral("周日徒步");
    team.avatar.reset();
    const std::optional<NimConversation> renamed = db.putTeam(team, true);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->conversationId, opened.conversationId);
    EXPECT_EQ(renamed->name, team.name);
    EXPECT_EQ(renamed->avatar, std::nullopt);
    EXPECT_EQ(db.conversation(opened.conversationId)->name, team.name);
    // Nothing changed: nothing to tell.
    EXPECT_FALSE(db.putTeam(team, true).has_value());
    // A blank name (a team record that lacks it) does not wipe the one shown.
    team.name = QStringLiteral("  ");
    db.putTeam(team, true);
    EXPECT_EQ(db.conversation(opened.conversationId)->name, QStringLiteral("周日徒步"));
}

// A team learnt after its conversation (a notice that came before the team record) names it.
TEST(ClientLocalDbTeamNameTest, ATeamLearntLaterNamesItsWaitingConversation)
{
    NimMessage notice;
    notice.messageServerId = QStringLiteral("s1");
    notice.conversationType = NimConversationType::Team;
    notice.conversationId = joinNimConversationId(QStringLiteral("me"), NimConversationType::Team, QStringLiteral("7"));
    ClientLocalDb db;
    EXPECT_EQ(db.noteMessage(notice, false).first.name, std::nullopt);
    NimTeam team;
    team.teamId = QStringLiteral("7");
    team.name = QStringLiteral("读书会");
    const std::optional<NimConversation> named = db.putTeam(team, true);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->name, team.name);
}

} // namespace
} // namespace orvane
