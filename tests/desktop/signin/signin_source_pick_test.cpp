/*
 * Tests the sign-in data-source pick at three levels: the plain rules for subtitle and
 * preselection, the controller, and the widget on top of it. Controller tests tap and confirm
 * while a log records the callbacks, and load the history days from a fake server. The widget test
 * finds children by object name, clicks them and checks that labels, marks and busy state follow
 * the controller. Coroutines are driven from the plain test bodies by the run-task helpers.
 */
#include "ui/kit/ovix_button.h"
#include "ui/theme/ovix_theme.h"
#include "core/api/io_core_client.h"
#include "desktop/signin/dsk_source_option.h"
#include "desktop/signin/dsk_source_pick.h"
#include "fake_server.h"
#include "im/stores/data_source_store.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DskSourcePickRules, CloudSubtitle)
{
    // Zero and negative days count as no limit known and give the same text as none; 1 is the
    // smallest value that is printed as a number.
    const QList<std::pair<std::optional<int>, QString>> cases = {
        {std::nullopt, QStringLiteral("历史同步：按账号等级")},
        {0, QStringLiteral("历史同步：按账号等级")},
        {-3, QStringLiteral("历史同步：按账号等级")},
        {1, QStringLiteral("历史同步：1 天")},
        {365, QStringLiteral("历史同步：365 天")},
    };
    // The -99 only labels the case without days in a failure message; it is not among the inputs.
    for (const auto &[days, text] : cases)
        EXPECT_EQ(dskCloudHistorySubtitle(days), text) << days.value_or(-99);
}

TEST(DskSourcePickRules, PreselectTable)
{
    // Only a stored Auto survives as Auto. Nim and Core have no option of their own here, so they
    // fall back to Local just like an empty choice.
    const QList<std::pair<std::optional<OvixDataSource>, OvixDataSource>> cases = {
        {std::nullopt, OvixDataSource::Local},
        {OvixDataSource::Local, OvixDataSource::Local},
        {OvixDataSource::Nim, OvixDataSource::Local},
        {OvixDataSource::Core, OvixDataSource::Local},
        {OvixDataSource::Auto, OvixDataSource::Auto},
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(dskPreselectSource(stored), expected) << (stored ? ovixDataSourceName(*stored) : QStringLiteral("none")).toStdString();
}

TEST(DskSourcePickRules, PreselectFromTheAccountsStoredChoice)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createDataSourceStore(storage);
    EXPECT_EQ(test::runTask(dskLoadPreselect(store, QStringLiteral("ov1"))), OvixDataSource::Local) << "nothing stored";
    test::runTask(store->save(QStringLiteral("ov1"), OvixDataSource::Auto));
    test::runTask(store->save(QStringLiteral("ov2"), OvixDataSource::Core));
    EXPECT_EQ(test::runTask(dskLoadPreselect(store, QStringLiteral("ov1"))), OvixDataSource::Auto);
    EXPECT_EQ(test::runTask(dskLoadPreselect(store, QStringLiteral("ov2"))), OvixDataSource::Local);
    // Reads fail only now, when ov1 already holds Auto, so a Local answer can come only from the
    // failed read and not from an empty store.
    storage->setFailReads(true);
    EXPECT_EQ(test::runTask(dskLoadPreselect(store, QStringLiteral("ov1"))), OvixDataSource::Local) << "a failed read is none";
}

// Records what the pick reports. The callbacks capture this, so the log must outlive the
// controller or widget that got them; the tests declare it first for that reason.
struct PickLog
{
    QList<OvixDataSource> selected;
    int confirms = 0;

    DskSourcePickActions actions()
    {
        return {[this](OvixDataSource source) { selected.append(source); }, [this] { ++confirms; }};
    }
};

TEST(DskSourcePickController, TapsAndBusy)
{
    PickLog log;
    DskSourcePickController pick(OvixDataSource::Local, std::nullopt, log.actions());
    pick.tapOption(OvixDataSource::Local);
    EXPECT_TRUE(log.selected.isEmpty()) << "the selected option changes nothing";
    pick.tapOption(OvixDataSource::Auto);
    EXPECT_EQ(log.selected, QList<OvixDataSource>{OvixDataSource::Auto});
    EXPECT_EQ(pick.selected(), OvixDataSource::Auto);
    // Local is not the selected option at this point, so its tap would be reported if busy did not
    // block it.
    pick.setBusy(true);
    pick.tapOption(OvixDataSource::Local);
    pick.confirm();
    EXPECT_EQ(log.selected.size(), 1) << "no taps while busy";
    EXPECT_EQ(log.confirms, 0);
    pick.setBusy(false);
    pick.confirm();
    EXPECT_EQ(log.confirms, 1);
}

TEST(DskSourcePickController, OtherSourcesMarkNeitherOption)
{
    // Built with a source that neither option stands for, so no mark is set, and with 0 days,
    // which the constructor path must turn into none.
    DskSourcePickController pick(OvixDataSource::Nim, 0, {});
    EXPECT_FALSE(pick.marks(OvixDataSource::Local));
    EXPECT_FALSE(pick.marks(OvixDataSource::Auto));
    EXPECT_FALSE(pick.cloudDays()) << "0 days is none";
}

