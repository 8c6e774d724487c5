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

} // namespace
} // namespace orvane
