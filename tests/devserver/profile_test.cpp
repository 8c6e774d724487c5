/*
 * Checks the profile, user card, sticker and limits routes of the development server, mostly
 * through the client library and, for malformed input, with raw requests. Client calls return
 * coroutine tasks which runTask runs to their end; a refused call surfaces as a CoreException, and
 * a small helper turns that into a status to compare. Two signed-in accounts are set up before
 * each test, so that what one of them stores can be looked at by the other. State builds up within
 * a test: a friend request has to be created and accepted before the checks on what friends see.
 */
#include "core/transport/core_exception.h"
#include "dev_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Gives the status of the refusal, or 0 when the call went through, so an unexpected success shows
// as 0 against the expected code. Other exceptions are not caught and fail the test. The task is
// moved on because a coroutine task cannot be copied.
template<typename T>
qint64 profileFailureStatus(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

class ProfileRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(ProfileRoutesTest, EditedProfileReadsBack)
{
    // The blanks around the nickname are trimmed before it is stored. The last argument, the area,
    // is left out, and so it must read back as having no value, not as an empty text.
    const ProfileInfo changed = runTask(client->patchProfile(alice.token, QStringLiteral(" 爱丽丝 "),
                                                             QStringLiteral("你好世界"), 2, QStringLiteral("1990-05-01"),
                                                             QStringLiteral("上海"), std::nullopt));
    EXPECT_EQ(changed.nickname, QStringLiteral("爱丽丝"));
    const ProfileInfo read = runTask(client->getProfile(alice.token));
    EXPECT_EQ(read.accid, alice.accid);
    EXPECT_EQ(read.signature, QStringLiteral("你好世界"));
    EXPECT_EQ(read.gender, 2);
    EXPECT_EQ(read.birthday, QStringLiteral("1990-05-01"));
    EXPECT_EQ(read.region, QStringLiteral("上海"));
    EXPECT_FALSE(read.area.has_value());

    // A path on the server itself is accepted as a picture address and comes back unchanged,
    // without a host in front.
    EXPECT_EQ(runTask(client->setAvatarUrl(QStringLiteral("/files/a.png"), alice.token)), QStringLiteral("/files/a.png"));
    EXPECT_EQ(runTask(client->getProfile(alice.token)).avatarUrl, QStringLiteral("/files/a.png"));
}

TEST_F(ProfileRoutesTest, CardShowsTheEmailOnlyToFriends)
{
    // Only the nickname and signature are given; the card must show both even to someone who is
    // not a friend.
    runTask(client->patchProfile(bob.token, QStringLiteral("鲍勃"), QStringLiteral("签名"), std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt));
    const UserCard stranger = runTask(client->userCard(bob.accid, alice.token, {}));
    EXPECT_EQ(stranger.nickname, QStringLiteral("鲍勃"));
    EXPECT_EQ(stranger.sign, QStringLiteral("签名"));
    EXPECT_FALSE(stranger.isFriend);
    EXPECT_FALSE(stranger.email.has_value());

    // Alice asks and bob accepts with his own token, using the id her request returned. The remark
    // is alice's name for bob, so it appears on the card as she sees it.
    const qint64 id = runTask(client->friendRequestCreate(alice.token, {}, bob.accid)).id;
    runTask(client->friendRequestAccept(bob.token, id));
    runTask(client->friendSetRemark(bob.accid, alice.token, QStringLiteral("老鲍")));
    const UserCard card = runTask(client->userCard(bob.accid, alice.token, {}));
    EXPECT_TRUE(card.isFriend);
    EXPECT_EQ(card.email, QStringLiteral("bob@example.test"));
    EXPECT_EQ(card.remark, QStringLiteral("老鲍"));

    EXPECT_EQ(profileFailureStatus(client->userCard(QStringLiteral("nobody"), alice.token, {})), 404);
    // The account exists here but the team named as context does not, which gives 403; an unknown
    // account gives 404.
    EXPECT_EQ(profileFailureStatus(client->userCard(bob.accid, alice.token, QStringLiteral("no-such-team"))), 403);
}

// The "账号：" people show each other finds the card too, but only as the whole address, and
// the card holds no more than the one asked for by id.
TEST_F(ProfileRoutesTest, CardByTheWholeEmailAddressShowsNoMoreThanByAccount)
{
    // Carol becomes bob's friend with a remark and a star, so there is something private that
    // alice's view of the card could wrongly show.
    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.test"));
    const qint64 id = runTask(client->friendRequestCreate(bob.token, {}, carol.accid)).id;
    runTask(client->friendRequestAccept(carol.token, id));
    runTask(client->friendSetRemark(carol.accid, bob.token, QStringLiteral("卡罗")));
    runTask(client->friendSetStar(carol.accid, bob.token, true));

    const UserCard byAddress = runTask(client->userCard(QStringLiteral("carol@example.test"), alice.token, {}));
    EXPECT_EQ(byAddress.accid, carol.accid);
    // Compares the complete cards, so a field that differs between the two ways of asking fails
    // even if it is not checked by name below.
    EXPECT_EQ(byAddress, runTask(client->userCard(carol.accid, alice.token, {})));
    EXPECT_FALSE(byAddress.isFriend);
    EXPECT_FALSE(byAddress.email.has_value()) << "a stranger's address is not handed back";
    EXPECT_FALSE(byAddress.remark.has_value()) << "bob's remark is bob's";
    EXPECT_FALSE(byAddress.starred);
    // Letter case and surrounding blanks do not matter, but apart from that the address has to be
    // complete.
    EXPECT_EQ(runTask(client->userCard(QStringLiteral(" Carol@Example.test "), alice.token, {})).accid, carol.accid);

    const UserCard asFriend = runTask(client->userCard(QStringLiteral("carol@example.test"), bob.token, {}));
    EXPECT_TRUE(asFriend.isFriend);
    EXPECT_EQ(asFriend.email, QStringLiteral("carol@example.test"));
    EXPECT_EQ(asFriend.remark, QStringLiteral("卡罗"));

    // The percent sign and the underscore are wildcards in an SQL LIKE pattern: an address matched
    // as a pattern would let them find carol. The others are cut short at either end or have
    // something added.
    for (const char *partial : {"carol@example", "arol@example.test", "%@example.test", "_arol@example.test",
                                "carol@example.test.x", "carol", "@"})
        EXPECT_EQ(profileFailureStatus(client->userCard(QString::fromUtf8(partial), alice.token, {})), 404) << partial;
}

TEST_F(ProfileRoutesTest, LimitsAndPushSwitch)
{
    EXPECT_EQ(runTask(client->myLimits(alice.token)).pcDays, 30);
    // There is no result to compare; a refusal would throw out of runTask and fail the test.
    runTask(client->setPushDesktopOnline(alice.token, true));
}

TEST_F(ProfileRoutesTest, StickersBelongToTheirOwner)
{
    const StickerItem added = runTask(client->stickerAdd(alice.token, QStringLiteral("https://cdn.example.test/s.gif")));
    // Adding an address a second time answers the sticker already there, with the same id, and the
    // list stays at one entry.
    EXPECT_EQ(runTask(client->stickerAdd(alice.token, QStringLiteral("https://cdn.example.test/s.gif"))).id, added.id);
    ASSERT_EQ(runTask(client->stickersList(alice.token)).size(), 1);
    EXPECT_TRUE(runTask(client->stickersList(bob.token)).isEmpty());
    // Someone else's sticker is answered as if it did not exist, with 404 and not 403.
    EXPECT_EQ(profileFailureStatus(client->stickerDelete(bob.token, added.id)), 404);
    runTask(client->stickerDelete(alice.token, added.id));
    EXPECT_TRUE(runTask(client->stickersList(alice.token)).isEmpty());
}

// Each account keeps at most 300 stickers of its own: the 301st is refused, an address already
// kept still answers its sticker, and another account's count is its own.
TEST_F(ProfileRoutesTest, StickersStopAtThreeHundredPerAccount)
{
    // Numbers 0 to 299 give 300 different addresses, so url(300) is the first one beyond the
    // limit.
    const auto url = [](int i) { return QStringLiteral("https://cdn.example.test/%1.png").arg(i); };
    for (int i = 0; i < 300; ++i)
        runTask(client->stickerAdd(alice.token, url(i)));
    EXPECT_EQ(runTask(client->stickersList(alice.token)).size(), 300);
    // Written out instead of using the helper because the message is checked along with the
    // status. Without the ADD_FAILURE an accepted sticker would pass unnoticed.
    try {
        runTask(client->stickerAdd(alice.token, url(300)));
        ADD_FAILURE() << "the 301st sticker was taken";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_EQ(e.message(), QStringLiteral("表情数量已达上限"));
    }
    // The limit applies to new addresses only: with the list full, number 7 is still answered, and
    // the count stays at 300.
    EXPECT_EQ(runTask(client->stickerAdd(alice.token, url(7))).url, url(7));
    EXPECT_EQ(runTask(client->stickersList(alice.token)).size(), 300);
    // The address refused for alice is accepted for bob, so the refusal was about her count and
    // not about the address.
    runTask(client->stickerAdd(bob.token, url(300)));
    EXPECT_EQ(runTask(client->stickersList(bob.token)).size(), 1);
}

// The editor takes 64 characters, as registration does.
TEST_F(ProfileRoutesTest, NicknameTakesSixtyFourCharacters)
{
    // This character takes three bytes in UTF-8, so the name is 192 bytes long and still accepted:
    // the limit counts characters, and one more gives 400.
    const QString longest(64, QChar(0x7231));
    EXPECT_EQ(runTask(client->patchProfile(alice.token, longest, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt))
                  .nickname,
              longest);
    EXPECT_EQ(profileFailureStatus(client->patchProfile(alice.token, longest + QChar(0x7231), std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt)),
              400);
}

TEST_F(ProfileRoutesTest, MalformedInputIsRefused)
{
    struct Case
    {
        QByteArray method;
        QString path;
        QByteArray body;
    };
    // Each body has one fault: a blank nickname, a number for a text, a gender out of range, a
    // date that does not exist, a script address, a text for a boolean, and a local file address.
    // Raw requests are needed because the typed client could not send, for example, a number as
    // nickname.
    const Case cases[] = {
        {"PATCH", QStringLiteral("/api/v1/me/profile"), R"({"nickname":"   "})"},
        {"PATCH", QStringLiteral("/api/v1/me/profile"), R"({"nickname":12})"},
        {"PATCH", QStringLiteral("/api/v1/me/profile"), R"({"gender":5})"},
        {"PATCH", QStringLiteral("/api/v1/me/profile"), R"({"birthday":"1990-13-40"})"},
        {"PUT", QStringLiteral("/api/v1/me/avatar"), R"({"avatar_url":"javascript:void"})"},
        {"PATCH", QStringLiteral("/api/v1/me/push-desktop"), R"({"need":"true"})"},
        {"POST", QStringLiteral("/api/v1/me/stickers"), R"({"url":"file:///etc/passwd"})"},
    };
    // Sent with a valid token, so that the 400 is about the body and not about a missing sign-in.
    for (const Case &c : cases)
        EXPECT_EQ(raw(c.method, c.path, c.body, "application/json", alice.token).status, 400) << c.body.constData();
}

} // namespace
} // namespace orvane::test
