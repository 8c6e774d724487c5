/*
 * Checks the record keys an account has hidden and the mode stored beside them, both read and
 * written at one path. Each write carries client times, and the server keeps the later change per
 * key and moves the mode only for a newer mode time. The tests therefore build their times from
 * the fixture's clock, as offsets from the server's now. Requests go through raw() as JSON, so
 * that malformed bodies can be sent by the same helpers as good ones.
 */
#include "dev_fixture.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvane::test {
namespace {

const QString kHiddenPath = QStringLiteral("/api/v1/me/hidden-records");

// Helpers build on each other: change() makes one entry, putChanges() wraps a list of them, and
// put() sends whole bodies, including those with a mode or with something wrong in them.
class HiddenRecordRoutesTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
    }

    // The server's time moved by `offsetMs`, as the client writes it.
    QString at(qint64 offsetMs) const
    {
        // nowMicros() is divided by 1000 to get milliseconds before the offset is added. The
        // milliseconds must stay in the text: at(-10) and at(-5) would otherwise mostly read as
        // the same time.
        return QDateTime::fromMSecsSinceEpoch(time.nowMicros() / 1000 + offsetMs, QTimeZone::utc())
            .toString(Qt::ISODateWithMs);
    }

    static Json change(const QString &key, bool hidden, const QString &when)
    {
        return Json{{"key", utf8(key)}, {"hidden", hidden}, {"at", utf8(when)}};
    }

    RawReply put(const SessionInfo &who, Json body)
    {
        return raw("PUT", kHiddenPath, QByteArray::fromStdString(body.dump()), "application/json", who.token);
    }
    RawReply putChanges(const SessionInfo &who, Json changes)
    {
        return put(who, Json{{"changes", std::move(changes)}});
    }
    RawReply get(const SessionInfo &who) { return raw("GET", kHiddenPath, {}, "application/json", who.token); }

    // Keeps the order of the reply, so comparisons also check the order. The reply must carry
    // data.keys, as a successful one does.
    static QStringList keysOf(const RawReply &reply)
    {
        QStringList keys;
        for (const Json &key : reply.body["data"]["keys"])
            keys.append(jsonText(key));
        return keys;
    }

    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(HiddenRecordRoutesTest, EachAccountSeesOnlyItsOwnKeysAndANewAccountIsEmptyInDeviceMode)
{
    const RawReply fresh = get(alice);
    ASSERT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.body["code"], 0);
    EXPECT_EQ(fresh.body["data"]["mode"], "device");
    EXPECT_TRUE(fresh.body["data"]["keys"].empty());

    // This local hides the put() method for the rest of the test.
    const RawReply put = putChanges(alice, Json::array({change(QStringLiteral("team:t1"), true, at(-10)),
                                                        change(QStringLiteral("p2p:b"), true, at(-10))}));
    ASSERT_EQ(put.status, 200);
    // Sent as team, p2p but returned as p2p, team: the order is not that of the request.
    EXPECT_EQ(keysOf(put), (QStringList{QStringLiteral("p2p:b"), QStringLiteral("team:t1")}));
    EXPECT_EQ(keysOf(get(alice)), keysOf(put));
    EXPECT_TRUE(keysOf(get(bob)).isEmpty());

    EXPECT_EQ(raw("GET", kHiddenPath).status, 401);
    // The body is valid, so the unknown token is the reason for the refusal.
    EXPECT_EQ(raw("PUT", kHiddenPath, "{\"changes\":[]}", "application/json", QStringLiteral("nope")).status, 401);
}

TEST_F(HiddenRecordRoutesTest, TheLaterChangeOfAKeyWinsAndAFutureTimeCountsAsNow)
{
    const QString key = QStringLiteral("p2p:x");
    // The steps for this one key run: hide at -1000, unhide at -2000 (older, ignored), unhide at
    // -500 (newer, applied), hide at -400 (newer, applied).
    putChanges(alice, Json::array({change(key, true, at(-1000))}));
    // An older unhide arriving late loses.
    EXPECT_EQ(keysOf(putChanges(alice, Json::array({change(key, false, at(-2000))}))), QStringList{key});
    EXPECT_TRUE(keysOf(putChanges(alice, Json::array({change(key, false, at(-500))}))).isEmpty());
    EXPECT_EQ(keysOf(putChanges(alice, Json::array({change(key, true, at(-400))}))), QStringList{key});

    // A client clock far ahead is held at the server's now, so a later real change still wins.
    putChanges(alice, Json::array({change(key, false, at(3'600'000))}));
    // The unhide above claimed to be an hour ahead and was held at the server's now. Moving the
    // clock by a second makes at(0) later than that moment; had the hour been kept, the hide below
    // would lose.
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(keysOf(putChanges(alice, Json::array({change(key, true, at(0))}))), QStringList{key});
}

