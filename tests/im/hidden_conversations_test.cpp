/*
 * Tests hidden conversations from the bottom up: the key format, the per-account store, the
 * decoding of replies, the HTTP client, the controller above them, and finally two controllers
 * against a development server. The controller keeps keys and a storage mode in memory, mirrors
 * them to secure storage and, in cloud mode, sends changes with PUT and merges what GET returns.
 * Its tests mostly seed storage and set the server's answers first, because attach loads the one
 * and asks for the other. Requests that are held open and a clock moved by hand make the
 * overlapping cases repeatable.
 */
#include "core/api/io_core_client.h"
#include "core/async/one_shot.h"
#include "core/records/auth_records.h"
#include "core/transport/errors.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "fake_server.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Routes are registered and counted as method, blank and path; a star in place of the method
// covers both GET and PUT.
const QString kRoute = QStringLiteral("/api/v1/me/hidden-records");
const QString kGet = QStringLiteral("GET ") + kRoute;
const QString kPut = QStringLiteral("PUT ") + kRoute;

QSet<QString> keySet(std::initializer_list<const char *> keys)
{
    QSet<QString> set;
    for (const char *key : keys)
        set.insert(QString::fromLatin1(key));
    return set;
}

TEST(HiddenKeysTest, KeysAreTrimmedIdsOfAtMost128AllowedCharactersUnderTwoPrefixes)
{
    // The limit is for the id without its prefix: 128 characters pass and make a key of 132, while
    // 129 give no key.
    const QString id128(128, QLatin1Char('a'));
    EXPECT_EQ(hiddenConversationKeyForPeer(id128, false), QStringLiteral("p2p:") + id128);
    EXPECT_EQ(hiddenConversationKeyForPeer(id128 + QLatin1Char('a'), false), std::nullopt);
    // Blanks at the ends are cut before the check; the same blank inside an id, as in "a b" below,
    // makes it invalid.
    EXPECT_EQ(hiddenConversationKeyForPeer(QStringLiteral("  t_1.x:y@z-2 "), true), QStringLiteral("team:t_1.x:y@z-2"));
    for (const char *bad : {"", "   ", "a b", "a/b", "甲"})
        EXPECT_EQ(hiddenConversationKeyForPeer(QString::fromUtf8(bad), false), std::nullopt) << bad;
    // The prefix must match exactly, including its case, but blanks around a whole key are
    // tolerated.
    EXPECT_FALSE(isHiddenConversationKey(QStringLiteral("group:g1")));
    EXPECT_FALSE(isHiddenConversationKey(QStringLiteral("P2P:a")));
    EXPECT_TRUE(isHiddenConversationKey(QStringLiteral(" team:t1 ")));

    ConversationSummary team;
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral(" 42 ");
    EXPECT_EQ(hiddenConversationKeyOf(team), QStringLiteral("team:42"));
    // A team without its id gives no key at all.
    team.peer.teamId.reset();
    EXPECT_EQ(hiddenConversationKeyOf(team), std::nullopt);
    // The conversation type is left at its default here, and the key is then built from accid.
    ConversationSummary person;
    person.peer.accid = QStringLiteral("bob");
    EXPECT_EQ(hiddenConversationKeyOf(person), QStringLiteral("p2p:bob"));
}

