/*
 * Checks how a chat data source is chosen: a name is parsed from text, a stored choice is weighed
 * against the local preference, and a controller holds the result for the bound account. The
 * controller tests read and write through a store over in-memory secure storage, so text put there
 * by hand takes effect at the next bindAccount(). The last test swaps in a store that answers on
 * demand, to check two binds that overlap.
 */
#include "im/read/data_source.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"

#include "platform/memory_secure_storage.h"
#include "platform/secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(OvixDataSource, ParsesTrimmedCaseBlindNames)
{
    // Surrounding whitespace and letter case are ignored, so "core\n" gives Core. An unknown name,
    // blank text, a null string and no text at all give nullopt rather than a default source.
    const struct
    {
        std::optional<QString> text;
        std::optional<OvixDataSource> source;
    } cases[] = {
        {QStringLiteral(" NIM "), OvixDataSource::Nim},
        {QStringLiteral("auto"), OvixDataSource::Auto},
        {QStringLiteral("Local"), OvixDataSource::Local},
        {QStringLiteral("core\n"), OvixDataSource::Core},
        {QStringLiteral("cloud"), std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseOvixDataSource(c.text), c.source) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    EXPECT_EQ(ovixDataSourceText(OvixDataSource::Nim), QStringLiteral("OvixDataSource.nim"));
}

TEST(OvixDataSource, ResolvesStoredThenLocalPreferenceThenAuto)
{
    // A stored choice beats the preference in the first argument. With nothing stored, true gives
    // Local and false gives Auto.
    EXPECT_EQ(resolveOvixDataSource(true, OvixDataSource::Core).source, OvixDataSource::Core);
    EXPECT_EQ(resolveOvixDataSource(true, std::nullopt).source, OvixDataSource::Local);
    EXPECT_EQ(resolveOvixDataSource(false, std::nullopt).source, OvixDataSource::Auto);
}

class DataSourceControllerTest : public ::testing::Test
{
protected:
    // Shared with the store inside the controller, so a test can inspect saved values and switch
    // on failures. Members are built in this order: the controller needs the storage, and the spy
    // needs the controller.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController controller{true, createDataSourceStore(storage)};
    QSignalSpy changed{&controller, &DataSourceController::changed};

    // Writes raw text under the account's key without telling the controller, so it may hold a
    // name that does not parse.
    void store(const QString &accid, const QString &value)
    {
        test::runTask(storage->write(dataSourceStorageKey(accid), value));
    }
};

TEST_F(DataSourceControllerTest, BindingReadsTheAccountsStoredChoice)
{
    EXPECT_TRUE(dataSourceStorageKey(QStringLiteral("u1")).endsWith(QStringLiteral(".data_source.u1")));
    store(QStringLiteral("u1"), QStringLiteral(" NIM "));
    store(QStringLiteral("u2"), QStringLiteral("cloud"));

    EXPECT_EQ(controller.effective(), OvixDataSource::Local);
    test::runTask(controller.bindAccount(QStringLiteral("u1")));
    EXPECT_EQ(controller.effective(), OvixDataSource::Nim);
    // "cloud" does not parse, so nothing counts as stored and the preference applies; the Nim of
    // u1 must not linger.
    test::runTask(controller.bindAccount(QStringLiteral("u2")));
    EXPECT_EQ(controller.stored(), std::nullopt);
    EXPECT_EQ(controller.effective(), OvixDataSource::Local);
    EXPECT_EQ(changed.count(), 2);

    // u1 still holds " NIM ", so Local here shows that a failed read counts as no stored choice
    // and does not make the bind throw.
    storage->setFailReads(true);
    test::runTask(controller.bindAccount(QStringLiteral("u1")));
    EXPECT_EQ(controller.effective(), OvixDataSource::Local);
}

TEST_F(DataSourceControllerTest, NobodySignedInUsesTheGuestKey)
{
    test::runTask(controller.bindAccount(QString()));
    EXPECT_EQ(controller.accid(), std::nullopt);
    test::runTask(controller.setRuntime(OvixDataSource::Auto));
    EXPECT_TRUE(dataSourceStorageKey(std::nullopt).endsWith(QStringLiteral(".data_source.guest")));
    // Comparing the whole map also catches a write under a second key.
    EXPECT_EQ(storage->values(),
              (QMap<QString, QString>{{dataSourceStorageKey(std::nullopt), QStringLiteral("auto")}}));
}

TEST_F(DataSourceControllerTest, ARuntimeChoiceDoesNotFollowToAnotherAccount)
{
    test::runTask(controller.bindAccount(QStringLiteral("u1")));
    test::runTask(controller.setRuntime(OvixDataSource::Core));
    EXPECT_EQ(controller.effective(), OvixDataSource::Core);
    EXPECT_EQ(storage->values().value(dataSourceStorageKey(QStringLiteral("u1"))), QStringLiteral("core"));
    // Nothing is stored for u3, so a Core kept in memory across the bind would show up here.
    test::runTask(controller.bindAccount(QStringLiteral("u3")));
    EXPECT_EQ(controller.effective(), OvixDataSource::Local);
}

TEST_F(DataSourceControllerTest, AFailedSaveReachesTheCallerButTheChoiceHolds)
{
    test::runTask(controller.bindAccount(QStringLiteral("u1")));
    const int before = changed.count();
    storage->setFailWrites(true);
    EXPECT_THROW(test::runTask(controller.setRuntime(OvixDataSource::Nim)), SecureStorageFailure);
    EXPECT_EQ(controller.effective(), OvixDataSource::Nim);
    // The signal stays silent when the save fails, although effective() has moved from Local to
    // Nim.
    EXPECT_EQ(changed.count(), before);
}

TEST(DataSourceControllerOrder, TheLaterBindWinsWhateverAnswersLast)
{
    // A store whose answers the test releases in any order.
    class HeldStore final : public DataSourceStore
    {
    public:
        // Parks until answer() names this account. The two results differ so that the final source
        // tells which bind won.
        QCoro::Task<std::optional<OvixDataSource>> load(std::optional<QString> accid) override
        {
            const QString who = accid.value_or(QString());
            co_await Wait(this, who);
            co_return who == QLatin1String("slow") ? OvixDataSource::Core : OvixDataSource::Nim;
        }
        QCoro::Task<void> save(std::optional<QString>, OvixDataSource) override { co_return; }
        // The load for this name must already be parked, because take() gives a null handle for an
        // unknown name and that cannot be resumed.
        void answer(const QString &who) { waiters.take(who).resume(); }

        QMap<QString, std::coroutine_handle<>> waiters;

    private:
        struct Wait
        {
            Wait(HeldStore *owner, QString who) : owner(owner), who(std::move(who)) {}
            HeldStore *owner;
            QString who;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { owner->waiters.insert(who, handle); }
            void await_resume() const noexcept {}
        };
    };
    auto store = std::make_shared<HeldStore>();
    DataSourceController controller(true, store);
    test::Started<void> slow(controller.bindAccount(QStringLiteral("slow")));
    test::Started<void> fast(controller.bindAccount(QStringLiteral("fast")));
    // Releasing "fast" first makes the older bind finish last, with Core, which must not replace
    // the newer account's Nim.
    store->answer(QStringLiteral("fast"));
    store->answer(QStringLiteral("slow"));
    ASSERT_TRUE(slow.waitDone() && fast.waitDone());
    EXPECT_EQ(controller.accid(), QStringLiteral("fast"));
    EXPECT_EQ(controller.effective(), OvixDataSource::Nim);
}

} // namespace
} // namespace orvane
