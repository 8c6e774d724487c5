/*
 * Plays friend requests, friendships, marks and blocks through the development server with two
 * accounts signed in afresh for each test. A request goes from the sender's token to the
 * recipient's accid, and the id it returns is what the recipient accepts or rejects. Results are
 * then read back from both sides, since much of what is checked is what one account sees and the
 * other does not. Expected refusals are turned into their status, so that they can be compared in
 * one line.
 */
#include "core/transport/core_exception.h"
#include "dev_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Runs the task and turns a CoreException into its status; 0 means the call went through, so an
// expected refusal that did not happen shows up as 0 against, say, 404. An exception of another
// type is not caught here. The task is taken by value and moved on, because it can be run only
// once.
template<typename T>
qint64 friendFailureStatus(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

// Signs in alice and bob, who start with no friendship between them; a test that needs one calls
// befriend() first.
class FriendRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
    }

    // Takes the same two steps a user would: `from` asks, then `to` accepts with its own token, as
    // the sender may not accept its own request.
    void befriend(const SessionInfo &from, const SessionInfo &to)
    {
        const qint64 id = runTask(client->friendRequestCreate(from.token, QStringLiteral("hi"), to.accid)).id;
        runTask(client->friendRequestAccept(to.token, id));
    }

    // Reads a single page of up to 100 friends and follows no cursor, which is enough for the few
    // accounts used here.
    QStringList friendIds(const SessionInfo &session)
    {
        QStringList ids;
        for (const FriendInfo &info : runTask(client->friendsList(session.token, 100, {}, {})).items)
            ids.append(info.accid);
        return ids;
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(FriendRoutesTest, OnlyTheRecipientDecidesAndAcceptMakesBothFriends)
{
    const FriendRequestItem sent =
        runTask(client->friendRequestCreate(alice.token, QStringLiteral("我是爱丽丝"), bob.accid));
    EXPECT_EQ(sent.status, QStringLiteral("pending"));

    const FriendRequestsPage inbox = runTask(client->friendRequestsList(bob.token, QStringLiteral("in"), 50, QStringLiteral("pending")));
    // An assertion and not an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(inbox.items.size(), 1);
    EXPECT_EQ(inbox.items.front().fromAccid, alice.accid);
    EXPECT_EQ(inbox.items.front().message, QStringLiteral("我是爱丽丝"));
    EXPECT_EQ(inbox.items.front().email, QStringLiteral("alice@example.test"));
    EXPECT_TRUE(runTask(client->friendRequestsList(alice.token, QStringLiteral("in"), 50, {})).items.isEmpty());

    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.test"));
    // The two refusals differ: carol has no part in the request and is told it does not exist
    // (404), while alice knows of it but may not decide it (403).
    EXPECT_EQ(friendFailureStatus(client->friendRequestAccept(carol.token, sent.id)), 404);
    EXPECT_EQ(friendFailureStatus(client->friendRequestAccept(alice.token, sent.id)), 403);

    EXPECT_EQ(runTask(client->friendRequestAccept(bob.token, sent.id)).status, QStringLiteral("accepted"));
    EXPECT_EQ(friendIds(alice), QStringList{bob.accid});
    EXPECT_EQ(friendIds(bob), QStringList{alice.accid});
    // A settled request cannot be decided again, so rejecting after accepting conflicts.
    EXPECT_EQ(friendFailureStatus(client->friendRequestReject(bob.token, sent.id)), 409);
    // Without a status filter the settled request is still listed.
    const FriendRequestsPage settled = runTask(client->friendRequestsList(bob.token, QStringLiteral("in"), 50, {}));
    ASSERT_EQ(settled.items.size(), 1);
    EXPECT_EQ(settled.items.front().status, QStringLiteral("accepted"));
    // Asking someone who is already a friend conflicts as well.
    EXPECT_EQ(friendFailureStatus(client->friendRequestCreate(alice.token, {}, bob.accid)), 409);
}

// A request is no way to learn a stranger's e-mail address: the one asked sees the asker's,
// the asker sees the other's only once they are friends.
TEST_F(FriendRoutesTest, TheAskerSeesAStrangersEmailOnlyOnceFriends)
{
    const FriendRequestItem sent = runTask(client->friendRequestCreate(alice.token, QStringLiteral("你好"), bob.accid));
    EXPECT_FALSE(sent.email.has_value()) << "the create answer";
    const FriendRequestsPage outbox = runTask(client->friendRequestsList(alice.token, QStringLiteral("out"), 50, {}));
    ASSERT_EQ(outbox.items.size(), 1);
    EXPECT_FALSE(outbox.items.front().email.has_value()) << "the asker's outbox";
    // The nickname is shown while the e-mail address is still withheld.
    EXPECT_EQ(outbox.items.front().nickname, QStringLiteral("测试用户"));
    const FriendRequestsPage inbox = runTask(client->friendRequestsList(bob.token, QStringLiteral("in"), 50, {}));
    ASSERT_EQ(inbox.items.size(), 1);
    EXPECT_EQ(inbox.items.front().email, QStringLiteral("alice@example.test"));

    runTask(client->friendRequestAccept(bob.token, sent.id));
    // The same outbox entry is read again: accepting adds the address to it.
    const FriendRequestsPage settled = runTask(client->friendRequestsList(alice.token, QStringLiteral("out"), 50, {}));
    ASSERT_EQ(settled.items.size(), 1);
    EXPECT_EQ(settled.items.front().email, QStringLiteral("bob@example.test"));
}

TEST_F(FriendRoutesTest, RejectLeavesNoFriendship)
{
    const qint64 id = runTask(client->friendRequestCreate(alice.token, {}, bob.accid)).id;
    EXPECT_EQ(runTask(client->friendRequestReject(bob.token, id)).status, QStringLiteral("rejected"));
    EXPECT_TRUE(friendIds(alice).isEmpty());
}

TEST_F(FriendRoutesTest, RemarkAndStarAreTheOwnersOnly)
{
    befriend(alice, bob);
    // The spaces around the remark are there to show that the server trims them.
    const FriendMarkResult marked = runTask(client->friendSetRemark(bob.accid, alice.token, QStringLiteral(" 老李 ")));
    EXPECT_EQ(marked.remark, QStringLiteral("老李"));
    EXPECT_TRUE(runTask(client->friendSetStar(bob.accid, alice.token, true)).starred);

    // value(0) gives a default-constructed entry for an empty list, where at(0) would abort.
    const FriendInfo seen = runTask(client->friendsList(alice.token, 100, {}, {})).items.value(0);
    EXPECT_EQ(seen.remark, QStringLiteral("老李"));
    EXPECT_TRUE(seen.starred);
    // Bob's entry for alice carries neither mark, as each side keeps its own.
    const FriendInfo other = runTask(client->friendsList(bob.token, 100, {}, {})).items.value(0);
    EXPECT_FALSE(other.remark.has_value());
    EXPECT_FALSE(other.starred);

    // A remark of nullopt clears the stored one.
    EXPECT_FALSE(runTask(client->friendSetRemark(bob.accid, alice.token, std::nullopt)).remark.has_value());
    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.test"));
    // Carol is no friend of bob's, so there is no entry to put a remark on.
    EXPECT_EQ(friendFailureStatus(client->friendSetRemark(bob.accid, carol.token, QStringLiteral("x"))), 404);
}

TEST_F(FriendRoutesTest, DeleteEndsTheFriendshipForBoth)
{
    befriend(alice, bob);
    runTask(client->friendDelete(bob.accid, alice.token));
    EXPECT_TRUE(friendIds(alice).isEmpty());
    EXPECT_TRUE(friendIds(bob).isEmpty());
    // The first delete already removed both sides, so a second finds nothing.
    EXPECT_EQ(friendFailureStatus(client->friendDelete(bob.accid, alice.token)), 404);
}

TEST_F(FriendRoutesTest, BlockListKeepsRequestsOut)
{
    // Bob blocks alice, and it is alice's request to bob that must then fail.
    runTask(client->blockAdd(alice.accid, bob.token));
    const BlocksPage blocks = runTask(client->blocksList(bob.token, 50, {}));
    ASSERT_EQ(blocks.items.size(), 1);
    EXPECT_EQ(blocks.items.front().accid, alice.accid);
    EXPECT_EQ(friendFailureStatus(client->friendRequestCreate(alice.token, {}, bob.accid)), 403);

    runTask(client->blockRemove(alice.accid, bob.token));
    EXPECT_TRUE(runTask(client->blocksList(bob.token, 50, {})).items.isEmpty());
    // Taking off a block that is no longer there is a 404, not a silent success.
    EXPECT_EQ(friendFailureStatus(client->blockRemove(alice.accid, bob.token)), 404);
    EXPECT_EQ(friendFailureStatus(client->blockAdd(bob.accid, bob.token)), 400);
}

TEST_F(FriendRoutesTest, MalformedInputIsRefused)
{
    struct Case
    {
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
    };
    // These go out through raw(), since the typed client cannot send a number where it takes a
    // string. A value of the wrong type is 400, while a well-formed accid or path that names
    // nothing is 404. Alice and bob are not friends here, yet the star and remark cases expect
    // 400, so the body is judged before the friendship is looked up.
    const Case cases[] = {
        {"POST", QStringLiteral("/api/v1/friends/requests"), R"({"to_accid":7})", 400},
        {"POST", QStringLiteral("/api/v1/friends/requests"), R"({"to_accid":"nobody"})", 404},
        {"POST", QStringLiteral("/api/v1/friends/requests/abc/accept"), "", 404},
        {"PUT", QStringLiteral("/api/v1/friends/%1/star").arg(bob.accid), R"({"starred":"yes"})", 400},
        {"PUT", QStringLiteral("/api/v1/friends/%1/remark").arg(bob.accid), R"({"remark":3})", 400},
        {"POST", QStringLiteral("/api/v1/blocks"), R"({"accid":["x"]})", 400},
        {"GET", QStringLiteral("/api/v1/friends/requests?box=sideways"), "", 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raw(c.method, c.path, c.body, "application/json", alice.token).status, c.status) << c.body.constData();
    EXPECT_EQ(friendFailureStatus(client->friendRequestCreate(alice.token, {}, alice.accid)), 400);
}

} // namespace
} // namespace orvane::test
