/*
 * Tests the add-friend flow through the live desktop shell, with a fake server answering the
 * requests. The fixture registers its replies and then starts a session; tests open the contacts
 * pane, click the add-friend row and search or follow a row. Results are read from the page stack:
 * depth 1 is the shell alone, 2 has the add-friend page over it, and 3 has a page opened from
 * there. Replies arrive through the event loop, so a test must pump or spin before it reads what
 * they change.
 */
#include "core/base/ovix_qr.h"
#include "desktop/live/dsk_live_add_friend.h"
#include "desktop/panes/contacts/dsk_contact_list.h"
#include "desktop/panes/contacts/dsk_contact_list_parts.h"
#include "desktop/shell/dsk_framed_page.h"
#include "friends/add_friend_page.h"
#include "people/friend_profile_page.h"
#include "qr/my_qr_page.h"
#include "radar/radar_page.h"
#include "friends/friend_profile_state.h"
#include "live_shell_fixture.h"
#include "media/location/position_source.h"
#include "shot.h"
#include "shot_font.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The live desktop shell whose server knows the account nine@example.com (ov9, 九) and the team
// 10077 (t77) that the user belongs to; no team has the number nine@example.com.
class AddFriendWiringTest : public LiveShellFixture
{
protected:
    AddFriendWiringTest()
    {
        // The replies are registered before start(), so that requests made while the shell comes
        // up already find them.
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"二"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1","nickname":"一号"})"));
        // A typed query may be a team number or an account. This 404 rules out the team, which
        // leaves the user card below to answer the search.
        server.on(QStringLiteral("GET /api/v1/teams/nine@example.com/lookup"),
                  FakeReply::json(404, R"({"code":404,"msg":"群不存在"})"));
        server.on(QStringLiteral("GET /api/v1/users/nine@example.com/card"),
                  FakeReply::ok(R"({"accid":"ov9","nickname":"九","email":"nine@example.com"})"));
        // The search finds the person by email, but the profile page then asks by account id, so
        // the same person needs a second route.
        server.on(QStringLiteral("GET /api/v1/users/ov9/card"),
                  FakeReply::ok(R"({"accid":"ov9","nickname":"九","email":"nine@example.com","is_friend":false})"));
        // The joined team's profile: its conversation opens at the first read, with no retry pause
        // left waiting when the test ends.
        server.on(QStringLiteral("GET /api/v1/teams/t77"),
                  FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":12,"conversation_id":77,)"
                                R"("members":[{"accid":"ov1","role":"member"}]})"));
        server.on(QStringLiteral("GET /api/v1/teams/10077/lookup"),
                  FakeReply::ok(R"({"team_id":"t77","name":"周末羽毛球","member_count":12,"already_member":true})"));
        // The email is part of the session. The profile reply above has none, so the account line
        // on the user's own card has to come from here.
        start(SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok"), QStringLiteral("one@example.com")});
    }

    // Opens the contacts pane and the add-friend page over the window.
    void openAddFriend()
    {
        // The add-friend row is part of the contacts pane, which must be selected and laid out
        // before the row can be clicked.
        view->state().list().selectPane(DskPane::contacts);
        pump();
        click(find(QStringLiteral("dsk-add-friend")));
        // A failed ASSERT leaves this helper but not the test that called it, so the caller runs
        // on to its own checks.
        ASSERT_EQ(stack->depth(), 2);
        // The stack holds a framing host; the page itself is one level further in.
        auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
        ASSERT_TRUE(host);
        ASSERT_TRUE(dynamic_cast<AddFriendPage *>(host->page()));
    }

    void search(const QString &query)
    {
        auto *field = find<QLineEdit>(QStringLiteral("addSearch-query"));
        ASSERT_TRUE(field);
        field->setText(query);
        click(find(QStringLiteral("addSearch-go")));
    }

};

