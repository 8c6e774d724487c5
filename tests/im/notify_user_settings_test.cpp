/*
 * Checks how notification settings are turned into text and back, how they are summarised, and how
 * their store loads and saves them. The text holds showDetail, ring, vibrate and dndOn as 0 or 1,
 * then the hours and minutes of the main span, then further spans after semicolons. The store
 * tests run on in-memory storage that can be told to fail, and the last one on a storage whose
 * read stays open until the test answers it.
 */
#include "im/stores/notify_user_settings.h"
#include "im/stores/notify_user_settings_store.h"

#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>

#include <coroutine>
#include <gtest/gtest.h>
#include <ostream>

namespace orvane {
namespace {

struct NotifyDecodeCase
{
    const char *stored;
    NotifyUserSettings expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the stored text instead of raw bytes.
void PrintTo(const NotifyDecodeCase &c, std::ostream *out) { *out << '"' << c.stored << '"'; }

// Fields not named in the changes keep their default, so each expected value spells out only its
// differences.
NotifyUserSettings notifySettingsWith(NotifyUserSettings::Changes changes) { return NotifyUserSettings{}.copyWith(changes); }

class NotifySettingsDecode : public ::testing::TestWithParam<NotifyDecodeCase>
{
};

TEST_P(NotifySettingsDecode, ReadsTheStoredText)
{
    EXPECT_EQ(NotifyUserSettings::decode(QString::fromUtf8(GetParam().stored)), GetParam().expected)
        << GetParam().stored;
}

// Equals the text 1,1,1,0,22,0,8,0: details, ring and vibration on, dndOn off, span from 22:00 to
// 08:00.
const NotifyUserSettings kNotifyDefaults{};

// Most broken rows start with 0,0,0,1, the opposite of the default switches, so a decoder that
// replaced only the bad field would fail here. Hours end at 23 and minutes at 59; signs, blanks,
// missing or extra fields and an empty group after a semicolon are refused. Padded numbers such as
// 07 are accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, NotifySettingsDecode,
    ::testing::Values(
        NotifyDecodeCase{"1,1,1,0,22,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,1,1,1,23,30,7,15",
                   notifySettingsWith({.showDetail = false, .dndOn = true, .dndFromH = 23, .dndFromM = 30, .dndToH = 7,
                                 .dndToM = 15})},
        NotifyDecodeCase{"1,1,1,0,22,0,8,0;12,0,13,30",
                   notifySettingsWith({.moreDndSpans = QList<NotifyDndSpan>{{12, 0, 13, 30}}})},
        NotifyDecodeCase{"1,0,0,1,0,0,23,59;1,2,3,4;5,6,7,8",
                   notifySettingsWith({.ring = false, .vibrate = false, .dndOn = true, .dndFromH = 0, .dndToH = 23,
                                 .dndToM = 59, .moreDndSpans = QList<NotifyDndSpan>{{1, 2, 3, 4}, {5, 6, 7, 8}}})},
        NotifyDecodeCase{"1,1,1,0,07,05,8,0", notifySettingsWith({.dndFromH = 7, .dndFromM = 5})},
        // every broken rule gives the defaults as a whole
        NotifyDecodeCase{"0,0,0,1,24,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,60,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,0,8,0;12,0,13,60", kNotifyDefaults},
        NotifyDecodeCase{"2,0,0,1,22,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,0,8", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,0,8,0,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,0,8,0;", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,22,0,8,0;12,0,13", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,-1,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1,+1,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"0,0,0,1, 1,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"true,0,0,1,22,0,8,0", kNotifyDefaults},
        NotifyDecodeCase{"", kNotifyDefaults},
        NotifyDecodeCase{"garbage", kNotifyDefaults}));

TEST(NotifyUserSettings, EncodesWithoutPaddingAndRoundTrips)
{
    EXPECT_EQ(kNotifyDefaults.encode(), QStringLiteral("1,1,1,0,22,0,8,0"));
    EXPECT_EQ(NotifyUserSettings::decode(std::nullopt), kNotifyDefaults);
    // Only unpadded text can come back unchanged, as encode would turn 07 into 7. The last text
    // also shows that a span may start and end at the same time, or run past midnight.
    for (const char *text : {"0,1,1,1,23,30,7,15", "1,1,1,0,22,0,8,0;12,0,13,30", "0,0,0,1,0,0,0,0;1,2,3,4;23,59,0,0"}) {
        const QString stored = QString::fromUtf8(text);
        EXPECT_EQ(NotifyUserSettings::decode(stored).encode(), stored);
    }
    const NotifyUserSettings custom =
        notifySettingsWith({.vibrate = false, .dndOn = true, .moreDndSpans = QList<NotifyDndSpan>{{9, 5, 10, 0}}});
    EXPECT_EQ(NotifyUserSettings::decode(custom.encode()), custom);
}

TEST(NotifyUserSettings, PeriodsClocksAndSummary)
{
    EXPECT_EQ(notifyClock(7, 5), QStringLiteral("07:05"));
    EXPECT_EQ((NotifyDndSpan{22, 0, 8, 0}.label()), QStringLiteral("22:00–08:00"));

    // The summary names the first span and counts all of them, so the main span plus one extra
    // gives 2. With dndOn false it says off, whatever spans are stored; a single span shows no
    // count.
    const NotifyUserSettings twoSpans = NotifyUserSettings::decode(QStringLiteral("1,1,1,1,22,0,8,0;12,0,13,30"));
    EXPECT_EQ(notifyDndSummary(twoSpans), QStringLiteral("22:00–08:00 等 2 个时段"));
    EXPECT_EQ(notifyDndSummary(twoSpans.copyWith({.dndOn = false})), QStringLiteral("关闭"));
    EXPECT_EQ(notifyDndSummary(notifySettingsWith({.dndOn = true})), QStringLiteral("22:00–08:00"));

    // Replacing the spans leaves dndOn as it was.
    const NotifyUserSettings replaced = twoSpans.replaceDndSpans({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    EXPECT_EQ(replaced.dndSpans(), (QList<NotifyDndSpan>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
    EXPECT_EQ(replaced.dndOn, true);
    // An empty list does not mean no span: the main span returns to its default and the extra ones
    // are dropped.
    const NotifyUserSettings reset = replaced.replaceDndSpans({});
    EXPECT_EQ(reset.dndSpans(), QList<NotifyDndSpan>{NotifyDndSpan{}});
    EXPECT_TRUE(reset.moreDndSpans.isEmpty());
}

class NotifyUserSettingsStoreTest : public ::testing::Test
{
protected:
    // Shared with the store, so a test can read what was written or make reads and writes fail.
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    NotifyUserSettingsStore store{storage};
    QSignalSpy changed{&store, &NotifyUserSettingsStore::changed};
};

TEST_F(NotifyUserSettingsStoreTest, LoadsOnceUnderTheInstallationKey)
{
    EXPECT_TRUE(notifyUserSettingsKey().endsWith(QStringLiteral(".notify_user_settings")));
    test::runTask(storage->write(notifyUserSettingsKey(), QStringLiteral("1,0,1,0,22,0,8,0")));
    EXPECT_FALSE(store.loaded());
    EXPECT_EQ(test::runTask(store.load()).ring, false);
    EXPECT_TRUE(store.loaded());
    EXPECT_EQ(changed.count(), 1);

    // Changes the stored text behind the store's back; a second read would switch the ring on
    // again.
    test::runTask(storage->write(notifyUserSettingsKey(), QStringLiteral("1,1,1,0,22,0,8,0")));
    EXPECT_EQ(test::runTask(store.load()).ring, false); // kept in memory, not read again
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(NotifyUserSettingsStoreTest, AFailedReadLeavesTheDefaults)
{
    storage->setFailReads(true);
    // A failed read is not passed on to the caller; it still counts as loaded and emits changed
    // once.
    EXPECT_EQ(test::runTask(store.load()), kNotifyDefaults);
    EXPECT_TRUE(store.loaded());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(NotifyUserSettingsStoreTest, UpdatePublishesAtOnceAndKeepsItWhenTheWriteFails)
{
    const NotifyUserSettings quiet = notifySettingsWith({.ring = false});
    test::runTask(store.update(quiet));
    EXPECT_EQ(storage->values().value(notifyUserSettingsKey()), QStringLiteral("1,0,1,0,22,0,8,0"));

    storage->setFailWrites(true);
    const NotifyUserSettings dnd = quiet.copyWith({.dndOn = true});
    test::Started<void> update(store.update(dnd));
    EXPECT_EQ(store.settings(), dnd); // published before the write
    ASSERT_TRUE(update.waitDone());
    // The failed write is not reported to the caller, and the new settings are not rolled back.
    // The two updates emit changed once each, with nothing extra for the failure.
    EXPECT_EQ(update.error(), nullptr);
    EXPECT_EQ(store.settings(), dnd);
    EXPECT_EQ(changed.count(), 2);
    // Storage still holds the text from the first update, so this value can only come from memory.
    EXPECT_EQ(test::runTask(store.load()), dnd);
}

TEST_F(NotifyUserSettingsStoreTest, AnUpdateDuringTheFirstReadIsNotUndoneByIt)
{
    // The read of the stored value is still out when the user switches the ring off.
    class SlowStorage final : public SecureStorage
    {
    public:
        QCoro::Task<std::optional<QString>> read(QString) override
        {
            // Holds the read open until answer() is called, then returns a text with the ring on,
            // the opposite of what the user chose meanwhile.
            co_await Wait(this);
            co_return QStringLiteral("1,1,1,0,22,0,8,0");
        }
        QCoro::Task<void> write(QString, QString) override { co_return; }
        QCoro::Task<void> remove(QString) override { co_return; }
        QCoro::Task<QMap<QString, QString>> readAll() override { co_return {}; }
        // The handle is cleared before the coroutine resumes, so it cannot be resumed twice. A
        // read must be waiting, because resuming an empty handle is undefined.
        void answer() { std::exchange(waiter, {}).resume(); }
        std::coroutine_handle<> waiter;

    private:
        // May be declared below its use in read(), since member function bodies are compiled as if
        // the class were complete.
        struct Wait
        {
            explicit Wait(SlowStorage *owner) : owner(owner) {}
            SlowStorage *owner;
            bool await_ready() const noexcept { return false; }
            // Leaves the handle with the storage, the one place from which the suspended read can
            // be resumed.
            void await_suspend(std::coroutine_handle<> handle) { owner->waiter = handle; }
            void await_resume() const noexcept {}
        };
    };
    auto slow = std::make_shared<SlowStorage>();
    NotifyUserSettingsStore racing(slow);
    test::Started<NotifyUserSettings> load(racing.load());
    // Writes in this storage finish at once, so the whole update is over while the read is still
    // suspended.
    test::runTask(racing.update(notifySettingsWith({.ring = false})));
    slow->answer();
    ASSERT_TRUE(load.waitDone());
    EXPECT_EQ(racing.settings().ring, false);
    // The load also hands its caller the user's newer choice, not the text it read.
    EXPECT_EQ(load.value()->ring, false);
}

} // namespace
} // namespace orvane
