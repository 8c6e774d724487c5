/*
 * Checks the gate a text message passes before it is sent. The first test runs a table of drafts
 * through gateTextSend, where several rows carry more than one fault so that the refusal returned
 * shows which check comes first. The second feeds PeerInfo values to teamLockWriteBlock, whose
 * result has the type of the gate's writeBlocked input.
 */
#include "core/records/peer_info.h"
#include "im/send/text_send_gate.h"
#include "sensitive/aho_corasick.h"
#include "sensitive/sensitive_lexicon.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(TextSendGate, ChecksRunInTheChatPagesOrder)
{
    const auto lexicon =
        std::make_shared<const SensitiveLexicon>(AhoCorasick::build({QStringLiteral("违禁")}), QStringLiteral("v1"));
    const QString locked = QStringLiteral("该群已被管理员封禁，成员无法发言");
    struct Case
    {
        const char *name;
        QString text;
        bool held;
        std::optional<QString> writeBlocked;
        TextSendRefusal refusal;
        QString notice;
    };
    // Two characters of the listed word plus 4999 letters make 5001, one past the limit of 5000,
    // so both the length check and the word list would refuse it.
    const QString longSensitive = QStringLiteral("违禁") + QString(4999, QLatin1Char('a'));
    // The blanks row holds 4999 + 2 = 5001 characters; trimmed first, it would be 4999 and pass.
    const QList<Case> cases{
        {"held beats everything", QStringLiteral("违禁"), true, locked, TextSendRefusal::Held, kTextSendOfflineText},
        {"a locked team beats the text's own faults", QString(6000, QLatin1Char('a')), false, locked,
         TextSendRefusal::WriteBlocked, locked},
        {"blanks only: nothing said", QStringLiteral("   "), false, std::nullopt, TextSendRefusal::Empty, QString()},
        {"exactly the limit passes", QString(5000, QLatin1Char('a')), false, std::nullopt, TextSendRefusal::None,
         QString()},
        {"blanks count before trimming", QString(4999, QLatin1Char('a')) + QStringLiteral("  "), false, std::nullopt,
         TextSendRefusal::TooLong, kTextSendTooLongText},
        {"length before the word list", longSensitive, false, std::nullopt, TextSendRefusal::TooLong,
         kTextSendTooLongText},
        {"a listed word", QStringLiteral(" 有违禁词 "), false, std::nullopt, TextSendRefusal::Sensitive,
         kSensitiveBlockedMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSendVerdict verdict = gateTextSend({c.text, c.held, c.writeBlocked, lexicon, nullptr});
        EXPECT_EQ(verdict.refusal, c.refusal);
        EXPECT_EQ(verdict.notice, c.notice);
    }
    EXPECT_TRUE(gateTextSend({QStringLiteral("违禁"), false, std::nullopt, nullptr, nullptr}).passes())
        << "without a word list every text passes";
}

// A person with banStatus set still gets no block here. A team is blocked through its status, and
// the returned text is what the gate would show as its notice.
TEST(TextSendGate, OnlyALockedTeamClosesTheWriteGate)
{
    PeerInfo person;
    person.accid = QStringLiteral("ov2");
    person.banStatus = 1;
    EXPECT_EQ(teamLockWriteBlock(person), std::nullopt);

    PeerInfo team;
    team.convType = QStringLiteral("team");
    team.teamId = QStringLiteral("41");
    EXPECT_EQ(teamLockWriteBlock(team), std::nullopt);
    team.status = QStringLiteral("deleted");
    EXPECT_EQ(teamLockWriteBlock(team), QStringLiteral("群已删除"));
}

} // namespace
} // namespace orvane::test
