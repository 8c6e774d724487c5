/*
 * Checks how the app learns that an outgoing friend request was accepted, rejected or withdrawn. A
 * fake server answers with the peer's card and a paged list of outgoing requests, both built from
 * fixture fields that a test changes between looks. findConsentOutcome turns one look into an
 * outcome; FriendConsentWatch repeats looks on a manual clock, quickly while the page shows the
 * person and slowly after detach, until the outcome settles. An acceptance then runs one of the
 * page's two callbacks, while a rejection is remembered per account so that the peer is not
 * watched again.
 */
#include "contacts/friend_consent_watch.h"

#include "contacts/friend_consent_store.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QObject>
#include <gtest/gtest.h>
#include <algorithm>

namespace orvane::test {
namespace {

const QString kConsentPeer = QStringLiteral("u2");
const QString kOutgoingRoute = QStringLiteral("GET /api/v1/friends/requests");
const QString kCardRoute = QStringLiteral("GET /api/v1/users/u2/card");

// One entry of the fake outgoing list. The id also gives its age, as higher ids are listed first,
// and serves as the page cursor.
struct OutgoingRequest
{
    qint64 id = 0;
    QString to;
    QString status;
};

// The user ov1's side of the product server: the outgoing list in pages of 50, newest first,
// each page's last id the cursor of the next, and u2's card, which says whether they are friends.
class FriendConsentWatchTest : public ::testing::Test
{
public:
    FriendConsentWatchTest()
    {
        // Both handlers read the fixture's fields on each request, so a test can change the
        // server's state between two looks without registering a route again.
        server.on(kOutgoingRoute, [this](const RecordedRequest &request) { return outgoingPage(request); });
        server.on(kCardRoute, [this](const RecordedRequest &) {
            if (cardStatus != 200)
                return FakeReply::json(cardStatus, R"({"code":"E","msg":"no"})");
            return FakeReply::ok(peerIsFriend ? R"({"accid":"u2","friend":true})" : R"({"accid":"u2","friend":false})");
        });
        deps.timers = &time;
        // Each watch built from these deps gets the same store, which lets a second watch in a
        // test stand for the next run of the app.
        deps.createEndStore = [this] { return endStore; };
    }

    FakeReply outgoingPage(const RecordedRequest &request)
    {
        // A request with a cursor counts as page 2 and one without as page 1; with
        // failOutgoingPage at 0 neither matches.
        if (failOutgoingPage == (request.query.hasQueryItem(QStringLiteral("cursor")) ? 2 : 1))
            return FakeReply::json(500, R"({"code":"E","msg":"busy"})");
        // Without a cursor the bound is the largest id, so the first page starts at the newest
        // entry.
        qint64 cursor = std::numeric_limits<qint64>::max();
        if (request.query.hasQueryItem(QStringLiteral("cursor")))
            cursor = request.query.queryItemValue(QStringLiteral("cursor")).toLongLong();
        QList<OutgoingRequest> sorted = outgoing;
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.id > b.id; });
        QByteArray items;
        int taken = 0;
        qint64 last = 0;
        bool more = false;
        for (const OutgoingRequest &entry : std::as_const(sorted)) {
            if (entry.id >= cursor)
                continue;
            // The cursor is offered only once a 51st matching entry turns up, so a list of exactly
            // 50 ends without next_cursor and causes no empty extra page.
            if (taken == 50) {
                more = true;
                break;
            }
            items += (taken ? "," : "") + QStringLiteral(R"({"id":%1,"from_accid":"ov1","to_accid":"%2","status":"%3"})")
                                              .arg(entry.id)
                                              .arg(entry.to, entry.status)
                                              .toUtf8();
            // The cursor is exclusive: the next page takes only ids below the last one sent, so no
            // entry is repeated or skipped.
            last = entry.id;
            ++taken;
        }
        QByteArray data = "{\"items\":[" + items + "]";
        if (more)
            data += ",\"next_cursor\":" + QByteArray::number(last);
        return FakeReply::ok(data + "}");
    }