TEST(HiddenKeysTest, TheStoreKeepsValidKeysSortedPerAccountAndReadsOnlyCloudAsCloud)
{
    // The entry "bad" lacks a prefix and the trailing comma leaves an empty entry; both are
    // skipped without spoiling the valid keys.
    EXPECT_EQ(decodeHiddenKeys(QStringLiteral(" p2p:a , bad, team:t1,")), keySet({"p2p:a", "team:t1"}));
    EXPECT_TRUE(decodeHiddenKeys(QStringLiteral("  ")).isEmpty());
    // A set has no fixed order, so encoding sorts the keys as text to give the same string each
    // time, and drops the invalid one.
    EXPECT_EQ(encodeHiddenKeys(keySet({"team:a", "p2p:z", "bad", "p2p:b"})), QStringLiteral("p2p:b,p2p:z,team:a"));

    auto storage = std::make_shared<MemorySecureStorage>();
    IoHiddenConversationStore store(storage);
    runTask(store.save(QStringLiteral("alice"), keySet({"team:t", "p2p:a"})));
    runTask(store.saveMode(QStringLiteral("alice"), HiddenStorageMode::cloud));
    EXPECT_EQ(storage->values().value(hiddenConvStorageKey(QStringLiteral("alice"))), QStringLiteral("p2p:a,team:t"));
    EXPECT_EQ(storage->values().value(hiddenConvModeKey(QStringLiteral("alice"))), QStringLiteral("cloud"));
    // An empty account id gets a slot of its own, ending in guest.
    EXPECT_TRUE(hiddenConvStorageKey(QString()).endsWith(QStringLiteral(".hidden_conv.guest")));
    EXPECT_EQ(runTask(store.load(QStringLiteral("alice"))), keySet({"p2p:a", "team:t"}));
    EXPECT_TRUE(runTask(store.load(QStringLiteral("bob"))).isEmpty());

    // The mode is matched by exact case: "Cloud" is not "cloud", so it reads as device.
    runTask(storage->write(hiddenConvModeKey(QStringLiteral("bob")), QStringLiteral("Cloud")));
    EXPECT_EQ(runTask(store.loadMode(QStringLiteral("bob"))), HiddenStorageMode::device);
    // A failed read is not passed on as an error: alice's stored keys and cloud mode come back as
    // an empty set and device mode.
    storage->setFailReads(true);
    EXPECT_TRUE(runTask(store.load(QStringLiteral("alice"))).isEmpty());
    EXPECT_EQ(runTask(store.loadMode(QStringLiteral("alice"))), HiddenStorageMode::device);
}

TEST(HiddenRecordsReplyTest, OnlyAWholeSuccessEnvelopeCountsAsAnAnswer)
{
    // The status must be exactly 200, code must be the number 0 and data must be an object. A mode
    // may be missing but not have the wrong type. Bad entries among the keys are merely dropped,
    // so they don't make the whole reply count as no answer.
    const struct
    {
        const char *name;
        int status;
        const char *body;
        bool counts;
    } cases[] = {
        {"ok", 200, R"({"code":0,"data":{"mode":"cloud","keys":["p2p:a"," team:t ",5,"bad"]}})", true},
        {"no mode", 200, R"({"code":0,"data":{}})", true},
        {"status 201", 201, R"({"code":0,"data":{"mode":"cloud","keys":[]}})", false},
        {"code 1", 200, R"({"code":1,"data":{"mode":"cloud","keys":[]}})", false},
        {"code as text", 200, R"({"code":"0","data":{}})", false},
        {"data an array", 200, R"({"code":0,"data":["p2p:a"]})", false},
        {"numeric mode", 200, R"({"code":0,"data":{"mode":1,"keys":[]}})", false},
        {"empty body", 200, "", false},
        {"not json", 200, "<html>", false},
        {"no answer", 0, "", false},
    };
    for (const auto &c : cases) {
        const auto snapshot = decodeHiddenRecordsReply({c.status, QString::fromUtf8(c.body)});
        EXPECT_EQ(snapshot.has_value(), c.counts) << c.name;
    }
    // The first row again, now for its content: the blanks around team:t are cut, and 5 and "bad"
    // are left out, which leaves two keys.
    const auto ok = decodeHiddenRecordsReply({200, QString::fromUtf8(cases[0].body)});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->mode, HiddenStorageMode::cloud);
    EXPECT_EQ(ok->keys, keySet({"p2p:a", "team:t"}));
}

