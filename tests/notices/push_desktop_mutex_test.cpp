/*
 * Checks one on/off push setting at three levels: the function that tries a port and then a
 * fallback, the port itself over the in-process IM service, and the switch that shows and changes
 * the value. ScriptedPort replaces the SDK where a test needs a refusal or a read held open; the
 * other tests run the real port against the service and look at FakeServer for the fallback
 * request. The fixture starts signed out, because that state is a case of its own, so a test that
 * needs the SDK to accept has to call signIn() first.
 */
#include "core/api/io_core_client.h"
#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "fake_server.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_settings_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "notices/push_desktop_mutex.h"
#include "notices/push_desktop_mutex_switch.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace orvane::test {
namespace {

// A port that answers as told; a held read waits for the test to let it go.
class ScriptedPort final : public PushDesktopMutexPort
{
public:
    QCoro::Task<bool> getNeed() override
    {
        // Answers the value as it was when asked, however long the answer takes.
        const bool answer = need;
        // The coroutine waits on its own copy of the gate, so a read stays tied to the gate it
        // began with even if the test puts a new one in readGate. Settling readGate has to reach
        // that copy.
        if (holdRead) {
            OneShot gate = readGate;
            co_await gate;
        }
        co_return answer;
    }
    QCoro::Task<void> setNeed(bool value) override
    {
        // Recorded before the refusal, so a refused attempt is counted in sets too.
        sets.push_back(value);
        if (refuseSet)
            throw StateError(NimPushDesktopMutexPort::kSetFailed);
        // Reached only by an accepted call; after a refusal later reads still give the old value.
        need = value;
        co_return;
    }

    bool need = true;
    bool refuseSet = false;
    bool holdRead = false;
    // Good for one round of held reads. A test that wants to hold another read assigns a fresh one
    // first.
    OneShot readGate;
    std::vector<bool> sets;
};

// Rethrows the stored exception to get its type back. A Failure gives its message, and anything
// else gives "?", which then shows up as a mismatch in the caller's comparison instead of ending
// the test.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.message();
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Each row asks for false and ends in either a path or an error text. In the fourth row the port
// records false and throws, the fallback runs once and the path is core; in the last row the
// fallback throws as well, and its text, not the port's, is the one expected.
TEST(ApplyPushDesktopMutex, TheSdkFirstThenTheFallbackElseTheSdksFailure)
{
    struct Case
    {
        const char *name;
        bool refuse;
        enum { none, succeeds, fails } fallback;
        std::optional<PushMutexPath> path; // none: it fails
        QString error;
    };
    const std::vector<Case> cases = {
        {"the sdk takes it", false, Case::succeeds, PushMutexPath::sdk, {}},
        {"the sdk takes it, no fallback", false, Case::none, PushMutexPath::sdk, {}},
        {"refused, no fallback", true, Case::none, std::nullopt, NimPushDesktopMutexPort::kSetFailed},
        {"refused, the server takes it", true, Case::succeeds, PushMutexPath::core, {}},
        {"refused, the server fails too", true, Case::fails, std::nullopt, QStringLiteral("server down")},
    };
    for (const Case &c : cases) {
        auto port = std::make_shared<ScriptedPort>();
        port->refuseSet = c.refuse;
        int fallbackRuns = 0;
        PushMutexFallback fallback;
        // With Case::none the function object stays empty, which is how a caller says there is no
        // fallback. The lambda is a coroutine that reads its captures through the closure, so the
        // closure has to live until the task is done.
        if (c.fallback != Case::none)
            fallback = [&fallbackRuns, fails = c.fallback == Case::fails]() -> QCoro::Task<void> {
                ++fallbackRuns;
                if (fails)
                    throw StateError(QStringLiteral("server down"));
                co_return;
            };
        std::optional<PushMutexPath> path;
        QString error;
        try {
            path = runTask(applyPushDesktopMutex(false, port, fallback)).path;
        } catch (...) {
            error = failureText(std::current_exception());
        }
        // A row that succeeds leaves error untouched and a row that fails leaves path empty, so
        // comparing both also catches a call that ended the wrong way. The port is asked exactly
        // once in each row.
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(port->sets, std::vector<bool>{false}) << c.name;
        EXPECT_EQ(fallbackRuns, c.refuse && c.fallback != Case::none ? 1 : 0) << c.name;
    }
}

// The port over a client of the in-process IM service.
class NimPushPortTest : public ::testing::Test
{
protected:
    // The account is only registered here, not logged in. EXPECT is used because the fatal ASSERT
    // macros cannot return from a constructor.
    NimPushPortTest()
    {
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        NimInitOptions init;
        init.appKey = kAppKey;
        init.sdkRootDir = QStringLiteral("/tmp/nim-test");
        EXPECT_TRUE(runTask(sdk.initialize(init)).ok());
    }

    // A failed ASSERT leaves only this helper; the calling test runs on and fails at its next
    // check.
    void signIn() { ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok()); }
    std::shared_ptr<NimPushDesktopMutexPort> port() { return std::make_shared<NimPushDesktopMutexPort>(&sdk.settingsService()); }