    // Other people's requests, newer than the one to u2, so that it lies on a later page.
    void addOthers(int count)
    {
        // Ids from 1000 up are above the 1 of u2's request, so with 60 of them that request falls
        // to the second page.
        for (int i = 0; i < count; ++i)
            outgoing.append({1000 + i, QStringLiteral("o%1").arg(i), QStringLiteral("pending")});
    }

    void setPeerStatus(const QString &status)
    {
        // Changes each request to the peer, and does nothing when the list holds none.
        for (OutgoingRequest &entry : outgoing)
            if (entry.to == kConsentPeer)
                entry.status = status;
    }

    ConsentOutcome outcome()
    {
        return runTask(findConsentOutcome(client, QStringLiteral("tok"), kConsentPeer));
    }

    // Tracks u2 as a page that shows the person while `shown` holds.
    void track(FriendConsentWatch &watch)
    {
        // The first callback is for an acceptance found after the page was left, the second for
        // one found while it is shown. The padded id must be trimmed, since the tests then ask for
        // plain u2.
        watch.track(
            client, [this] { ++away; }, [this] { ++here; }, [this] { return shown; }, QStringLiteral(" u2 "),
            QStringLiteral("tok"));
    }

    // Lets a look at a pending request (the card, then the list) that was just started finish.
    void settle()
    {
        // These counts have to be taken before the requests arrive, so call this straight after
        // the track or the clock step that starts the look, before anything else runs the event
        // loop.
        const int cards = server.count(kCardRoute);
        const int lists = server.count(kOutgoingRoute);
        EXPECT_TRUE(spinUntil([&] { return server.count(kCardRoute) > cards && server.count(kOutgoingRoute) > lists; }));
        // The server counts a request on arrival, before its reply is handled; the extra turns let
        // the watch take in the replies.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    FakeServer server;
    ManualTime time;
    // The client is built from the server's address and the clock, so both must be declared above
    // it.
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    QList<OutgoingRequest> outgoing{{1, kConsentPeer, QStringLiteral("pending")}};
    // Kept apart from the request's status, so that a test can let the card and the list disagree.
    bool peerIsFriend = false;
    int cardStatus = 200;
    int failOutgoingPage = 0; // 1 or 2 fails that page
    std::shared_ptr<MemoryFriendConsentEndStore> endStore = std::make_shared<MemoryFriendConsentEndStore>();
    FriendConsentWatchDeps deps;
    bool shown = true;
    int here = 0;
    int away = 0;
};

TEST_F(FriendConsentWatchTest, OutcomeFromTheCardAndTheWholeOutgoingList)
{
    struct Case
    {
        const char *what;
        std::function<void(FriendConsentWatchTest &)> setUp;
        ConsentOutcome outcome;
    };
    // The card alone proves a friendship: an accepted entry without it counts as ended. A failed
    // card or page proves nothing and leaves the request waiting, since ending it then would lose
    // a request that may still be open. Of the error replies, 404 ends the request and 401 drops
    // the look.
    const QList<Case> cases = {
        {"still pending", [](auto &) {}, ConsentOutcome::waiting},
        {"the card says friend", [](auto &t) { t.peerIsFriend = true; t.setPeerStatus("accepted"); },
         ConsentOutcome::accepted},
        {"rejected", [](auto &t) { t.setPeerStatus("rejected"); }, ConsentOutcome::ended},
        {"no request at all", [](auto &t) { t.outgoing.clear(); }, ConsentOutcome::ended},
        {"pending beyond the first 50", [](auto &t) { t.addOthers(60); }, ConsentOutcome::waiting},
        {"rejected beyond the first 50", [](auto &t) { t.addOthers(60); t.setPeerStatus("rejected"); },
         ConsentOutcome::ended},
        // An acceptance from before a friendship that ended is no acceptance of this request.
        {"an old acceptance and a new pending request",
         [](auto &t) { t.outgoing.append({2, kConsentPeer, "accepted"}); }, ConsentOutcome::waiting},
        {"accepted, the card not yet friend", [](auto &t) { t.setPeerStatus("accepted"); }, ConsentOutcome::ended},
        {"the second page fails", [](auto &t) { t.addOthers(60); t.setPeerStatus("rejected"); t.failOutgoingPage = 2; },
         ConsentOutcome::waiting},
        {"the card fails", [](auto &t) { t.cardStatus = 500; }, ConsentOutcome::waiting},
        {"the account is gone", [](auto &t) { t.cardStatus = 404; }, ConsentOutcome::ended},
        {"the session is no longer valid", [](auto &t) { t.cardStatus = 401; }, ConsentOutcome::dropped},
    };
    for (const Case &c : cases) {
        // All rows share one fixture, so the state a row's setUp changed is put back before the
        // next one runs.
        outgoing = {{1, kConsentPeer, QStringLiteral("pending")}};
        peerIsFriend = false;
        cardStatus = 200;
        failOutgoingPage = 0;
        c.setUp(*this);
        EXPECT_EQ(outcome(), c.outcome) << c.what;
    }
}

TEST_F(FriendConsentWatchTest, ARequestBeyondTheFirstPageIsReadOnTheNextPage)
{
    // The others have ids 1000 to 1059. The first page carries 1059 down to 1010, so the second
    // asks with cursor 1010 and finds the request with id 1 after the remaining ten.
    addOthers(60);
    ASSERT_EQ(outcome(), ConsentOutcome::waiting);
    const RecordedRequest &second = server.requests().last();
    EXPECT_EQ(second.query.queryItemValue(QStringLiteral("box")), QStringLiteral("out"));
    EXPECT_EQ(second.query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("1010"));
    EXPECT_EQ(server.count(kOutgoingRoute), 2);
}

TEST(FriendConsentRulesTest, OutgoingAcceptedAndPendingForThePeer)
{
    FriendRequestItem accepted;
    accepted.toAccid = QStringLiteral("u2");
    accepted.status = QStringLiteral("accepted");
    FriendRequestItem pending;
    pending.toAccid = QStringLiteral("u3");
    pending.status = QStringLiteral("pending");
    // One accepted and one pending request to different people, so each check must match both the
    // person and the status. The peer is trimmed, and a blank one matches nobody.
    const QList<FriendRequestItem> requests = {accepted, pending};
    EXPECT_TRUE(outgoingAcceptedFor(requests, QStringLiteral(" u2 ")));
    EXPECT_FALSE(outgoingPendingFor(requests, QStringLiteral("u2")));
    EXPECT_TRUE(outgoingPendingFor(requests, QStringLiteral("u3")));
    EXPECT_FALSE(outgoingAcceptedFor(requests, QStringLiteral("u3")));
    EXPECT_FALSE(outgoingAcceptedFor(requests, QStringLiteral("  ")));
}

TEST_F(FriendConsentWatchTest, FastWhileShownSlowAfterDetachNoTimerWithoutSlots)
{
    FriendConsentWatch watch(deps);
    EXPECT_FALSE(watch.pollPeriod().has_value());
    track(watch);
    settle();
    EXPECT_TRUE(watch.isWatching(kConsentPeer));
    EXPECT_EQ(watch.pollPeriod(), FriendConsentWatch::kWatchedPeriod);

    // Taken after the first look has settled, so the next period should add exactly one.
    const int looks = server.count(kCardRoute);
    time.advance(FriendConsentWatch::kWatchedPeriod);
    settle();
    EXPECT_EQ(server.count(kCardRoute), looks + 1) << "one look every 3 s";

    // Leaving a page means both: its predicate turns false and it detaches. The peer stays
    // watched, only at the slower period.
    shown = false;
    watch.detach(kConsentPeer);
    EXPECT_EQ(watch.pollPeriod(), FriendConsentWatch::kAwayPeriod);
    time.advance(std::chrono::seconds(29));
    EXPECT_EQ(server.count(kCardRoute), looks + 1) << "nothing before 30 s";

    // Set after 29 s of the 30 s period, so the look due at the next second is the one that finds
    // the rejection. With the last peer gone no period is left.
    setPeerStatus(QStringLiteral("rejected"));
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return !watch.isWatching(kConsentPeer); }));
    EXPECT_FALSE(watch.pollPeriod().has_value());
}