TEST(HiddenRecordsClientTest, SendsBearerAndBodyAndASilentServerGivesNoneAfterEightSeconds)
{
    ManualTime time;
    FakeServer server;
    // The ok helper adds the envelope around this data; the decoder would refuse a body without
    // code and data.
    server.on(kPut, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a"]})"));
    server.on(kGet, FakeReply::never());
    // The extra slash at the end of the base must not show up as a double slash in the address.
    HiddenRecordsClient client(server.baseUrl() + QLatin1Char('/'), HiddenRecordsClient::kTimeLimit, time);
    EXPECT_EQ(client.uri().toString(), server.baseUrl() + kRoute);

    // Times are passed in microseconds and sent as UTC text with milliseconds: 0 becomes
    // 00:00:00.000Z and 1'000'000 becomes 00:00:01.000Z.
    const auto put = runTask(client.put(QStringLiteral("tok"), {HiddenKeyChange{QStringLiteral("p2p:a"), true, 0}},
                                        HiddenStorageMode::cloud, 1'000'000));
    ASSERT_TRUE(put);
    EXPECT_EQ(put->keys, keySet({"p2p:a"}));
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok");
    EXPECT_EQ(server.last().header("content-type"), "application/json");
    EXPECT_EQ(server.last().body.toStdString(),
              R"({"mode":"cloud","mode_at":"1970-01-01T00:00:01.000Z",)"
              R"("changes":[{"key":"p2p:a","hidden":true,"at":"1970-01-01T00:00:00.000Z"}]})");

    // Started lets the request run while the test goes on. The clock is moved only once the server
    // has seen the request.
    Started<std::optional<HiddenRecordsSnapshot>> fetch(client.fetch(QStringLiteral("tok")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kGet) == 1; }));
    time.advance(std::chrono::milliseconds(7999));
    // The condition never holds, so this simply runs the event loop for 20 ms and gives a timeout
    // that came too early the chance to show.
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(fetch.done());
    // 7999 + 1 reaches the limit of 8000 ms. The task then finishes normally with an empty value
    // instead of throwing.
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(fetch.waitDone());
    EXPECT_FALSE(fetch.value()->has_value());
}

TEST(HiddenRecordsClientTest, ABodyThatIsNotUtf8IsNoAnswer)
{
    ManualTime time;
    FakeServer server;
    // The byte ff cannot occur in UTF-8. The rest is a valid envelope, and a missing mode is
    // allowed, so the byte alone must cause the refusal.
    server.on(kGet, FakeReply::json(200, "{\"code\":0,\"data\":{\"keys\":[\"p2p:\xff\"]}}"));
    HiddenRecordsClient client(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time);
    EXPECT_FALSE(runTask(client.fetch(QStringLiteral("tok"))).has_value());
}

// A controller over an in-memory store and the fake server, counting its notifications.
class HiddenControllerTest : public ::testing::Test
{
protected:
    // The storage is kept next to the store built on it, so tests can seed and read the raw values
    // behind the controller's back.
    void SetUp() override
    {
        storage = std::make_shared<MemorySecureStorage>();
        store = createHiddenConversationStore(storage);
        controller = makeController();
    }

    // Also gives a test another controller over the same storage. The connection ends with the
    // controller that sends the signal, while notes adds up the signals of every controller made
    // here.
    std::unique_ptr<HiddenConversationController> makeController()
    {
        auto made = std::make_unique<HiddenConversationController>(
            store, std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time),
            time);
        QObject::connect(made.get(), &HiddenConversationController::changed, made.get(), [this] { ++notes; });
        return made;
    }

    // Writes the raw texts past the store, and must run before attach, which is what loads them.
    void seed(const QString &account, const QString &keys, const QString &mode)
    {
        runTask(storage->write(hiddenConvStorageKey(account), keys));
        runTask(storage->write(hiddenConvModeKey(account), mode));
    }

    // Returns the text as saved, so expected values list the keys in sorted order, separated by
    // commas.
    QString stored(const QString &account) const { return storage->values().value(hiddenConvStorageKey(account)); }

    ManualTime time;
    FakeServer server;
    std::shared_ptr<MemorySecureStorage> storage;
    std::shared_ptr<HiddenConversationStore> store;
    // Declared after the clock, the server and the store, so it is destroyed before them.
    std::unique_ptr<HiddenConversationController> controller;
    int notes = 0;
};

