/*
 * Checks which name a conversation shows, seen from the signed-in user. A table runs
 * displayTitleOf over the peer, the last message's sender and the user's own account, with one
 * shared name book that holds a remark and one set of official accounts. A separate team peer
 * shows that none of these personal sources name a group.
 */
#include "contacts/display_title.h"
#include "contacts/official_cs_identity.h"
#include "contacts/person_name_book.h"
#include "core/records/peer_info.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(DisplayTitleTest, NamesAConversationFromTheSignedInSide)
{
    // The factory yields no store, so the remark for ov20 can come only from what the book itself
    // holds.
    PersonNameBook book([] { return std::shared_ptr<NameBookStore>(); });
    book.rememberRemark(QStringLiteral("ov20"), QStringLiteral("老二"));
    OfficialCsIdentity official;
    official.rememberSender(QStringLiteral("ovcs"));
    struct Case
    {
        const char *name;
        QString peer;
        std::optional<QString> peerNickname, senderAccid, senderNickname;
        QString self;
        QString title;
    };
    // The sender's nickname is used only when the sender is the peer, compared without regard to
    // case (OV30 matches ov30), and the own account is known and different. A nickname equal to
    // the id once trimmed is no name, so " ov30 " ends at 用户.
    const Case cases[] = {
        {"the peer's own nickname", "ov30", "三号", "ov30", "别名", "ov1", "三号"},
        {"a remark beats the sender's nickname", "ov20", std::nullopt, "ov20", "别名", "ov1", "老二"},
        {"a nameless peer who sent last is called by that message", "ov30", std::nullopt, "OV30", "三号", "ov1",
         "三号"},
        {"the user's own last message never names the peer", "ov30", std::nullopt, "ov1", "我自己", "ov1", "用户"},
        {"without the own account the sender is not trusted", "ov30", std::nullopt, "ov30", "三号", "", "用户"},
        {"a sender nickname that is the id does not count", "ov30", std::nullopt, "ov30", " ov30 ", "ov1", "用户"},
        {"a talk with oneself keeps the peer's name", "ov1", std::nullopt, "ov1", "我自己", "ov1", "用户"},
        {"an official account", "OVCS ", "客服小王", "ovcs", "客服小王", "ov1", "官方客服"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PeerInfo peer;
        peer.accid = c.peer;
        peer.nickname = c.peerNickname;
        EXPECT_EQ(displayTitleOf(peer, c.senderAccid, c.senderNickname, c.self, book, official), c.title);
    }
    PeerInfo team;
    team.convType = QStringLiteral("team");
    team.teamId = QStringLiteral("t1");
    // The account id is an official one on purpose: the team type has to be looked at first, or
    // the title would become 官方客服.
    team.accid = QStringLiteral("ovcs");
    EXPECT_EQ(displayTitleOf(team, QStringLiteral("ov30"), QStringLiteral("三号"), QStringLiteral("ov1"), book,
                             official),
              QStringLiteral("群聊"))
        << "a team is named by its own title only";
}

} // namespace
} // namespace orvane::test