    static inline const QString kAppKey = QStringLiteral("app-key-push-mutex");
    // The order of these members matters: the service takes the clock, the SDK takes both, and
    // core takes the server's address. Destruction runs the other way, so each goes before what it
    // was built on.
    ManualTime time{1'773'000'000'000'000};
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(kAppKey, time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    FakeServer server;
    std::shared_ptr<IoCoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
};

TEST_F(NimPushPortTest, ReadsAndSetsTheAccountsSettingAndFailsWithItsOwnTexts)
{
    // Signed out: both directions fail with their own text.
    const auto failure = [](auto task) {
        // The task comes in as auto so that the bool read and the void write can share this
        // helper.
        try {
            runTask(std::move(task));
        } catch (...) {
            return failureText(std::current_exception());
        }
        return QString();
    };
    EXPECT_EQ(failure(port()->getNeed()), NimPushDesktopMutexPort::kReadFailed);
    EXPECT_EQ(failure(port()->setNeed(false)), NimPushDesktopMutexPort::kSetFailed);

    signIn();
    // The account starts with the setting on, so the false read further down can only come from
    // the write.
    EXPECT_TRUE(runTask(port()->getNeed()));
    runTask(port()->setNeed(false));
    EXPECT_FALSE(service->settings().pushMobileOnDesktopOnline(QStringLiteral("ov1")));
    EXPECT_FALSE(runTask(port()->getNeed())) << "a new port reads what the last one set";

    // A port whose SDK went away refuses instead of touching it.
    EXPECT_EQ(failure(NimPushDesktopMutexPort(nullptr).getNeed()), NimPushDesktopMutexPort::kReadFailed);
}

TEST_F(NimPushPortTest, TheSwitchIsNotOfferedWithoutASessionAndReadsNothing)
{
    // The empty token means no session. The factory counts its calls, so made staying at 0 shows
    // that neither start() nor change() even built a port.
    auto scripted = std::make_shared<ScriptedPort>();
    int made = 0;
    PushDesktopMutexSwitch push({QString(), [&] { ++made; return scripted; }, core});
    runTask(push.start());
    EXPECT_FALSE(push.visible());
    EXPECT_EQ(runTask(push.change(true)), std::nullopt);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Off until the SDK answers; a change the SDK takes moves the switch without the server.
TEST_F(NimPushPortTest, TheSwitchShowsTheSdksValueAndChangesThroughIt)
{
    // Without the login the read would fail and the switch would stay off after start().
    signIn();
    PushDesktopMutexSwitch push({QStringLiteral("tok"), [this] { return port(); }, core});
    EXPECT_TRUE(push.visible());
    EXPECT_FALSE(push.value()) << "off until the answer";
    runTask(push.start());
    EXPECT_TRUE(push.value());

    EXPECT_EQ(runTask(push.change(false)), PushMutexPath::sdk);
    EXPECT_FALSE(push.value());
    EXPECT_FALSE(service->settings().pushMobileOnDesktopOnline(QStringLiteral("ov1")));
    EXPECT_TRUE(server.requests().isEmpty());
}

// Signed out of the IM service, the switch reads off and a change goes to the server, which
// keeps the account's value; when the server fails too the switch goes back.
TEST_F(NimPushPortTest, ASdkRefusalFallsBackToTheServerAndAFailedOneKeepsTheOldValue)
{
    const QString route = QStringLiteral("PATCH /api/v1/me/push-desktop");
    // The replies are used in order: the first change gets the success, the second the 500.
    server.on(route, QList<FakeReply>{FakeReply::ok(), FakeReply::json(500, R"({"code":500,"message":"down"})")});
    PushDesktopMutexSwitch push({QStringLiteral("tok"), [this] { return port(); }, core});
    runTask(push.start());
    EXPECT_FALSE(push.value()) << "a failed read shows off";

    // Attached after start(), so the count of 2 below covers just the two changes.
    QSignalSpy shown(&push, &PushDesktopMutexSwitch::changed);
    EXPECT_EQ(runTask(push.change(true)), PushMutexPath::core);
    EXPECT_TRUE(push.value());
    ASSERT_EQ(server.count(route), 1);
    EXPECT_EQ(server.last().body, QByteArray(R"({"need":true})"));
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer tok"));

    EXPECT_EQ(runTask(push.change(false)), std::nullopt);
    EXPECT_TRUE(push.value()) << "the old value stays";
    EXPECT_EQ(server.count(route), 2);
    EXPECT_EQ(shown.count(), 2) << "the failed change is told too, so a view that moved goes back";
}

// Two ways for an answer to come too late: the switch is deleted while its read waits at the gate,
// and a change is made while the read is still out. In the first the read must still finish, and
// without an error.
TEST_F(NimPushPortTest, AReadAnsweredAfterTheSwitchWentOrAfterAChangeIsDropped)
{
    auto scripted = std::make_shared<ScriptedPort>();
    scripted->holdRead = true;
    auto *push = new PushDesktopMutexSwitch({QStringLiteral("tok"), [scripted] { return scripted; }, nullptr});
    Started<void> reading(push->start());
    delete push;
    scripted->readGate.settle();
    ASSERT_TRUE(spinUntil([&] { return reading.done(); }));
    EXPECT_FALSE(reading.error());

    // A change made while the read is out wins over its answer.
    scripted->readGate = OneShot();
    // The held answer (true) and the change (false) must differ, or a late answer that was wrongly
    // applied would not show.
    scripted->need = true;
    PushDesktopMutexSwitch kept({QStringLiteral("tok"), [scripted] { return scripted; }, nullptr});
    Started<void> read(kept.start());
    // Affects later reads only. The one already started has taken its answer, true, and stays at
    // its gate until settle(); the switch must still read false afterwards.
    scripted->holdRead = false;
    EXPECT_EQ(runTask(kept.change(false)), PushMutexPath::sdk);
    scripted->readGate.settle();
    ASSERT_TRUE(spinUntil([&] { return read.done(); }));
    EXPECT_FALSE(kept.value());
}

} // namespace
} // namespace orvane::test