TEST_F(HiddenControllerTest, InCloudModeWithTheServerDownANewHideIsUndoneAndAnswersFalse)
{
    seed(QStringLiteral("alice"), QStringLiteral("p2p:old"), QStringLiteral("cloud"));
    // Both methods fail, so attach gets no answer and has to go on with the keys and the mode from
    // storage.
    server.on(QStringLiteral("* ") + kRoute, FakeReply::json(503, "{}"));
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("tok")));
    EXPECT_EQ(controller->mode(), HiddenStorageMode::cloud);
    EXPECT_EQ(controller->keys(), keySet({"p2p:old"}));

    // Attach may have notified already; only the signals of the hide are to be counted.
    notes = 0;
    EXPECT_FALSE(runTask(controller->hideLocal(QStringLiteral("p2p:new"))));
    // One signal when the key is added at once and one when it is taken back after the refused
    // push.
    EXPECT_EQ(notes, 2);
    EXPECT_EQ(controller->keys(), keySet({"p2p:old"}));
    // The undo has to reach storage too, or the refused key would come back at the next attach.
    EXPECT_EQ(stored(QStringLiteral("alice")), QStringLiteral("p2p:old"));

    // An unhide that the server does not take is put back; one of a key not hidden pushes nothing.
    EXPECT_FALSE(runTask(controller->unhideLocal(QStringLiteral("p2p:old"))));
    EXPECT_EQ(controller->keys(), keySet({"p2p:old"}));
    const int puts = server.count(kPut);
    EXPECT_TRUE(runTask(controller->unhideLocal(QStringLiteral("p2p:none"))));
    EXPECT_EQ(server.count(kPut), puts);
    // A key with an unknown prefix is refused with false.
    EXPECT_FALSE(runTask(controller->hideLocal(QStringLiteral("chat:x"))));
}

TEST_F(HiddenControllerTest, InDeviceModeAHideOfAHiddenKeyAnswersTrueWithoutANotification)
{
    seed(QStringLiteral("alice"), QStringLiteral("p2p:a"), QStringLiteral("device"));
    // The server's empty list does not clear p2p:a: in device mode the local keys stand.
    server.on(kGet, FakeReply::ok(R"({"mode":"device","keys":[]})"));
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("tok")));
    notes = 0;
    EXPECT_TRUE(runTask(controller->hideLocal(QStringLiteral("p2p:a"))));
    EXPECT_EQ(notes, 0);
    EXPECT_TRUE(runTask(controller->hideLocal(QStringLiteral("team:t"))));
    EXPECT_EQ(stored(QStringLiteral("alice")), QStringLiteral("p2p:a,team:t"));
    // Device mode keeps hides local, so even the new team:t sends nothing.
    EXPECT_EQ(server.count(kPut), 0);
}

TEST_F(HiddenControllerTest, ReconcileFollowsTheServersModeAndMergesInCloudMode)
{
    // The server in device mode turns a cloud client to device; its keys stay.
    seed(QStringLiteral("alice"), QStringLiteral("p2p:a"), QStringLiteral("cloud"));
    // The server's p2p:z is not taken over either, as only its mode counts in this case.
    server.on(kGet, FakeReply::ok(R"({"mode":"device","keys":["p2p:z"]})"));
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("tok")));
    EXPECT_EQ(controller->mode(), HiddenStorageMode::device);
    EXPECT_EQ(controller->keys(), keySet({"p2p:a"}));
    EXPECT_EQ(storage->values().value(hiddenConvModeKey(QStringLiteral("alice"))), QStringLiteral("device"));

    // In cloud mode the local keys the server lacks go up as hides and its answer is adopted.
    server.on(kGet, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:z"]})"));
    server.on(kPut, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a","p2p:z"]})"));
    runTask(controller->reconcile());
    EXPECT_EQ(controller->mode(), HiddenStorageMode::cloud);
    EXPECT_EQ(controller->keys(), keySet({"p2p:a", "p2p:z"}));
    const Json body = Json::parse(server.last().body.toStdString());
    EXPECT_EQ(body["mode"], "cloud");
    // Local keys are p2p:a and the server has p2p:z, so the difference to send is p2p:a alone.
    ASSERT_EQ(body["changes"].size(), 1u);
    EXPECT_EQ(body["changes"][0]["key"], "p2p:a");
    EXPECT_EQ(stored(QStringLiteral("alice")), QStringLiteral("p2p:a,p2p:z"));
}