TEST_F(HiddenRecordRoutesTest, TheModeMovesOnlyWithANewerModeTime)
{
    auto modeOf = [](const RawReply &reply) { return jsonText(reply.body["data"]["mode"]); };
    // The empty "changes" array is sent even when only the mode matters, because a body without it
    // is refused.
    EXPECT_EQ(modeOf(put(alice, Json{{"mode", "cloud"}, {"mode_at", utf8(at(-1000))}, {"changes", Json::array()}})),
              QStringLiteral("cloud"));
    EXPECT_EQ(modeOf(put(alice, Json{{"mode", "device"}, {"mode_at", utf8(at(-2000))}, {"changes", Json::array()}})),
              QStringLiteral("cloud"));
    // The same time as the stored one is not newer, so the mode stays; only the step to -10 moves
    // it.
    EXPECT_EQ(modeOf(put(alice, Json{{"mode", "device"}, {"mode_at", utf8(at(-1000))}, {"changes", Json::array()}})),
              QStringLiteral("cloud"));
    EXPECT_EQ(modeOf(put(alice, Json{{"mode", "device"}, {"mode_at", utf8(at(-10))}, {"changes", Json::array()}})),
              QStringLiteral("device"));
    EXPECT_EQ(modeOf(get(bob)), QStringLiteral("device"));
}

TEST_F(HiddenRecordRoutesTest, MalformedInputIsRefusedAndChangesNothing)
{
    putChanges(alice, Json::array({change(QStringLiteral("p2p:kept"), true, at(-10))}));
    // 129 letters after the prefix, 133 characters in all.
    const QString tooLong = QStringLiteral("p2p:") + QString(129, QLatin1Char('a'));
    // One more than the 500 changes that a single request may carry.
    Json many = Json::array();
    for (int i = 0; i < 501; ++i)
        many.push_back(change(QStringLiteral("p2p:u%1").arg(i), true, at(-10)));
    // Each body is paired with a name that is printed when its status is not 400. Apart from the
    // point its name gives, a body is kept valid, so that the refusal has one cause.
    const std::vector<std::pair<const char *, Json>> cases = {
        {"no changes", Json{{"mode", "cloud"}}},
        {"changes not an array", Json{{"changes", Json::object()}}},
        {"over 500 changes", Json{{"changes", many}}},
        {"bad key", Json{{"changes", Json::array({change(QStringLiteral("group:g"), true, at(-10))})}}},
        {"key too long", Json{{"changes", Json::array({change(tooLong, true, at(-10))})}}},
        {"key with a line feed",
         Json{{"changes", Json::array({change(QStringLiteral("p2p:a\n"), true, at(-10))})}}},
        {"hidden not a bool",
         Json{{"changes", Json::array({Json{{"key", "p2p:a"}, {"hidden", 1}, {"at", utf8(at(-10))}}})}}},
        {"at missing", Json{{"changes", Json::array({Json{{"key", "p2p:a"}, {"hidden", true}}})}}},
        {"at not a time",
         Json{{"changes", Json::array({change(QStringLiteral("p2p:a"), true, QStringLiteral("soon"))})}}},
        {"bad mode", Json{{"mode", "phone"}, {"changes", Json::array()}}},
        {"bad mode time", Json{{"mode", "cloud"}, {"mode_at", 5}, {"changes", Json::array()}}},
        // Valid changes before a bad one are not kept either.
        {"bad change after a good one",
         Json{{"changes", Json::array({change(QStringLiteral("p2p:new"), true, at(-10)),
                                       change(QStringLiteral("p2p:b"), true, QStringLiteral("x"))})}}},
    };
    for (const auto &[name, body] : cases) {
        const RawReply reply = put(alice, body);
        EXPECT_EQ(reply.status, 400) << name;
    }
    // Only the key stored before the loop is left, and the mode is still "device" although some of
    // the refused bodies asked for "cloud".
    const RawReply after = get(alice);
    EXPECT_EQ(keysOf(after), QStringList{QStringLiteral("p2p:kept")});
    EXPECT_EQ(after.body["data"]["mode"], "device");
}

TEST_F(HiddenRecordRoutesTest, AnAccountHoldsAtMostTwoThousandKeys)
{
    // Fills the account in the largest batches allowed: 4 × 500 keys, from p2p:u0 to p2p:u1999
    // (batch 3, i = 499).
    for (int batch = 0; batch < 4; ++batch) {
        Json changes = Json::array();
        for (int i = 0; i < 500; ++i)
            changes.push_back(change(QStringLiteral("p2p:u%1").arg(batch * 500 + i), true, at(-10)));
        ASSERT_EQ(putChanges(alice, changes).status, 200);
    }
    // This would be key number 2001.
    EXPECT_EQ(putChanges(alice, Json::array({change(QStringLiteral("p2p:one-more"), true, at(-10))})).status, 400);
    // Unhiding one makes room again.
    EXPECT_EQ(putChanges(alice, Json::array({change(QStringLiteral("p2p:u0"), false, at(-5)),
                                            change(QStringLiteral("p2p:one-more"), true, at(-5))}))
                  .status,
              200);
    // One key left and one came in, so the count is again 2000. The unhide was timed at -5, after
    // the hide at -10, or it would have been ignored.
    EXPECT_EQ(keysOf(get(alice)).size(), 2000);
}

} // namespace
} // namespace orvane::test
