/*
 * Follows moments through the development server as three accounts see them: their author, a
 * friend of the author, and a stranger. Posts are made with the author's token and then read,
 * liked, commented on or deleted with the others', so each check turns on who is asking. Calls
 * meant to fail pass through one helper that yields the status of the refusal.
 */
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// Gives the status of the CoreException the task ends in, or 0 when it succeeds, so that a call
// wrongly let through compares unequal to the expected code. The result of a successful call is
// dropped.
template<typename T>
qint64 momentsRefusal(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 0;
}

// The friendship between author and friendly is made through a real request and its acceptance;
// stranger is left without any tie to them.
class MomentsTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        author = signedInAccount(QStringLiteral("author@example.com"));
        friendly = signedInAccount(QStringLiteral("friend@example.com"));
        stranger = signedInAccount(QStringLiteral("stranger@example.com"));
        const FriendRequestItem request =
            runTask(client->friendRequestCreate(author.token, QStringLiteral("你好"), friendly.accid));
        runTask(client->friendRequestAccept(friendly.token, request.id));
    }

    // Posts as the author, with text and no media.
    MomentItem post(const QString &visibility, const QString &text)
    {
        return runTask(client->momentCreate(author.token, visibility, text, {}));
    }

    SessionInfo author, friendly, stranger;
};

TEST_F(MomentsTest, FriendsSeePublicMomentsOnlyAndStrangersNone)
{
    const MomentItem open = post(QStringLiteral("public"), QStringLiteral("公开"));
    const MomentItem mine = post(QStringLiteral("self"), QStringLiteral("自己可见"));

    // The author's own timeline holds both moments, the private one included.
    EXPECT_EQ(runTask(client->momentsTimeline(author.token, QStringLiteral("self"), std::nullopt)).items.size(), 2);
    const MomentsPage friends = runTask(client->momentsTimeline(friendly.token, QStringLiteral("friends"), std::nullopt));
    ASSERT_EQ(friends.items.size(), 1);
    EXPECT_EQ(friends.items.at(0).id, open.id);
    EXPECT_TRUE(runTask(client->momentsTimeline(stranger.token, QString(), std::nullopt)).items.isEmpty());

    // What an account may not see is answered as if it did not exist (404). The friend does see
    // the public moment, so trying to delete that one is 403 instead.
    EXPECT_EQ(momentsRefusal(client->momentDetail(friendly.token, mine.id)), 404);
    EXPECT_EQ(momentsRefusal(client->momentDetail(stranger.token, open.id)), 404);
    EXPECT_EQ(momentsRefusal(client->momentLike(stranger.token, open.id)), 404);
    EXPECT_EQ(momentsRefusal(client->momentDelete(friendly.token, open.id)), 403);
}

TEST_F(MomentsTest, TimelinePagesFollowTheCursor)
{
    // Posts the texts "0" to "22", 23 moments in all, so the pages hold 20 and 3.
    for (int i = 0; i < 23; ++i)
        post(QStringLiteral("public"), QString::number(i));
    const MomentsPage first = runTask(client->momentsTimeline(friendly.token, QStringLiteral("friends"), std::nullopt));
    ASSERT_EQ(first.items.size(), 20);
    EXPECT_EQ(first.items.at(0).text, QStringLiteral("22")); // newest first
    // The cursor is what fetches the second page, so the test cannot go on without it.
    ASSERT_TRUE(first.nextCursor.has_value());
    const MomentsPage second = runTask(client->momentsTimeline(friendly.token, QStringLiteral("friends"), first.nextCursor));
    EXPECT_EQ(second.items.size(), 3);
    // A last page carries no cursor, which is how a reader knows to stop.
    EXPECT_FALSE(second.nextCursor.has_value());
}

