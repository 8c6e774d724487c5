// The account's tags of friends: each account's own, names unique per account, members that
// are friends only, and a friendship's end taking each side out of the other's tags.
#include "dev_fixture.h"
#include "run_task.h"

namespace orvane::test {
namespace {

const QString kTags = QStringLiteral("/api/v1/friends/tags");

// Alice and Bob are friends before each test, while Carol is signed in but a friend of neither, so
// she stands for the account that must be refused as a member.
class ContactTagRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
        carol = signedInAccount(QStringLiteral("carol@example.test"));
        // Alice asks and Bob accepts. The id that the request returns is what the acceptance
        // names, so the two calls can't be swapped or merged.
        const qint64 id = runTask(client->friendRequestCreate(alice.token, {}, bob.accid)).id;
        runTask(client->friendRequestAccept(bob.token, id));
    }

    // Sends one request as the given account and hands back the raw reply, so that a test can
    // check a refusal's status. A null body sends no bytes at all, whereas Json::object() goes out
    // as "{}"; that is how the name cases can post a body that lacks the field.
    RawReply call(const SessionInfo &who, const QByteArray &method, const QString &path, const Json &body = nullptr)
    {
        return raw(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                   "application/json", who.token);
    }
    // A new tag of `who`; its id.
    qint64 makeTag(const SessionInfo &who, const QString &name)
    {
        const RawReply made = call(who, "POST", kTags, Json{{"name", utf8(name)}});
        // The ASSERT macros work only in functions that return void, so a failed creation is
        // recorded here and the helper carries on.
        EXPECT_EQ(made.status, 200) << made.body.dump();
        return made.body["data"].value("id", qint64(0));
    }
    // With id 7 and "/members" this gives /api/v1/friends/tags/7/members; without the second
    // argument it is the path of the tag itself.
    static QString tagPath(qint64 id, const char *rest = "")
    {
        return kTags + QLatin1Char('/') + QString::number(id) + QLatin1String(rest);
    }
    // The number a member list names a friend by: the digits of its account id.
    static qint64 friendNumber(const SessionInfo &who) { return who.accid.mid(2).toLongLong(); }
    // Keeps the reply's order and any repeats, so comparing the result with a list of one also
    // shows that nobody is listed twice.
    static QStringList accidsOf(const RawReply &reply)
    {
        QStringList accids;
        for (const Json &item : reply.body["data"])
            accids.append(jsonText(item["accid"]));
        return accids;
    }

    SessionInfo alice;
    SessionInfo bob;
    SessionInfo carol;
};

TEST_F(ContactTagRoutesTest, AnotherAccountsTagIsUnknown)
{
    const qint64 tag = makeTag(alice, QStringLiteral("同事"));
    struct Case
    {
        QByteArray method;
        QString path;
        Json body;
    };
    // The first four cases aim at Alice's real tag, the fifth at an id 1000 above it that the test
    // never created, and the last at an id that isn't a number. All must give the same 404, so Bob
    // can't tell a tag of someone else's from one that doesn't exist.
    const Case cases[] = {
        {"PATCH", tagPath(tag), Json{{"name", "mine"}}},
        {"DELETE", tagPath(tag), nullptr},
        {"GET", tagPath(tag, "/members"), nullptr},
        {"PUT", tagPath(tag, "/members"), Json{{"friend_ids", Json::array()}}},
        {"PATCH", tagPath(tag + 1000), Json{{"name", "none"}}},
        {"GET", kTags + QStringLiteral("/abc/members"), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(bob, c.method, c.path, c.body).status, 404) << c.method.constData() << ' ' << qPrintable(c.path);
    // Nor can it be put on a friend of the other account.
    EXPECT_EQ(call(bob, "PUT", QStringLiteral("/api/v1/friends/%1/tags").arg(alice.accid),
                   Json{{"tag_ids", Json::array({tag})}})
                  .status,
              404);
    // The statuses alone don't prove that nothing happened. Bob's list must still be empty, and
    // Alice's tag must still be there under its old name, which a PATCH or DELETE that took effect
    // would have changed.
    EXPECT_TRUE(call(bob, "GET", kTags).body["data"].empty());
    const RawReply mine = call(alice, "GET", kTags);
    ASSERT_EQ(mine.body["data"].size(), 1u);
    EXPECT_EQ(mine.body["data"][0]["name"], "同事");
    EXPECT_EQ(mine.body["data"][0]["member_count"], 0);
}

TEST_F(ContactTagRoutesTest, NamesAreTrimmedBoundedAndUniquePerAccount)
{
    // Made first so that the last case below, the same name with a trailing space, has something
    // to clash with once it is trimmed.
    makeTag(alice, QStringLiteral("家人"));
    makeTag(bob, QStringLiteral("朋友")); // another account's name is no conflict
    struct Case
    {
        Json body;
        int status;
    };
    // The order matters, because accepted names stay in the account for the later cases. The bound
    // is 24 characters: 25 letters fail, while 24 emoji pass although they take 48 UTF-16 units. A
    // name of spaces only is empty after trimming and gives 400, as do a line break, a number and
    // a missing name; a name already taken gives 409.
    const Case cases[] = {
        {Json{{"name", utf8(QStringLiteral(" 朋友 "))}}, 200},
        {Json{{"name", utf8(QString(24, QChar(0x597D)))}}, 200},
        {Json{{"name", utf8(QString(25, QLatin1Char('a')))}}, 400},
        {Json{{"name", utf8(QStringLiteral("😀").repeated(24))}}, 200}, // characters, not UTF-16 units
        {Json{{"name", "   "}}, 400},
        {Json{{"name", "a\nb"}}, 400},
        {Json{{"name", 7}}, 400},
        {Json::object(), 400},
        {Json{{"name", utf8(QStringLiteral("家人 "))}}, 409},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(alice, "POST", kTags, c.body).status, c.status) << c.body.dump();
    // Taken by position, so the second entry of the list has to be a tag other than 家人: the rename
    // below must collide with a different tag, not with itself.
    const qint64 friends = call(alice, "GET", kTags).body["data"][1].value("id", qint64(0));
    EXPECT_EQ(call(alice, "PATCH", tagPath(friends), Json{{"name", "家人"}}).status, 409);
    // A rename trims just as creation does, and the reply carries the name as stored, without the
    // spaces around it.
    const RawReply renamed = call(alice, "PATCH", tagPath(friends), Json{{"name", " 好友 "}});
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body["data"]["name"], "好友");
}

