/*
 * Checks the way from network interfaces to a recovered connection: which interface names count as
 * a link, how a periodic probe turns listings into lost and recovered edges, how the shared link
 * holds and releases sending, and in which order recovery runs its steps. A manual clock drives
 * the probes, and their answers are scripted or held back, so ticks and late answers happen
 * exactly when a test wants them.
 */
#include "core/transport/connectivity_recovery.h"
#include "core/transport/network_link.h"

#include "manual_time.h"
#include "run_task.h"

#include <QSignalSpy>

#include <coroutine>
#include <deque>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace orvane {
namespace {

const QString kLinkEthernet = QStringLiteral("eth0");
const QString kLinkLoopback = QStringLiteral("lo");
const QString kLinkWindowsLoopback = QStringLiteral("Loopback Pseudo-Interface 1");

TEST(LinkUpFromInterfaceNames, OnlyNamesOutsideTheLoopbackFamilyCount)
{
    // One name outside the loopback family is enough for a link. Blank names do not count, and
    // case is ignored: "LO0" is loopback like "lo".
    const struct
    {
        QStringList names;
        bool up;
    } cases[] = {
        {{}, false},
        {{kLinkLoopback, kLinkWindowsLoopback}, false},
        {{kLinkLoopback, kLinkWindowsLoopback, QStringLiteral("Ethernet")}, true},
        {{QStringLiteral("Local Area Connection")}, false},
        {{QStringLiteral("  "), QStringLiteral("LO0")}, false},
        {{QStringLiteral(" wlan0 ")}, true},
        {{QStringLiteral("以太网")}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(linkUpFromInterfaceNames(c.names), c.up) << c.names.join(QLatin1Char('|')).toStdString();
}

TEST(UsableLinkNames, SkipsLoopbackAndLinkLocalOnlyInterfaces)
{
    // An interface needs at least one address that is neither loopback nor link-local (169.254.x.x
    // or fe80::). The first wlan0 qualifies by its second address, and the later wlan0 adds no
    // second entry; tun0 has no address at all.
    const QList<LinkInterface> interfaces = {
        {QStringLiteral("lo"), {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))}},
        {QStringLiteral("eth1"), {QHostAddress(QStringLiteral("169.254.10.2")), QHostAddress(QStringLiteral("fe80::1"))}},
        {QStringLiteral("wlan0"), {QHostAddress(QStringLiteral("fe80::2")), QHostAddress(QStringLiteral("192.168.1.7"))}},
        {QStringLiteral("eth0"), {QHostAddress(QStringLiteral("2001:db8::5"))}},
        {QStringLiteral("wlan0"), {QHostAddress(QStringLiteral("10.0.0.3"))}},
        {QStringLiteral("tun0"), {}},
    };
    EXPECT_EQ(usableLinkNames(interfaces), (QStringList{QStringLiteral("wlan0"), QStringLiteral("eth0")}));
}

TEST(LinkEdge, TextForms)
{
    EXPECT_EQ(linkEdgeText(LinkEdge::None), QStringLiteral("LinkEdge.none"));
    EXPECT_EQ(linkEdgeText(LinkEdge::Lost), QStringLiteral("LinkEdge.lost"));
    EXPECT_EQ(linkEdgeText(LinkEdge::Recovered), QStringLiteral("LinkEdge.recovered"));
}

// A probe whose answers the test scripts: a list of names, or a failure (none).
class LinkScriptedProbe
{
public:
    explicit LinkScriptedProbe(std::deque<std::optional<QStringList>> script) : script_(std::move(script)) {}

    LinkNamesProbe probe()
    {
        // The returned function captures this, so the script object has to outlive the LinkProbe
        // that calls it. The tests declare it first, so it is destroyed last.
        return [this]() -> QCoro::Task<QStringList> {
            // Counted before the outcome is known, so a failed listing is a tick as well.
            ++calls;
            std::optional<QStringList> next;
            if (!script_.empty()) {
                next = script_.front();
                script_.pop_front();
            }
            // Thrown inside a coroutine, so it is stored in the task and surfaces where the task
            // is awaited. A script that has run out fails the same way as a scripted failure.
            if (!next)
                throw std::runtime_error("interface listing failed");
            co_return *next;
        };
    }