TEST_F(MomentsTest, LikesCommentsAndTheUnreadCount)
{
    const MomentItem open = post(QStringLiteral("public"), QStringLiteral("看日出"));
    const MomentItem liked = runTask(client->momentLike(friendly.token, open.id));
    EXPECT_EQ(liked.likeCount, 1);
    EXPECT_TRUE(liked.likedByMe);
    EXPECT_EQ(runTask(client->momentLike(friendly.token, open.id)).likeCount, 1); // a second like counts once

    const MomentCommentItem comment = runTask(client->momentCommentCreate(friendly.token, open.id, QStringLiteral("真美")));
    runTask(client->momentCommentCreate(author.token, open.id, QStringLiteral("谢谢")));
    EXPECT_EQ(runTask(client->momentsCommentUnread(author.token)), 1); // own comments are not news
    // The detail counts both comments, the author's own included, while the unread count above was
    // 1.
    const MomentItem detail = runTask(client->momentDetail(author.token, open.id));
    EXPECT_EQ(detail.commentCount, 2);
    EXPECT_EQ(detail.latestComments.size(), 2);
    EXPECT_EQ(runTask(client->momentCommentsList(friendly.token, open.id, std::nullopt)).items.size(), 2);

    runTask(client->momentsCommentUnreadClear(author.token));
    EXPECT_EQ(runTask(client->momentsCommentUnread(author.token)), 0);
    // The moment's author may remove a friend's comment; the friend may not remove the author's.
    const MomentCommentsPage comments = runTask(client->momentCommentsList(author.token, open.id, std::nullopt));
    // Comments are listed oldest first, so index 1 is the author's reply, written after the
    // friend's.
    EXPECT_EQ(momentsRefusal(client->momentCommentDelete(friendly.token, open.id, comments.items.at(1).id)), 403);
    runTask(client->momentCommentDelete(author.token, open.id, comment.id));
    // The two likes counted as one, so a single unlike brings the count to 0.
    EXPECT_EQ(runTask(client->momentUnlike(friendly.token, open.id)).likeCount, 0);

    runTask(client->momentDelete(author.token, open.id));
    // Once deleted, the moment is gone for its author too.
    EXPECT_EQ(momentsRefusal(client->momentDetail(author.token, open.id)), 404);
}

TEST_F(MomentsTest, BadPostsAreRefused)
{
    // A moment needs text or media, and this one has neither.
    EXPECT_EQ(momentsRefusal(client->momentCreate(author.token, QStringLiteral("public"), std::nullopt, {})), 400);
    EXPECT_EQ(momentsRefusal(client->momentCreate(author.token, QStringLiteral("everyone"), QStringLiteral("x"), {})), 400);
    // Media is present this time, but its address is a local file and not a web one.
    EXPECT_EQ(momentsRefusal(client->momentCreate(author.token, QStringLiteral("public"), std::nullopt,
                                                  {MomentMediaItem{QStringLiteral("file:///etc/passwd"), std::nullopt}})),
              400);
    // Ten attachments are more than one moment may carry.
    QList<MomentMediaItem> ten;
    for (int i = 0; i < 10; ++i)
        ten.append({QStringLiteral("https://files.example.invalid/%1.png").arg(i), std::nullopt});
    EXPECT_EQ(momentsRefusal(client->momentCreate(author.token, QStringLiteral("public"), std::nullopt, ten)), 400);
    // Gives the comment below a moment to go to, and puts at least one item on the friend's
    // timeline, without which the loop further down would compare nothing.
    const MomentItem open = post(QStringLiteral("public"), QStringLiteral("x"));
    // Spaces alone do not make a comment.
    EXPECT_EQ(momentsRefusal(client->momentCommentCreate(friendly.token, open.id, QStringLiteral("   "))), 400);
    // A stranger's public moment never reaches the friends timeline of someone who is not a friend.
    runTask(client->momentCreate(stranger.token, QStringLiteral("public"), QStringLiteral("陌生人"), {}));
    for (const MomentItem &item :
         runTask(client->momentsTimeline(friendly.token, QStringLiteral("friends"), std::nullopt)).items)
        EXPECT_NE(item.author.accid, stranger.accid);
    // Sent raw, because momentCreate() takes text and could not send the number 5 in its place.
    const RawReply typed = raw("POST", QStringLiteral("/api/v1/moments"), R"({"visibility": "public", "text": 5, "media": []})",
                               "application/json", author.token);
    EXPECT_EQ(typed.status, 400);
}

} // namespace
} // namespace orvane::test