TEST(DskSourcePickController, CloudDaysFromTheAccountsLimits)
{
    test::FakeServer server;
    // The replies are used up in order: no pc_days, zero days, no level at all, a server error,
    // and last a usable 30.
    server.on(QStringLiteral("GET /api/v1/me/limits"),
              QList<test::FakeReply>{test::FakeReply::ok(R"({"level":{"name":"v1"}})"),
                                     test::FakeReply::ok(R"({"level":{"pc_days":0}})"),
                                     test::FakeReply::ok(R"({"other":1})"),
                                     test::FakeReply::json(500, R"({"code":500,"msg":"x"})"),
                                     test::FakeReply::ok(R"({"level":{"pc_days":30}})")});
    auto client = std::make_shared<IoCoreClient>(server.baseUrl());
    DskSourcePickController pick(OvixDataSource::Local, std::nullopt, {});
    // The four unusable replies each leave the level text in place and throw nothing out of the
    // task; the fifth load below then shows that an earlier failure does not block a later
    // success.
    for (int i = 0; i < 4; ++i) {
        test::runTask(pick.loadCloudDays(client, QStringLiteral("tok")));
        EXPECT_EQ(pick.cloudSubtitle(), QStringLiteral("历史同步：按账号等级")) << "reply " << i;
    }
    test::runTask(pick.loadCloudDays(client, QStringLiteral("tok")));
    EXPECT_EQ(pick.cloudSubtitle(), QStringLiteral("历史同步：30 天"));
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer tok"));
}

TEST(DskSourcePickController, LimitsAfterThePickIsGoneAreDropped)
{
    test::FakeServer server;
    server.on(QStringLiteral("GET /api/v1/me/limits"), test::FakeReply::ok(R"({"level":{"pc_days":7}})"));
    auto client = std::make_shared<IoCoreClient>(server.baseUrl());
    auto pick = std::make_unique<DskSourcePickController>(OvixDataSource::Local, std::nullopt, DskSourcePickActions{});
    // The task is started but not awaited, so the controller is destroyed while the request is
    // still open. The load must then finish without touching it.
    test::Started<void> loading(pick->loadCloudDays(client, QStringLiteral("tok")));
    pick.reset();
    EXPECT_TRUE(loading.waitDone());
}

TEST(DskSourcePickView, KeysTextsAndMarks)
{
    PickLog log;
    DskSourcePick pick(ovixSnowTheme(), OvixDataSource::Auto, std::nullopt, log.actions());
    pick.show();
    EXPECT_EQ(pick.objectName(), QStringLiteral("dsk-source-pick"));
    EXPECT_EQ(pick.width(), 320);
    auto *local = pick.findChild<DskSourceOption *>(QStringLiteral("dsk-source-local"));
    auto *cloud = pick.findChild<DskSourceOption *>(QStringLiteral("dsk-source-cloud"));
    ASSERT_TRUE(local && cloud);
    EXPECT_EQ(pick.findChild<QLabel *>(QStringLiteral("dsk-source-local-sub"))->text(), QStringLiteral("不拉取云端历史"));
    EXPECT_EQ(pick.findChild<QLabel *>(QStringLiteral("dsk-source-cloud-sub"))->text(), QStringLiteral("历史同步：按账号等级"));
    EXPECT_EQ(pick.findChild<QLabel *>(QStringLiteral("dsk-source-title"))->text(), QStringLiteral("选择数据源"));
    EXPECT_TRUE(cloud->selected());
    EXPECT_TRUE(cloud->mark()->isVisible());
    EXPECT_EQ(cloud->mark()->objectName(), QStringLiteral("dsk-source-mark"));
    EXPECT_FALSE(local->mark()->isVisible());

    // Clicking the option that is already selected reports nothing; clicking the other one reports
    // once and moves the mark.
    QTest::mouseClick(cloud, Qt::LeftButton);
    EXPECT_TRUE(log.selected.isEmpty());
    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(log.selected, QList<OvixDataSource>{OvixDataSource::Local});
    EXPECT_TRUE(local->mark()->isVisible());
    EXPECT_FALSE(cloud->mark()->isVisible());

    // A change made on the controller must reach the label without rebuilding the widget.
    pick.controller().setCloudDays(1);
    EXPECT_EQ(pick.findChild<QLabel *>(QStringLiteral("dsk-source-cloud-sub"))->text(), QStringLiteral("历史同步：1 天"));

    auto *confirm = pick.findChild<OvixButton *>(QStringLiteral("dsk-source-confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), QStringLiteral("继续"));
    EXPECT_EQ(confirm->width(), 180);
    confirm->click();
    EXPECT_EQ(log.confirms, 1);
    pick.controller().setBusy(true);
    EXPECT_TRUE(confirm->busy());
    // One confirm and one selection were logged before busy was set, so both counts staying at 1
    // shows that neither click got through.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::mouseClick(cloud, Qt::LeftButton);
    EXPECT_EQ(log.confirms, 1);
    EXPECT_EQ(log.selected.size(), 1);
}

} // namespace
} // namespace orvane
