// Calls of the read port that are under way when the IM SDK closes (a window closes, the
// program ends): they must stop without calling into the SDK again.
#include "core/async/wait_scope.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port.h"
#include "im/stores/stale_purge_store.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_reconcile_joined.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/client_nim_sdk.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_standin/in_process_link.h"
#include "manual_time.h"
#include "nim_session_fixture.h"
#include "run_task.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A link to the in-process service whose answers to the chosen methods are held: the call
// waits until the link goes away with the client (AbandonedError), as a request on the
// wire does when the client closes under it.
class HoldingLink final : public ServiceLink
{
public:
    HoldingLink(std::shared_ptr<ImServiceSide> service, TimerSource &timers) : inner_(std::move(service), timers)
    {
        connect(&inner_, &ServiceLink::lost, this, &ServiceLink::lost);
    }
    ~HoldingLink() override { waits_.close(); }

    QCoro::Task<WireAnswer> call(QString method, Json params) override
    {
        inner_.setPushSink(sink());
        if (holding_.contains(method)) {
            ++held_;
            OneShot answer = waits_.open();
            co_await answer;
        }
        auto forwarded = inner_.call(std::move(method), std::move(params));
        co_return co_await forwarded;
    }
    QCoro::Task<NimResult<QString>> upload(QByteArray bytes, QString name, QString scene,
                                           std::shared_ptr<LinkUpload> control) override
    {
        return inner_.upload(std::move(bytes), std::move(name), std::move(scene), std::move(control));
    }
    QCoro::Task<NimResult<QByteArray>> download(QString url) override { return inner_.download(std::move(url)); }
    bool ownsFileUrl(const QString &url) const override { return inner_.ownsFileUrl(url); }
    void drop() override { inner_.drop(); }

    void hold(const QString &method) { holding_.insert(method); }
    int held() const { return held_; }

private:
    InProcessLink inner_;
    QSet<QString> holding_;
    int held_ = 0;
    WaitScope waits_;
};

const QString kWithOv2 = QStringLiteral("ov1|1|ov2");

// ov1 signed in on a client the test can destroy, and the read port over it.
class ReadPortSdkGone : public ::testing::Test
{
protected:
    ReadPortSdkGone()
        : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())),
          schedule(StaleTeamPurgeSettings{.clock = &time}, [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); })
    {
        for (const char *account : {"ov1", "ov2"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
        auto held = std::make_unique<HoldingLink>(service, time);
        link = held.get();
        sdk = std::make_unique<ClientNimSdk>(std::move(held), service->clock(), time);
        NimReadPortDeps deps;
        deps.sdk = sdk.get();
        deps.clock = &time;
        deps.timers = &time;
        deps.purgeSchedule = &schedule;
        deps.exitLog = &exitLog;
        port = createNimReadPort(deps);
    }

    void SetUp() override
    {
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-test");
        options.sdkRootDir = QStringLiteral("/tmp/nim-test");
        ASSERT_TRUE(runTask(sdk->initialize(options)).ok());
        QSignalSpy synced(&sdk->localConversationService(), &NimConversationService::syncFinished);
        ASSERT_TRUE(runTask(sdk->loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
        ASSERT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
    }

    // The client closes, as it does when its window or the program goes.
    void closeSdk()
    {
        link = nullptr;
        sdk.reset();
    }

    NimSessionLogCapture log;
    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StaleTeamPurgeSchedule schedule;
    TeamExitLog exitLog;
    HoldingLink *link = nullptr;
    std::unique_ptr<ClientNimSdk> sdk;
    std::shared_ptr<SdkNimReadPort> port;
};

struct HeldMark
{
    const char *name;
    QStringList held;
    // Past the 3 s bound of the cloud lookup: the mark has gone on to its next step.
    bool pastLookupBound;
};

class ReadPortSdkGoneMark : public ReadPortSdkGone, public ::testing::WithParamInterface<HeldMark>
{
};

TEST_P(ReadPortSdkGoneMark, MarkReadUnderWayEndsQuietlyWhenTheSdkCloses)
{
    for (const QString &method : GetParam().held)
        link->hold(method);
    Started<void> mark(port->markConversationRead(kWithOv2, false));
    ASSERT_TRUE(spinUntil([&] { return link->held() >= 1; }));
    if (GetParam().pastLookupBound) {
        time.advance(std::chrono::seconds(3));
        ASSERT_TRUE(spinUntil([&] { return link->held() >= 2; }));
    }
    ASSERT_FALSE(mark.done());
    const qsizetype linesBefore = log.lines().size();

    closeSdk();
    ASSERT_TRUE(spinUntil([&] { return mark.done(); }));
    EXPECT_FALSE(mark.error()) << "marking read never fails";
    EXPECT_FALSE(port->knowsCloudConversation(kWithOv2));
    // Nothing failed that anyone could act on: the SDK simply went.
    for (qsizetype i = linesBefore; i < log.lines().size(); ++i)
        EXPECT_FALSE(log.lines().at(i).contains(QStringLiteral("失败"))) << log.lines().at(i).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Held, ReadPortSdkGoneMark,
    ::testing::Values(HeldMark{"Lookup", {QStringLiteral("conversations.get")}, false},
                      HeldMark{"CloudRead", {QStringLiteral("conversations.get"), QStringLiteral("conversations.markRead")},
                               true}),
    [](const ::testing::TestParamInfo<HeldMark> &info) { return std::string(info.param.name); });

TEST_F(ReadPortSdkGone, CallsAfterTheSdkClosedFailAsCancelledWithoutReachingIt)
{
    closeSdk();
    EXPECT_NO_THROW(runTask(port->markConversationRead(kWithOv2, true)));
    ConversationSummary row;
    NimConversationFields fields;
    fields.conversationId = kWithOv2;
    fields.selfAccid = QStringLiteral("ov1");
    row = *conversationFromNim(fields);
    try {
        runTask(port->listMessages(std::nullopt, row, 20, true));
        ADD_FAILURE() << "a closed SDK answered a history page";
    } catch (const NimSdkException &failure) {
        EXPECT_EQ(failure.code(), 499);
    }
    EXPECT_THROW(runTask(port->unreadTotal(false)), NimSdkException);
    EXPECT_THROW(runTask(port->lookupCloudConversation(kWithOv2)), NimSdkException);
}

TEST_F(ReadPortSdkGone, JoinedTeamsConfirmationWaitingOutTheSdkAnswersUnknown)
{
    // A team row but no joined team: the reader waits 1500 ms to ask again, and the SDK
    // closes meanwhile.
    JoinedTeamReader reader(*sdk, time);
    NimConversationFields fields;
    fields.conversationId = QStringLiteral("ov1|2|t9");
    fields.selfAccid = QStringLiteral("ov1");
    QList<ConversationSummary> rows;
    rows.append(*conversationFromNim(fields));
    ASSERT_TRUE(rows.first().peer.isTeam());
    const int timersBefore = time.activeTimers();
    Started<std::optional<JoinedTeamCounts>> confirm(reader.confirmJoinedTeamMemberCounts(rows));
    ASSERT_TRUE(spinUntil([&] { return time.activeTimers() > timersBefore; }));
    ASSERT_FALSE(confirm.done());

    closeSdk();
    time.advance(JoinedTeamReader::kConfirmDelay);
    ASSERT_TRUE(spinUntil([&] { return confirm.done(); }));
    EXPECT_FALSE(confirm.error());
    ASSERT_TRUE(confirm.value().has_value());
    EXPECT_FALSE(confirm.value()->has_value()) << "unknown, not an empty list";
}

} // namespace
} // namespace orvane::test
