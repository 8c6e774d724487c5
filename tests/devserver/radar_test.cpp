// People nearby: a query keeps the caller on the radar for a while and answers who else is
// within 100 m (a grid of 0.001° cells, the same or a touching cell), every one of them "100" m
// away, without blocked accounts, at most once every 2 s.
#include "dev_fixture.h"
#include "run_task.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class RadarRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
    }

    RawReply nearby(const SessionInfo &who, const QString &lat, const QString &lng)
    {
        return raw("GET", QStringLiteral("/api/v1/radar/nearby?lat=%1&lng=%2").arg(lat, lng), {}, "application/json",
                   who.token);
    }
    RawReply nearby(const SessionInfo &who, double lat, double lng)
    {
        return nearby(who, QString::number(lat, 'g', 17), QString::number(lng, 'g', 17));
    }
    static QStringList accidsOf(const RawReply &reply)
    {
        QStringList accids;
        for (const Json &item : reply.body["data"]["items"])
            accids.append(jsonText(item["accid"]));
        return accids;
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(RadarRoutesTest, APositionOffTheGlobeIsRefused)
{
    const std::pair<const char *, const char *> refused[] = {
        {"91.0", "121.4"}, {"-90.01", "0"}, {"0", "180.5"}, {"0", "-181"}, {"nan", "0"},
        {"0", "inf"},      {"abc", "0"},    {"", "0"},      {"1e400", "0"},
    };
    for (const auto &[lat, lng] : refused)
        EXPECT_EQ(nearby(alice, QString::fromLatin1(lat), QString::fromLatin1(lng)).status, 400) << lat << ',' << lng;
    // Refused queries do not count against the next one.
    EXPECT_EQ(nearby(alice, QStringLiteral("90.0"), QStringLiteral("-180.0")).status, 200);
}

TEST_F(RadarRoutesTest, TheAnswerGivesDistancesOnlyAndLeavesBlockedAccountsOut)
{
    const SessionInfo blocker = signedInAccount(QStringLiteral("blocker@example.test"));
    const SessionInfo blocked = signedInAccount(QStringLiteral("blocked@example.test"));
    const SessionInfo far = signedInAccount(QStringLiteral("far@example.test"));
    runTask(client->blockAdd(alice.accid, blocker.token));
    runTask(client->blockAdd(blocked.accid, alice.token));
    ASSERT_EQ(nearby(bob, 31.0005, 121.4737).status, 200); // about 56 m north
    ASSERT_EQ(nearby(blocker, 31.0001, 121.4737).status, 200);
    ASSERT_EQ(nearby(blocked, 31.0001, 121.4737).status, 200);
    ASSERT_EQ(nearby(far, 31.1, 121.4737).status, 200);

    const RawReply seen = nearby(alice, 31.0, 121.4737);
    ASSERT_EQ(seen.status, 200);
    EXPECT_EQ(accidsOf(seen), QStringList{bob.accid});
    const Json &person = seen.body["data"]["items"][0];
    for (auto it = person.begin(); it != person.end(); ++it)
        EXPECT_TRUE(it.key() == "accid" || it.key() == "name" || it.key() == "avatar" || it.key() == "distance_m")
            << it.key();
    // About 56 m in fact; the page says "100 米内", and so does every distance.
    EXPECT_EQ(person.value("distance_m", qint64(0)), 100);
    const std::string text = seen.body.dump();
    EXPECT_EQ(text.find("31.00"), std::string::npos);
    EXPECT_EQ(text.find("121.47"), std::string::npos);
    // The blocked side does not see the other either.
    time.advance(2s);
    const QStringList blockerSees = accidsOf(nearby(blocker, 31.0001, 121.4737));
    EXPECT_TRUE(blockerSees.contains(bob.accid));
    EXPECT_FALSE(blockerSees.contains(alice.accid));
}

// Near is the same cell of 0.001° or one that touches it; a cell further is not (positions are
// taken in the middle of cells, away from their edges).
TEST_F(RadarRoutesTest, PeopleInTheSameOrATouchingCellAreAnswered)
{
    const SessionInfo north = signedInAccount(QStringLiteral("north@example.test"));
    const SessionInfo corner = signedInAccount(QStringLiteral("corner@example.test"));
    const SessionInfo beyond = signedInAccount(QStringLiteral("beyond@example.test"));
    ASSERT_EQ(nearby(bob, 31.0007, 121.4735).status, 200);   // the same cell
    ASSERT_EQ(nearby(north, 31.0015, 121.4735).status, 200); // the cell to the north
    ASSERT_EQ(nearby(corner, 30.9995, 121.4725).status, 200); // the cell to the south-west
    ASSERT_EQ(nearby(beyond, 31.0025, 121.4735).status, 200); // two cells north
    const RawReply seen = nearby(alice, 31.0005, 121.4735);
    ASSERT_EQ(seen.status, 200);
    QStringList expected{bob.accid, north.accid, corner.accid};
    expected.sort();
    EXPECT_EQ(accidsOf(seen), expected);
    for (const Json &item : seen.body["data"]["items"])
        EXPECT_EQ(item.value("distance_m", qint64(0)), 100);
    EXPECT_EQ(seen.body["data"].value("radius", qint64(0)), 100);
}

// Made-up positions learn nothing finer than the cell: three queries around a person, or the
// person moving inside a cell, give the same answer.
TEST_F(RadarRoutesTest, NoQueryPlacesAPersonInsideTheirCell)
{
    ASSERT_EQ(nearby(bob, 31.0003, 121.4733).status, 200);
    const std::pair<double, double> probes[] = {{31.0001, 121.4731}, {31.0009, 121.4731}, {31.0005, 121.4739}};
    std::vector<std::string> answers;
    for (const auto &[lat, lng] : probes) {
        time.advance(2s);
        const RawReply seen = nearby(alice, lat, lng);
        ASSERT_EQ(seen.status, 200);
        answers.push_back(seen.body["data"]["items"].dump());
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0], answers[2]);
    EXPECT_NE(answers[0].find("\"distance_m\":100"), std::string::npos);

    time.advance(2s);
    ASSERT_EQ(nearby(bob, 31.0008, 121.4738).status, 200); // moves within the cell
    const RawReply after = nearby(alice, 31.0001, 121.4731);
    EXPECT_EQ(after.body["data"]["items"].dump(), answers[0]);
}