TEST_F(HiddenControllerTest, SwitchingToCloudWithoutAFetchAnswerStillPushesEveryLocalKey)
{
    seed(QStringLiteral("alice"), QStringLiteral("p2p:a,team:t"), QStringLiteral("device"));
    // Without a fetched list there is no telling which keys the server lacks, so the switch below
    // has to send both.
    server.on(kGet, FakeReply::json(500, "{}"));
    server.on(kPut, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a","team:t"]})"));
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("tok")));
    EXPECT_TRUE(runTask(controller->setStorageMode(HiddenStorageMode::cloud)));
    const Json body = Json::parse(server.last().body.toStdString());
    // The changes go out in sorted key order, which is why they can be checked by index.
    ASSERT_EQ(body["changes"].size(), 2u);
    EXPECT_EQ(body["changes"][0]["key"], "p2p:a");
    EXPECT_EQ(body["changes"][1]["key"], "team:t");
    EXPECT_EQ(controller->mode(), HiddenStorageMode::cloud);

    // Back to device: refused while the server does not answer.
    server.on(kPut, FakeReply::json(500, "{}"));
    // Leaving cloud mode needs the server's consent as well; a refused switch answers false and
    // keeps the old mode.
    EXPECT_FALSE(runTask(controller->setStorageMode(HiddenStorageMode::device)));
    EXPECT_EQ(controller->mode(), HiddenStorageMode::cloud);
}

TEST_F(HiddenControllerTest, HidesUnhidesReconcilesAndModeSwitchesRunOneAfterAnother)
{
    seed(QStringLiteral("alice"), QString(), QStringLiteral("cloud"));
    server.on(kGet, FakeReply::ok(R"({"mode":"cloud","keys":[]})"));
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("tok")));
    // Attach has already fetched, so later counts are compared with this figure and not with zero.
    const int gets = server.count(kGet);

    // The PUT stays open until answerHeld, which keeps the hide unfinished while the reconcile is
    // started behind it.
    server.on(kPut, FakeReply::never());
    Started<bool> hide(controller->hideLocal(QStringLiteral("p2p:a")));
    Started<void> reconcile(controller->reconcile());
    ASSERT_TRUE(spinUntil([&] { return server.count(kPut) == 1; }));
    // Gives a fetch that wrongly jumped the queue 20 ms to reach the server before the count is
    // checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    // The reconcile waits: its fetch would otherwise miss the hide and its answer drop the key.
    EXPECT_EQ(server.count(kGet), gets);
    server.answerHeld(FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a"]})"));
    // By now the server knows the key, so the reconcile finds no local key that it lacks.
    server.on(kGet, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a"]})"));
    ASSERT_TRUE(hide.waitDone());
    ASSERT_TRUE(reconcile.waitDone());
    EXPECT_TRUE(*hide.value());
    EXPECT_EQ(server.count(kGet), gets + 1);
    EXPECT_EQ(controller->keys(), keySet({"p2p:a"}));
}

TEST_F(HiddenControllerTest, AnOldAccountsLateAnswerLeavesTheNewAccountAlone)
{
    seed(QStringLiteral("alice"), QString(), QStringLiteral("cloud"));
    seed(QStringLiteral("bob"), QStringLiteral("team:b"), QStringLiteral("device"));
    // Answers by token, so each account gets its own mode whichever order the requests arrive in.
    server.on(kGet, [](const RecordedRequest &request) {
        return request.header("authorization") == "Bearer alice-tok"
                   ? FakeReply::ok(R"({"mode":"cloud","keys":[]})")
                   : FakeReply::ok(R"({"mode":"device","keys":[]})");
    });
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("alice-tok")));

    server.on(kPut, FakeReply::never());
    Started<bool> hide(controller->hideLocal(QStringLiteral("p2p:x")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kPut) == 1; }));
    Started<void> attach(controller->attach(QStringLiteral("bob"), QStringLiteral("bob-tok")));
    // Attaching empties the old account's keys straight away, while its PUT is still held and
    // bob's keys are not yet loaded.
    EXPECT_TRUE(controller->keys().isEmpty());
    // p2p:y was never hidden locally, so adopting this late answer would be plain to see in the
    // new account's keys.
    server.answerHeld(FakeReply::ok(R"({"mode":"cloud","keys":["p2p:x","p2p:y"]})"));
    ASSERT_TRUE(hide.waitDone());
    ASSERT_TRUE(attach.waitDone());
    // The server accepted the hide, yet it answers false because its account is no longer the
    // current one.
    EXPECT_FALSE(*hide.value());
    EXPECT_EQ(controller->keys(), keySet({"team:b"}));
    EXPECT_EQ(controller->mode(), HiddenStorageMode::device);
    EXPECT_EQ(stored(QStringLiteral("bob")), QStringLiteral("team:b"));

    // Signing out drops what is still in flight the same way.
    runTask(controller->attach(QStringLiteral("alice"), QStringLiteral("alice-tok")));
    // The hide below reaches the server only in cloud mode; in device mode the wait for its PUT
    // would run out.
    ASSERT_EQ(controller->mode(), HiddenStorageMode::cloud);
    server.on(kPut, FakeReply::never());
    // Counts run on through the whole test, and the first half has already sent a PUT.
    const int puts = server.count(kPut);
    Started<bool> late(controller->hideLocal(QStringLiteral("p2p:late")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kPut) == puts + 1; }));
    // Takes effect at once without being awaited, although the hide is still waiting for its
    // answer.
    controller->detach();
    server.answerHeld(FakeReply::ok(R"({"mode":"cloud","keys":["p2p:late"]})"));
    ASSERT_TRUE(late.waitDone());
    EXPECT_FALSE(*late.value());
    EXPECT_TRUE(controller->keys().isEmpty());
    // With no account the controller is back at its defaults: no keys, device mode and no account
    // id.
    EXPECT_EQ(controller->mode(), HiddenStorageMode::device);
    EXPECT_FALSE(controller->accountId().has_value());
}