TEST_F(AddFriendWiringTest, TheAddFriendRowSitsUnderNewFriendsAndAFoundPersonOpensTheirCardPreview)
{
    view->state().list().selectPane(DskPane::contacts);
    pump();
    QWidget *newFriends = find(QStringLiteral("dsk-new-friends"));
    QWidget *add = find(QStringLiteral("dsk-add-friend"));
    QWidget *tags = find(QStringLiteral("dsk-contact-tags"));
    ASSERT_TRUE(newFriends && add && tags);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->accessibleName().toStdString(), "添加朋友");
    // Equal edges mean that the three rows follow one another with no gap: each starts at the y
    // where the previous one ends.
    EXPECT_EQ(add->y(), newFriends->y() + newFriends->height()) << "right under 新的朋友";
    EXPECT_EQ(tags->y(), add->y() + add->height());
    {
        // Lives for this block alone, so that the picture's font does not stay on for the rest of
        // the test.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_contacts_add_friend_row.png")));
    }

    openAddFriend();
    // The own card is filled by the profile reply, which comes after the page has opened.
    ASSERT_TRUE(spinUntil([this] {
        const auto *name = find<QLabel>(QStringLiteral("addCardName"));
        return name && name->text() == QStringLiteral("一号");
    }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("addCardAccount"))->text().toStdString(), "账号：one@example.com");
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_add_friend_page.png")));
    }

    search(QStringLiteral("nine@example.com"));
    // The person's profile opens over the add-friend page, as a card preview of a stranger.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 3; }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    auto *profile = dynamic_cast<FriendProfilePage *>(host->page());
    ASSERT_TRUE(profile);
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-title"))->text().toStdString(), "名片预览");
    // The page is on the stack before its data is there, so its labels are read after loading has
    // ended.
    ASSERT_TRUE(spinUntil([profile] { return profile->state().loaded(); }));
    EXPECT_EQ(profile->state().accid().toStdString(), "ov9");
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-name"))->text().toStdString(), "九");
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-account"))->text().toStdString(), "账号：nine@example.com");
    EXPECT_EQ(find<QLabel>(QStringLiteral("friendProfile-source"))->text().toStdString(), "对方通过搜索添加");
    // Offered because the card reply says is_friend is false.
    EXPECT_TRUE(find(QStringLiteral("friendProfile-add"))->isVisible());
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_profile_stranger.png")));
    }
}