    int calls = 0;

private:
    std::deque<std::optional<QStringList>> script_;
};

const std::optional<QStringList> kLinkUp = QStringList{kLinkLoopback, kLinkEthernet};
const std::optional<QStringList> kLinkDown = QStringList{kLinkLoopback};
const std::optional<QStringList> kLinkFails = std::nullopt;

// The first entry of the script answers tick 1, so an edge at tick 3 belongs to the third entry.
struct LinkProbeCase
{
    const char *name;
    std::deque<std::optional<QStringList>> script;
    std::vector<std::pair<int, LinkEdge>> edges; // tick number (1-based) and edge
};

// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const LinkProbeCase &c, std::ostream *out) { *out << c.name; }

class LinkProbeSequence : public ::testing::TestWithParam<LinkProbeCase>
{
};

TEST_P(LinkProbeSequence, ReportsOnlyRealEdges)
{
    test::ManualTime time;
    LinkScriptedProbe script(GetParam().script);
    std::vector<std::pair<int, LinkEdge>> seen;
    // The call count at the moment of the edge is the tick number, because each tick asks the
    // script once.
    LinkProbe probe(script.probe(), [&](LinkEdge edge) { seen.emplace_back(script.calls, edge); },
                    std::chrono::seconds(1), time);
    probe.start(); // the first tick runs at once
    // Starts at 1 because start() has already used the first answer; each further second uses one
    // more.
    for (size_t i = 1; i < GetParam().script.size(); ++i)
        time.advance(std::chrono::seconds(1));
    EXPECT_EQ(script.calls, int(GetParam().script.size()));
    EXPECT_EQ(seen, GetParam().edges);
}

// A failed listing changes nothing. With up, failure, down, the down is compared with the up of
// tick 1 and gives Lost at tick 3. With failure, down, up, the down at tick 2 is the first known
// state and stays silent, so the first edge is Recovered at tick 3.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkProbeSequence,
    ::testing::Values(LinkProbeCase{"FirstTickIsSilent", {kLinkDown}, {}},
                      LinkProbeCase{"DownThenUpRecovers", {kLinkDown, kLinkUp}, {{2, LinkEdge::Recovered}}},
                      LinkProbeCase{"UpUpDownIsLost", {kLinkUp, kLinkUp, kLinkDown}, {{3, LinkEdge::Lost}}},
                      LinkProbeCase{"AFailureBetweenTwoUpsSaysNothing", {kLinkUp, kLinkFails, kLinkUp}, {}},
                      LinkProbeCase{"AFailureKeepsTheLastState", {kLinkUp, kLinkFails, kLinkDown}, {{3, LinkEdge::Lost}}},
                      LinkProbeCase{"AFirstFailureRecordsNothing", {kLinkFails, kLinkDown, kLinkUp}, {{3, LinkEdge::Recovered}}},
                      LinkProbeCase{"Flapping",
                                {kLinkUp, kLinkDown, kLinkDown, kLinkUp, kLinkDown},
                                {{2, LinkEdge::Lost}, {4, LinkEdge::Recovered}, {5, LinkEdge::Lost}}}),
    [](const ::testing::TestParamInfo<LinkProbeCase> &info) { return std::string(info.param.name); });

// A probe that answers only when the test lets it.
class LinkHeldProbe
{
public:
    LinkNamesProbe probe()
    {
        return [this]() -> QCoro::Task<QStringList> {
            // Parks the coroutine until answerWith runs. The answer is read after the wait, so it
            // is the one given then and not the one from the time of the call.
            co_await Wait(this);
            co_return answer;
        };
    }
    void answerWith(QStringList names)
    {
        // Must be set before the waiters resume, since each of them returns it straight away.
        answer = std::move(names);
        while (!waiters_.empty()) {
            auto next = waiters_.front();
            // Removed before it is resumed, so that a handle is never resumed twice, even if the
            // resumed code asks the probe again.
            waiters_.pop_front();
            next.resume();
        }
    }
    int pending() const { return int(waiters_.size()); }