// Holds every write of the key set until the test opens the gate.
class GatedKeysStore final : public HiddenConversationStore
{
public:
    explicit GatedKeysStore(std::shared_ptr<HiddenConversationStore> inner) : inner_(std::move(inner)) {}
    // Loads and mode access pass straight through, so a controller can get as far as a new mode
    // while its keys are still unwritten.
    QCoro::Task<QSet<QString>> load(QString accountId) override { return inner_->load(accountId); }
    QCoro::Task<void> save(QString accountId, QSet<QString> keys) override
    {
        // Copied into the coroutine before it is suspended, so the gate and the inner store stay
        // alive even if this object is destroyed during the wait.
        const auto gate = gate_;
        const auto inner = inner_;
        co_await *gate;
        co_await inner->save(accountId, keys);
    }
    QCoro::Task<HiddenStorageMode> loadMode(QString accountId) override { return inner_->loadMode(accountId); }
    QCoro::Task<void> saveMode(QString accountId, HiddenStorageMode mode) override
    {
        return inner_->saveMode(accountId, mode);
    }
    void open() { gate_->settle(); }

private:
    std::shared_ptr<HiddenConversationStore> inner_;
    std::shared_ptr<OneShot> gate_ = std::make_shared<OneShot>();
};

TEST_F(HiddenControllerTest, ASlowSaveOfOneAccountWritesNothingUnderTheNextOne)
{
    seed(QStringLiteral("alice"), QString(), QStringLiteral("device"));
    seed(QStringLiteral("bob"), QStringLiteral("team:b"), QStringLiteral("cloud"));
    // Alice is moved to cloud mode with a new key to save, while bob gets no usable answer and
    // must keep what his storage holds.
    server.on(kGet, [](const RecordedRequest &request) {
        return request.header("authorization") == "Bearer alice-tok"
                   ? FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a"]})")
                   : FakeReply::json(503, "{}");
    });
    server.on(kPut, FakeReply::ok(R"({"mode":"cloud","keys":["p2p:a"]})"));
    auto gated = std::make_shared<GatedKeysStore>(store);
    HiddenConversationController slow(gated,
                                      std::make_shared<HiddenRecordsClient>(server.baseUrl(),
                                                                            HiddenRecordsClient::kTimeLimit, time),
                                      time);
    Started<void> alice(slow.attach(QStringLiteral("alice"), QStringLiteral("alice-tok")));
    // The mode turns to cloud once alice's answer is being applied, but her keys cannot be written
    // yet because the gate is closed.
    ASSERT_TRUE(spinUntil([&] { return slow.mode() == HiddenStorageMode::cloud; }));
    // The account changes while alice's save is still held, which is the overlap under test.
    Started<void> bob(slow.attach(QStringLiteral("bob"), QStringLiteral("bob-tok")));
    gated->open();
    ASSERT_TRUE(alice.waitDone());
    ASSERT_TRUE(bob.waitDone());
    EXPECT_EQ(storage->values().value(hiddenConvModeKey(QStringLiteral("alice"))), QStringLiteral("cloud"));
    EXPECT_EQ(storage->values().value(hiddenConvModeKey(QStringLiteral("bob"))), QStringLiteral("cloud"));
    // Bob's state comes from his own seeded values, as his fetch failed with 503.
    EXPECT_EQ(slow.mode(), HiddenStorageMode::cloud);
    EXPECT_EQ(slow.keys(), keySet({"team:b"}));
    // The held save keeps the account it was started for, so p2p:a lands under alice although bob
    // is current by then.
    EXPECT_EQ(stored(QStringLiteral("alice")), QStringLiteral("p2p:a"));
}