TEST_F(RadarRoutesTest, QueriesComeAtMostEveryTwoSecondsAndAPresenceLastsItsTtl)
{
    ASSERT_EQ(nearby(bob, 31.0, 121.0).status, 200);
    EXPECT_EQ(nearby(bob, 31.0, 121.0).status, 429);
    time.advance(1999ms);
    EXPECT_EQ(nearby(bob, 31.0, 121.0).status, 429);
    time.advance(1ms);
    const RawReply again = nearby(bob, 31.0, 121.0);
    ASSERT_EQ(again.status, 200);
    const qint64 ttl = again.body["data"].value("ttl", qint64(0));
    ASSERT_GT(ttl, 2);

    // A withdrawn presence is gone at once, and withdrawing opens no way past the 2 s.
    raw("DELETE", QStringLiteral("/api/v1/radar/presence"), {}, "application/json", bob.token);
    EXPECT_EQ(nearby(bob, 31.0, 121.0).status, 429);
    EXPECT_TRUE(accidsOf(nearby(alice, 31.0, 121.0)).isEmpty());

    time.advance(2s);
    ASSERT_EQ(nearby(bob, 31.0, 121.0).status, 200);
    time.advance(std::chrono::seconds(ttl) - 2s);
    EXPECT_EQ(accidsOf(nearby(alice, 31.0, 121.0)), QStringList{bob.accid});
    time.advance(2s);
    EXPECT_TRUE(accidsOf(nearby(alice, 31.0, 121.0)).isEmpty());
}

} // namespace
} // namespace orvane::test