TEST_F(ContactTagRoutesTest, AnAccountHoldsAtMostAHundredTags)
{
    // Names must differ within an account, so the loop numbers them t0 to t99 to reach the limit
    // without a conflict.
    for (int i = 0; i < 100; ++i)
        makeTag(alice, QStringLiteral("t%1").arg(i));
    EXPECT_EQ(call(alice, "POST", kTags, Json{{"name", "one more"}}).status, 400);
    // Deleting one tag makes room for another, so the limit counts the tags held now and not those
    // ever made. The name refused above is then accepted.
    EXPECT_EQ(call(alice, "DELETE", tagPath(call(alice, "GET", kTags).body["data"][0].value("id", qint64(0)))).status, 200);
    makeTag(alice, QStringLiteral("one more"));
}

TEST_F(ContactTagRoutesTest, MembersAreFriendsShownAsTheFriendListShowsThem)
{
    const qint64 tag = makeTag(alice, QStringLiteral("同事"));
    // The second body mixes Bob, a valid friend, with the unknown number 999. The third names him
    // by his account id as a string instead of by number, and the fourth has a string where the
    // array belongs.
    const Json refused[] = {
        Json{{"friend_ids", Json::array({friendNumber(carol)})}}, // not a friend
        Json{{"friend_ids", Json::array({friendNumber(bob), 999})}},
        Json{{"friend_ids", Json::array({utf8(bob.accid)})}},
        Json{{"friend_ids", "all"}},
    };
    for (const Json &body : refused)
        EXPECT_EQ(call(alice, "PUT", tagPath(tag, "/members"), body).status, 400) << body.dump();
    // Still empty after the list that held Bob and 999: one bad entry refuses the whole list, and
    // the valid part isn't stored.
    EXPECT_TRUE(call(alice, "GET", tagPath(tag, "/members")).body["data"].empty());

    // Bob is named twice on purpose. The request is accepted and he becomes a member once.
    const RawReply put = call(alice, "PUT", tagPath(tag, "/members"),
                              Json{{"friend_ids", Json::array({friendNumber(bob), friendNumber(bob)})}});
    ASSERT_EQ(put.status, 200);
    EXPECT_EQ(accidsOf(put), QStringList{bob.accid});
    const RawReply listed = call(alice, "GET", tagPath(tag, "/members?collation=pinyin"));
    EXPECT_EQ(listed.body["data"], put.body["data"]);
    // The entries are compared whole, so a field that is added to or changed in only one of the
    // two routes fails here.
    const RawReply friends = raw("GET", QStringLiteral("/api/v1/friends"), {}, "application/json", alice.token);
    EXPECT_EQ(listed.body["data"][0], friends.body["data"]["items"][0]);

    const QString bobTags = QStringLiteral("/api/v1/friends/%1/tags").arg(bob.accid);
    EXPECT_EQ(call(alice, "GET", bobTags).body["data"][0]["member_count"], 1);
    const qint64 other = makeTag(alice, QStringLiteral("球友"));
    // Setting tags from the friend's side replaces his whole set. Bob was in 同事 and only 球友 is
    // sent, so he must also disappear from the members of 同事.
    const RawReply retagged = call(alice, "PUT", bobTags, Json{{"tag_ids", Json::array({other})}});
    ASSERT_EQ(retagged.status, 200);
    ASSERT_EQ(retagged.body["data"].size(), 1u);
    EXPECT_EQ(retagged.body["data"][0]["id"], other);
    EXPECT_TRUE(call(alice, "GET", tagPath(tag, "/members")).body["data"].empty());
    // Carol is not a friend, so as part of the path she is unknown and gives 404; inside a member
    // list the same account gave 400.
    EXPECT_EQ(call(alice, "GET", QStringLiteral("/api/v1/friends/%1/tags").arg(carol.accid)).status, 404);
}

TEST_F(ContactTagRoutesTest, ADeletedFriendLeavesTheTagsOfBothSides)
{
    const qint64 alices = makeTag(alice, QStringLiteral("同事"));
    const qint64 bobs = makeTag(bob, QStringLiteral("同学"));
    call(alice, "PUT", tagPath(alices, "/members"), Json{{"friend_ids", Json::array({friendNumber(bob)})}});
    call(bob, "PUT", tagPath(bobs, "/members"), Json{{"friend_ids", Json::array({friendNumber(alice)})}});

    // Only Bob ends the friendship, yet Alice's tag must lose him as well as his losing her.
    runTask(client->friendDelete(alice.accid, bob.token));
    EXPECT_TRUE(call(alice, "GET", tagPath(alices, "/members")).body["data"].empty());
    EXPECT_TRUE(call(bob, "GET", tagPath(bobs, "/members")).body["data"].empty());
    // The count has to follow the member list. Reading the first entry also needs the tag itself
    // to outlive its last member.
    EXPECT_EQ(call(alice, "GET", kTags).body["data"][0]["member_count"], 0);
    EXPECT_EQ(call(bob, "GET", kTags).body["data"][0]["member_count"], 0);
}

} // namespace
} // namespace orvane::test