TEST_F(HiddenControllerTest, LiveKeysDropOnlyKeysMissingFromTwoWholeLoadsInARow)
{
    // The arguments of one noteLiveKeys call; complete defaults to true, so only the rows about
    // partial lists spell it out.
    struct Call
    {
        bool rosterEmpty;
        std::vector<const char *> live;
        bool complete = true;
    };
    // Every row starts with p2p:a and p2p:b hidden. In the third row p2p:b is missing from both
    // lists and goes, while p2p:a was in the first list and stays although the second lacks it.
    // Empty and partial loads don't count as one of the two.
    const struct
    {
        const char *name;
        std::vector<Call> calls;
        QSet<QString> left;
    } cases[] = {
        {"the first load only records", {{false, {"p2p:x"}}}, keySet({"p2p:a", "p2p:b"})},
        {"an empty roster records nothing", {{true, {}}, {false, {"p2p:x"}}}, keySet({"p2p:a", "p2p:b"})},
        {"missing now but live before stays", {{false, {"p2p:a"}}, {false, {"p2p:x"}}}, keySet({"p2p:a"})},
        {"missing from both goes", {{false, {"p2p:x"}}, {false, {"p2p:x"}}}, {}},
        {"live now stays", {{false, {"p2p:x"}}, {false, {"p2p:a", "p2p:b"}}}, keySet({"p2p:a", "p2p:b"})},
        {"a partial list drops nothing", {{false, {"p2p:x"}}, {false, {"p2p:x"}, false}}, keySet({"p2p:a", "p2p:b"})},
        {"a partial list is not recorded",
         {{false, {"p2p:x"}, false}, {false, {"p2p:x"}}},
         keySet({"p2p:a", "p2p:b"})},
    };
    for (const auto &c : cases) {
        // An earlier row may have dropped keys from storage, so it is filled again each time.
        seed(QStringLiteral("alice"), QStringLiteral("p2p:a,p2p:b"), QStringLiteral("device"));
        // The previous load is remembered by the controller, so reusing one would carry it over
        // into the next row.
        auto fresh = makeController();
        runTask(fresh->attach(QStringLiteral("alice"), QString()));
        for (const Call &call : c.calls) {
            QSet<QString> live;
            for (const char *key : call.live)
                live.insert(QString::fromLatin1(key));
            runTask(fresh->noteLiveKeys(call.rosterEmpty, live, call.complete));
        }
        EXPECT_EQ(fresh->keys(), c.left) << c.name;
        // Dropped keys must be gone from storage as well as from memory.
        EXPECT_EQ(decodeHiddenKeys(stored(QStringLiteral("alice"))), c.left) << c.name;
    }
}