// The add-friend page's radar row and its own card lead to their pages over the window; the
// radar withdraws the user's presence when it is closed.
TEST_F(AddFriendWiringTest, TheRadarRowOpensTheRadarAndTheOwnCardOpensTheQrCard)
{
    server.on(QStringLiteral("DELETE /api/v1/radar/presence"), FakeReply::ok());
    server.on(QStringLiteral("GET /api/v1/radar/nearby"), FakeReply::ok(R"({"items":[]})"));
    // The radar locates from a replayed position, so its one locate ends within the test.
    QTemporaryDir folder;
    // The file lies in the temporary folder and is deleted with it.
    const QString nmea = folder.filePath(QStringLiteral("here.nmea"));
    {
        // Closed at the end of this block, so the data is on disk before the path is handed over.
        QFile file(nmea);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int second = 0; second < 5; ++second) {
            // Five fixes one second apart, from 020000.00 to 020004.00. An NMEA checksum is the
            // XOR of the characters between $ and *, and just the last digit of the seconds
            // changes. For the digits 0 to 4 that flips the same bits as the number itself, so
            // 0x62 for second 0 becomes 0x62 ^ 3 = 0x61 for second 3. Changing any other field
            // means working out the base value again.
            file.write(QStringLiteral("$GPGGA,02000%1.00,3113.8240,N,12128.4220,E,1,09,0.9,12.0,M,8.5,M,,*%2\r\n")
                           .arg(second)
                           .arg(QString::number(0x62 ^ second, 16).toUpper())
                           .toLatin1());
            // The same rule with its own base: 0x5C for second 0, and 0x5C ^ 3 = 0x5F for second
            // 3.
            file.write(QStringLiteral("$GPRMC,02000%1.00,A,3113.8240,N,12128.4220,E,0.0,0.0,160126,,,A*%2\r\n")
                           .arg(second)
                           .arg(QString::number(0x5C ^ second, 16).toUpper())
                           .toLatin1());
        }
    }
    media::setPositionNmeaFile(nmea);
    // Resets the position file however the test ends, a failed ASSERT included, so later tests do
    // not inherit it. Being declared after the folder, it is destroyed first, while the file still
    // exists.
    struct ForgetPosition
    {
        ~ForgetPosition() { media::setPositionNmeaFile(std::nullopt); }
    } forget;
    openAddFriend();
    ASSERT_TRUE(spinUntil([this] {
        const auto *name = find<QLabel>(QStringLiteral("addCardName"));
        return name && name->text() == QStringLiteral("一号");
    }));
    QWidget *row = find(QStringLiteral("addRadar"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    click(row);
    ASSERT_EQ(stack->depth(), 3);
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    ASSERT_TRUE(dynamic_cast<RadarPage *>(host->page()));
    EXPECT_EQ(find<QLabel>(QStringLiteral("radar-title"))->text().toStdString(), "雷达加朋友");
    // At least one, since the radar may ask again while it stays open.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/radar/nearby")) >= 1; }))
        << "the radar locates and asks who is near";
    QTest::keyClick(host, Qt::Key_Escape);
    pump();
    EXPECT_EQ(stack->depth(), 2);
    // The withdrawal is a request of its own that may go out after the page has left the stack, so
    // it is waited for.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("DELETE /api/v1/radar/presence")) == 1; }));

    click(find(QStringLiteral("addCard")));
    ASSERT_EQ(stack->depth(), 3);
    host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    auto *mine = dynamic_cast<MyQrPage *>(host->page());
    ASSERT_TRUE(mine);
    // The code is built from the account id ov1, not from the email shown on the card.
    EXPECT_EQ(mine->data(), ovixAddQrData(QStringLiteral("ov1")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("myQrName"))->text().toStdString(), "一号");
    EXPECT_EQ(find<QLabel>(QStringLiteral("myQrAccountLine"))->text().toStdString(), "账号：one@example.com");
}

TEST_F(AddFriendWiringTest, AJoinedTeamOpensItsConversation)
{
    openAddFriend();
    search(QStringLiteral("10077"));
    // Searching for a team the user belongs to closes the add-friend page instead of putting
    // another page over it.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    // The typed number 10077 is not the key: the lookup reply maps it to the team id t77, and the
    // conversation key is "t:" followed by that id.
    ASSERT_TRUE(spinUntil([this] { return home->selectedKey() == QStringLiteral("t:t77"); }))
        << home->selectedKey().value_or(QStringLiteral("<none>")).toStdString();
    // The search began in the contacts pane, so the shell has to switch panes to show the
    // conversation.
    EXPECT_EQ(view->state().list().pane(), DskPane::messages);
}

TEST_F(AddFriendWiringTest, ATeamTheUserIsNotInOpensItsLookupPage)
{
    // Can be added after the session has started, because nothing asks for this number until the
    // search. With already_member false the lookup page opens over the add-friend page, which
    // gives depth 3.
    server.on(QStringLiteral("GET /api/v1/teams/10088/lookup"),
              FakeReply::ok(R"({"team_id":"t88","name":"夜跑团","member_count":30,"already_member":false,"join_mode":1})"));
    openAddFriend();
    search(QStringLiteral("10088"));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 3; }));
    auto *host = dynamic_cast<DskFramedPageHost *>(stack->top()->page());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->page()->objectName(), QStringLiteral("teamLookupPage"));
}

TEST_F(AddFriendWiringTest, EscLeavesThePageAndAnAnswerAfterwardsOpensNothing)
{
    // Takes the place of the fixture's reply for this route: the request is counted but left open
    // until answerHeld().
    server.on(QStringLiteral("GET /api/v1/users/nine@example.com/card"), FakeReply::never());
    openAddFriend();
    search(QStringLiteral("nine@example.com"));
    // Esc must come while the request is out; pressed any earlier, there would be no late answer
    // to test.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/users/nine@example.com/card")) == 1; }));
    // Goes to the widget that has the focus, as a real key press would, and to the top page if
    // none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->top()->page(), Qt::Key_Escape);
    pump();
    EXPECT_EQ(stack->depth(), 1);
    // The held request is answered after its page has closed, and the pump gives that answer the
    // chance to act.
    server.answerHeld(FakeReply::ok(R"({"accid":"ov9","nickname":"九"})"));
    pump();
    EXPECT_EQ(stack->depth(), 1) << "no profile opens for a page that is gone";
}

} // namespace
} // namespace orvane::test