    QStringList answer;

private:
    struct Wait
    {
        explicit Wait(LinkHeldProbe *owner) : owner(owner) {}
        LinkHeldProbe *owner;
        // Always suspends, even when an earlier answer is still stored; each call needs an
        // answerWith of its own.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    std::deque<std::coroutine_handle<>> waiters_;
};

TEST(LinkProbe, AProbeThatReturnsAfterStopIsIgnored)
{
    test::ManualTime time;
    LinkHeldProbe held;
    std::vector<LinkEdge> seen;
    LinkProbe probe(held.probe(), [&](LinkEdge edge) { seen.push_back(edge); }, std::chrono::seconds(1), time);
    probe.start();
    // The first answer is recorded without an edge, so the list of edges is still empty after it.
    held.answerWith({kLinkEthernet});
    ASSERT_EQ(probe.lastUp(), std::optional<bool>(true));

    time.advance(std::chrono::seconds(1)); // a second tick goes out...
    ASSERT_EQ(held.pending(), 1);
    probe.stop();                          // ...and the probe is stopped before it answers
    held.answerWith({kLinkLoopback});
    // Had the late answer counted, going from up to down would have added a Lost edge and set
    // lastUp to false.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(probe.lastUp(), std::optional<bool>(true));
    EXPECT_FALSE(probe.isRunning());
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(std::chrono::seconds(5));
    EXPECT_EQ(held.pending(), 0); // no more ticks
}

TEST(LinkProbe, StartsOnceAndCanStartAgainAfterStop)
{
    test::ManualTime time;
    // One answer per expected tick: start, one second later, the restart, and one second after
    // that.
    LinkScriptedProbe script({kLinkUp, kLinkUp, kLinkUp, kLinkDown});
    std::vector<LinkEdge> seen;
    LinkProbe probe(script.probe(), [&](LinkEdge edge) { seen.push_back(edge); }, std::chrono::seconds(1), time);
    probe.start();
    probe.start(); // already running: no second timer, no second tick
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(time.activeTimers(), 1);
    time.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(script.calls, 1);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(script.calls, 2);

    probe.stop();
    probe.start(); // ticks at once again and keeps what it saw
    EXPECT_EQ(script.calls, 3);
    time.advance(std::chrono::seconds(1));
    // The state from before the stop is kept. The restart sees up again and stays silent, and only
    // the fourth answer, down, makes an edge.
    EXPECT_EQ(seen, std::vector<LinkEdge>{LinkEdge::Lost});
}

TEST(NetworkLink, NotifiesOnlyRealChanges)
{
    NetworkLink &link = networkLink();
    // The link is shared by the whole process, so it is brought to a known state before the spy
    // starts counting.
    link.releaseSend();
    QSignalSpy spy(&link, &NetworkLink::changed);
    link.releaseSend();
    EXPECT_EQ(spy.count(), 0);
    link.holdSend();
    // Already held, so this repeat must not signal; the count stays at 1.
    link.holdSend();
    EXPECT_TRUE(link.sendHeld());
    EXPECT_EQ(spy.count(), 1);
    link.releaseSend();
    EXPECT_FALSE(link.sendHeld());
    ASSERT_EQ(spy.count(), 2);
    // The signal carries the new held state: false after the release.
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
}

struct LinkRecoveryCase
{
    bool wasOffline;
    QStringList steps;
};

void PrintTo(const LinkRecoveryCase &c, std::ostream *out) { *out << (c.wasOffline ? "wasOffline" : "online"); }

class ConnectivityRecoveryTest : public ::testing::TestWithParam<LinkRecoveryCase>
{
};

// Each step just writes its name, so the recorded list is the order of execution.
TEST_P(ConnectivityRecoveryTest, RunsTheStepsInTheirOrder)
{
    QStringList steps;
    ConnectivityRecoverySteps recovery;
    recovery.resetTransport = [&] { steps << QStringLiteral("reset"); };
    recovery.releaseSend = [&] { steps << QStringLiteral("release"); };
    recovery.exitOffline = [&] { steps << QStringLiteral("exitOffline"); };
    recovery.reconnect = [&]() -> QCoro::Task<void> {
        steps << QStringLiteral("reconnect");
        co_return;
    };
    recovery.wasOffline = GetParam().wasOffline;
    test::runTask(runConnectivityRecovery(recovery));
    EXPECT_EQ(steps, GetParam().steps);
    // The plan must agree with the run: leaving offline mode is part of it exactly when the app
    // was offline.
    EXPECT_EQ(planConnectivityRecovery(GetParam().wasOffline).exitOffline, GetParam().wasOffline);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConnectivityRecoveryTest,
    ::testing::Values(
        LinkRecoveryCase{false, {QStringLiteral("reset"), QStringLiteral("release"), QStringLiteral("reconnect")}},
        LinkRecoveryCase{true,
                     {QStringLiteral("reset"), QStringLiteral("release"), QStringLiteral("exitOffline"),
                      QStringLiteral("reconnect")}}));

TEST(ConnectivityRecovery, AFailingStepEndsTheRecoveryAndReachesTheCaller)
{
    QStringList steps;
    ConnectivityRecoverySteps recovery;
    // releaseSend is deliberately left unset here, so the default one acts on the shared link.
    recovery.resetTransport = [&] { steps << QStringLiteral("reset"); };
    recovery.exitOffline = [&] { throw std::runtime_error("offline retry would not stop"); };
    recovery.reconnect = [&]() -> QCoro::Task<void> {
        steps << QStringLiteral("reconnect");
        co_return;
    };
    recovery.wasOffline = true;
    // Holds sending first, so the check at the end can tell whether the default release step ran.
    networkLink().holdSend();
    EXPECT_THROW(test::runTask(runConnectivityRecovery(recovery)), std::runtime_error);
    // The reconnect step comes after the failing one and must not have run.
    EXPECT_EQ(steps, QStringList{QStringLiteral("reset")});
    EXPECT_FALSE(networkLink().sendHeld()); // the default release step reached the link first
}

TEST(ConnectivityRecovery, AFailedReconnectReachesTheCaller)
{
    ConnectivityRecoverySteps recovery;
    recovery.reconnect = []() -> QCoro::Task<void> {
        throw std::runtime_error("IM sign-in refused");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the plain call at once instead of travelling inside the task.
        co_return;
    };
    EXPECT_THROW(test::runTask(runConnectivityRecovery(recovery)), std::runtime_error);
}

} // namespace
} // namespace orvane