TEST_F(HiddenControllerTest, TheLinkUndoesTheKeyWhenTheMuteFails)
{
    runTask(controller->attach(QStringLiteral("alice"), QString()));
    // Without a handler a mute has to fail loudly; the line after the call is reached only if
    // nothing was thrown.
    try {
        runTask(controller->applyMute(QStringLiteral("p2p:a"), true));
        ADD_FAILURE() << "no failure without a handler";
    } catch (const StateError &failure) {
        EXPECT_EQ(failure.message(), kHiddenMuteUnboundText);
    }
    QList<std::pair<QString, bool>> muted;
    bool refuse = false;
    // The ticket names this binding for the later unbind. The handler refers to locals of the
    // test, and the newer handler bound further down takes its place.
    const quint64 ticket = controller->bindMuteHandler([&](QString key, bool on) -> QCoro::Task<void> {
        // Throws before the entry is added, so the list holds successful mutes only.
        if (refuse)
            throw StateError(QStringLiteral("refused"));
        muted.append({key, on});
        co_return;
    });
    // Passes the hidden flag on as the mute flag, so hiding mutes and unhiding unmutes.
    const auto mute = [this](bool hidden) { return controller->applyMute(QStringLiteral("p2p:a"), hidden); };
    EXPECT_TRUE(runTask(commitHiddenLink(controller.get(), true, QStringLiteral("p2p:a"), mute)));
    EXPECT_TRUE(controller->contains(QStringLiteral("p2p:a")));
    refuse = true;
    // The key is unhidden first, and the refused unmute puts it back, so the key and the mute
    // don't drift apart.
    EXPECT_FALSE(runTask(commitHiddenLink(controller.get(), false, QStringLiteral("p2p:a"), mute)));
    EXPECT_TRUE(controller->contains(QStringLiteral("p2p:a")));
    refuse = false;
    EXPECT_TRUE(runTask(commitHiddenLink(controller.get(), false, QStringLiteral("p2p:a"), mute)));
    EXPECT_FALSE(controller->contains(QStringLiteral("p2p:a")));
    // Three commits but two entries: the refused one in the middle left none.
    EXPECT_EQ(muted,
              (QList<std::pair<QString, bool>>{{QStringLiteral("p2p:a"), true}, {QStringLiteral("p2p:a"), false}}));

    // A newer handler stays when an older binding is undone.
    const quint64 newer = controller->bindMuteHandler([](QString, bool) -> QCoro::Task<void> { co_return; });
    // The older ticket no longer matches the current binding, so this call must change nothing.
    controller->unbindMuteHandler(ticket);
    EXPECT_TRUE(controller->muteBound());
    controller->unbindMuteHandler(newer);
    EXPECT_FALSE(controller->muteBound());
}

TEST(HiddenOnDevServerTest, TwoClientsOfOneAccountConverge)
{
    ManualTime time;
    // A real development server instead of canned answers, so the merging on the server side is
    // tested too.
    DevServer server(DevServer::Options{}, time, time);
    ASSERT_TRUE(server.start());
    server.accounts().create(QStringLiteral("alice@example.test"), QStringLiteral("Alice"),
                             QStringLiteral("Passw0rd!"));
    IoCoreClient core(server.apiBase(), time);
    auto signIn = [&](const QString &device) {
        return runTask(core.login(kDesktopDeviceName, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!"),
                                  QStringLiteral("windows"), QString(), device));
    };
    const SessionInfo first = signIn(QStringLiteral("device-1"));
    // Each controller has a storage of its own, so the second can learn of the first one's keys
    // only through the server.
    auto storeOne = createHiddenConversationStore(std::make_shared<MemorySecureStorage>());
    auto storeTwo = createHiddenConversationStore(std::make_shared<MemorySecureStorage>());
    auto records = [&] {
        return std::make_shared<HiddenRecordsClient>(server.apiBase(), HiddenRecordsClient::kTimeLimit, time);
    };
    HiddenConversationController one(storeOne, records(), time);
    HiddenConversationController two(storeTwo, records(), time);

    runTask(one.attach(first.accid, first.token));
    // Hidden before cloud mode is chosen, so the key reaches the server as part of the switch.
    EXPECT_TRUE(runTask(one.hideLocal(QStringLiteral("p2p:early"))));
    EXPECT_TRUE(runTask(one.setStorageMode(HiddenStorageMode::cloud)));
    // Changes are sent with a time, and this clock stands still unless moved; the step gives the
    // next hide a later one.
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(runTask(one.hideLocal(QStringLiteral("team:t1"))));

    // Starts from empty storage and takes over both the mode and the keys from the server during
    // attach.
    runTask(two.attach(first.accid, first.token));
    EXPECT_EQ(two.mode(), HiddenStorageMode::cloud);
    EXPECT_EQ(two.keys(), keySet({"p2p:early", "team:t1"}));

    // The unhide has to carry a later time than the hide it cancels.
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(runTask(two.unhideLocal(QStringLiteral("p2p:early"))));
    // The first controller still holds p2p:early. After the merge the key is gone, so the later
    // unhide wins over the older hide instead of being overwritten by it.
    runTask(one.reconcile());
    EXPECT_EQ(one.keys(), keySet({"team:t1"}));
}

} // namespace
} // namespace orvane::test