TEST_F(FriendConsentWatchTest, NoPeerOrNoTokenIsNotWatched)
{
    FriendConsentWatch watch(deps);
    // The token is empty here and the peer blank in the next call. Either one must stop the watch
    // before a request is sent, so the empty callbacks are not needed.
    watch.track(client, {}, {}, {}, kConsentPeer, QString());
    watch.track(client, {}, {}, {}, QStringLiteral("  "), QStringLiteral("tok"));
    EXPECT_FALSE(watch.isWatching(kConsentPeer));
    EXPECT_FALSE(watch.pollPeriod().has_value());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(FriendConsentWatchTest, ARejectionIsStoredAndALaterTrackIgnoredForThatAccount)
{
    {
        // The inner scope ends this watch, so the one after it can know about the rejection only
        // through the store.
        FriendConsentWatch watch(deps);
        // Binding comes before tracking, because the account decides the key under which an ending
        // is stored.
        runTask(watch.bind(QStringLiteral("ov1")));
        setPeerStatus(QStringLiteral("rejected"));
        track(watch);
        ASSERT_TRUE(spinUntil([&] { return !watch.isWatching(kConsentPeer); }));
        EXPECT_EQ(endStore->peersByKey().value(friendConsentStorageKey(QStringLiteral("ov1"))),
                  QSet<QString>{kConsentPeer});
        // A rejection is silent: neither callback runs.
        EXPECT_EQ(here + away, 0);

        const int requests = int(server.requests().size());
        // The server now says pending again, so only the remembered ending can make the next track
        // have no effect.
        setPeerStatus(QStringLiteral("pending"));
        track(watch);
        EXPECT_FALSE(watch.isWatching(kConsentPeer));
        EXPECT_EQ(server.requests().size(), requests);
    }
    // The next run of the same account remembers; another account does not.
    FriendConsentWatch later(deps);
    runTask(later.bind(QStringLiteral("ov1")));
    track(later);
    EXPECT_FALSE(later.isWatching(kConsentPeer));
    // Binding another account replaces the remembered endings with that account's own, which are
    // empty, so u2 can be watched again.
    runTask(later.bind(QStringLiteral("ov9")));
    track(later);
    EXPECT_TRUE(later.isWatching(kConsentPeer));
    settle();
}

TEST_F(FriendConsentWatchTest, AnUnreadableStoreFallsBackToMemoryAndStillRemembers)
{
    struct BrokenStore final : FriendConsentEndStore
    {
        QCoro::Task<QSet<QString>> load(std::optional<QString>) override
        {
            // The co_return after the throw is never reached, but it makes the function a
            // coroutine, so the error surfaces when the task is awaited and not at the call.
            throw std::runtime_error("locked");
            co_return {};
        }
        QCoro::Task<void> save(std::optional<QString>, QSet<QString>) override
        {
            throw std::runtime_error("locked");
            co_return;
        }
    };
    // The store factory has to be replaced before the watch is built from these deps.
    deps.createEndStore = [] { return std::make_shared<BrokenStore>(); };
    FriendConsentWatch watch(deps);
    runTask(watch.bind(QStringLiteral("ov1")));
    setPeerStatus(QStringLiteral("rejected"));
    track(watch);
    ASSERT_TRUE(spinUntil([&] { return !watch.isWatching(kConsentPeer); }));
    // Loading and saving both failed, yet the ending is still held in memory for this watch.
    EXPECT_EQ(watch.endedPeers(), QSet<QString>{kConsentPeer});
}

// Found while the page shows the person: the page's own action; after it was left: one notice.
TEST_F(FriendConsentWatchTest, AnAcceptanceRunsThePagesActionOrRaisesOneNoticeAway)
{
    for (const bool stillShown : {true, false}) {
        SCOPED_TRACE(stillShown ? "shown" : "left");
        // Both passes share the fixture, so the counters, the page state and the server's answers
        // start afresh, as does the watch.
        here = away = 0;
        shown = true;
        peerIsFriend = false;
        setPeerStatus(QStringLiteral("pending"));
        FriendConsentWatch watch(deps);
        QObject window;
        QList<FriendNotice> notices;
        QSet<QString> claimed;
        // Grants a key once and refuses it afterwards, which is what limits an acceptance to one
        // notice.
        const auto claim = [&claimed](const QString &key) {
            if (claimed.contains(key))
                return false;
            claimed.insert(key);
            return true;
        };
        watch.setNoticeRoute(&window, {claim, [&](FriendNotice notice) { notices.append(notice); }});
        // The away callback raises the notice through the watch itself. The name is padded to show
        // that it is trimmed before it goes into the text.
        watch.track(
            client, [&] { ++away; watch.notifyFriendAcceptedAway(kConsentPeer, QStringLiteral(" 小二 ")); },
            [&] { ++here; }, [this] { return shown; }, kConsentPeer, QStringLiteral("tok"));
        settle();
        if (!stillShown) {
            shown = false;
            watch.detach(kConsentPeer);
        }
        // The card has to change along with the list, since the accepted status alone would end
        // the request without either callback.
        peerIsFriend = true;
        setPeerStatus(QStringLiteral("accepted"));
        // Steps by the period of the current mode, so just one look falls due in either pass.
        time.advance(stillShown ? FriendConsentWatch::kWatchedPeriod : FriendConsentWatch::kAwayPeriod);
        ASSERT_TRUE(spinUntil([&] { return !watch.isWatching(kConsentPeer); }));
        EXPECT_EQ(here, stillShown ? 1 : 0);
        EXPECT_EQ(away, stillShown ? 0 : 1);
        ASSERT_EQ(notices.size(), stillShown ? 0 : 1);
        if (!stillShown) {
            EXPECT_EQ(notices.first(), (FriendNotice{kConsentPeer, QStringLiteral("对方同意"),
                                                     QStringLiteral("小二 已同意你的好友申请"), QStringLiteral("accepted")}));
            // Later looks and the push of the same acceptance tell nothing more.
            time.advance(FriendConsentWatch::kAwayPeriod);
            // The same acceptance told a second time finds its key friend_accepted:u2 already
            // claimed, so the list stays at one notice.
            watch.notifyFriendAcceptedAway(kConsentPeer, QString());
            EXPECT_EQ(notices.size(), 1);
            EXPECT_TRUE(claimed.contains(QStringLiteral("friend_accepted:u2")));
        }
        EXPECT_FALSE(watch.pollPeriod().has_value());
    }
}

TEST_F(FriendConsentWatchTest, TheAwayNoticeNamesThePersonOrNot)
{
    QList<FriendNotice> notices;
    const FriendNoticeRoute route{[](const QString &) { return true; },
                                  [&](FriendNotice notice) { notices.append(notice); }};
    // This claim always succeeds, so the result depends on the arguments alone: the id is trimmed,
    // and a blank name selects the wording without one.
    EXPECT_TRUE(notifyFriendAcceptedAway(route, QStringLiteral(" u2 "), QStringLiteral("  ")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().body, QStringLiteral("对方已同意你的好友申请"));
    EXPECT_EQ(notices.first().accid, QStringLiteral("u2"));
    // When the key is already claimed the function returns false and the notice is not delivered,
    // even though a name is given.
    const FriendNoticeRoute claimedBefore{[](const QString &) { return false; },
                                          [&](FriendNotice notice) { notices.append(notice); }};
    EXPECT_FALSE(notifyFriendAcceptedAway(claimedBefore, QStringLiteral("u2"), QStringLiteral("小二")));
    EXPECT_EQ(notices.size(), 1);
}

// A watch destroyed while a look is on its way is left alone by the reply.
TEST_F(FriendConsentWatchTest, AWatchGoneMidLookIsNotTouched)
{
    // Replaces the fixture's card route with one that holds its reply, which keeps the look open
    // until answerHeld.
    server.on(kCardRoute, FakeReply::never());
    auto watch = std::make_unique<FriendConsentWatch>(deps);
    track(*watch);
    // The request must have reached the server before the watch goes, or there would be no look
    // under way to cut off.
    ASSERT_TRUE(spinUntil([&] { return server.count(kCardRoute) == 1; }));
    watch.reset();
    server.answerHeld(FakeReply::ok(R"({"accid":"u2","friend":true})"));
    // Gives the late reply time to arrive. It says the two are friends, so a callback that still
    // ran would show up in the counters.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(here + away, 0);
}

} // namespace
} // namespace orvane::test
