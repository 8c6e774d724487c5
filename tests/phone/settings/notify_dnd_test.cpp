/*
 * Tests the rules for do-not-disturb periods, then the message notification page and the periods
 * page that work on them. The rule functions take settings and return changed ones without
 * touching a store; the pages put such results into a store, and the tests read them back from
 * there. The stores are the fixture's own over one storage in memory, and they load
 * asynchronously, so a test either waits for the loads or runs them before it opens a page.
 */
#include "settings_fixture.h"

#include "chat/chat_recall_notice_store.h"
#include "im/stores/notify_user_settings_store.h"
#include "im/stores/read_receipts_store.h"
#include "phone/settings/dnd_periods.h"
#include "phone/settings/dnd_periods_page.h"
#include "phone/settings/message_notify_page.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/twin_shower.h"

#include <QComboBox>

namespace orvane::test {
namespace {

// Do-not-disturb is on unless the caller says otherwise, unlike in a fresh install. The result is
// what replaceDndSpans returns, so the local settings serve only as its starting point.
NotifyUserSettings withSpans(QList<NotifyDndSpan> spans, bool on = true)
{
    NotifyUserSettings settings;
    settings.dndOn = on;
    return settings.replaceDndSpans(spans);
}

// The fields are hour and minute of the start, then hour and minute of the end. This one runs past
// midnight, as its end is the smaller hour.
const NotifyDndSpan kNight{22, 0, 8, 0};
const NotifyDndSpan kWork{9, 0, 18, 0};
const NotifyDndSpan kLunch{12, 0, 13, 30};

TEST(DndPeriodRules, EditsApplyOnlyWhereTheyMayAndTheNextPeriodMovesUp)
{
    const NotifyUserSettings two = withSpans({kNight, kWork});
    EXPECT_EQ(dndAddSpan(two, kDndNewSpan).dndSpans(), (QList<NotifyDndSpan>{kNight, kWork, kDndNewSpan}));
    // Editing and removing return an optional, which is empty when the change is refused; adding
    // returns the settings directly. The indices used here are valid, so the results can be read
    // without a test.
    EXPECT_EQ(dndEditSpan(two, 1, kLunch)->dndSpans(), (QList<NotifyDndSpan>{kNight, kLunch}));
    EXPECT_EQ(dndRemoveSpan(two, 0)->dndSpans(), QList<NotifyDndSpan>{kWork});
    // The first period is also kept in separate fields. With 22:00–08:00 removed, 9:00–18:00 takes
    // its place and dndFromH has to follow from 22 to 9.
    EXPECT_EQ(dndRemoveSpan(two, 0)->dndFromH, 9) << "the second period became the main one";
    const struct
    {
        const char *what;
        // Two periods have the indices 0 and 1, so -1 and 2 are the nearest ones outside. Index 0
        // is refused as well when it is the last period left.
        std::optional<NotifyUserSettings> result;
    } refused[] = {
        {"edit below", dndEditSpan(two, -1, kLunch)},
        {"edit past", dndEditSpan(two, 2, kLunch)},
        {"remove the only one", dndRemoveSpan(withSpans({kNight}), 0)},
        {"remove past", dndRemoveSpan(two, 2)},
        {"remove below", dndRemoveSpan(two, -1)},
    };
    for (const auto &c : refused)
        EXPECT_EQ(c.result, std::nullopt) << c.what;
    EXPECT_FALSE(dndSpanRemovable(withSpans({kNight})));
    EXPECT_TRUE(dndSpanRemovable(two));
}

// The pages get pointers to the stores declared here, so a test can change a value through a
// switch and read the same store, or fill the store before the page opens.
class NotifyPagesTest : public SettingsWindowTest
{
protected:
    // The push row depends on the token: with the empty default the page leaves it out.
    MessageNotifyArgs notifyArgs(const QString &token = {})
    {
        MessageNotifyArgs made;
        made.theme = theme;
        made.token = token;
        made.readReceipts = &reads;
        made.recallNotices = &recalls;
        made.notify = &notify;
        return made;
    }

    DndPeriodsArgs dndArgs()
    {
        DndPeriodsArgs made;
        made.theme = theme;
        made.notify = &notify;
        return made;
    }

    QString dndSummary() const
    {
        auto *label = find<QLabel>(QStringLiteral("settingsNotifyDnd-summary"));
        return label ? label->text() : QString();
    }

    // Null when the row is not shown or is no switch, which is why the tests check it before use
    // where that could happen.
    DskSwitch *switchOf(const QString &key) const { return dynamic_cast<DskSwitch *>(shown(key)); }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    ShowReadReceiptStore reads{storage};
    ShowRecallNoticeStore recalls{storage};
    NotifyUserSettingsStore notify{storage};
};

// A fresh install: every switch on, do-not-disturb off; no token, no push row.
TEST_F(NotifyPagesTest, AFreshInstallShowsEverySwitchOnAndNoPushRowWithoutAToken)
{
    open(new MessageNotifyPage(notifyArgs()));
    // The three stores load independently. Reading the switches before all have finished would
    // test starting values instead of what a load of empty storage gives.
    ASSERT_TRUE(spinUntil([&] { return notify.loaded() && reads.loaded() && recalls.loaded(); }));
    settle();
    for (const char *key : {"settingsShowReadReceipt", "settingsRecallNotice", "settingsNotifyShowDetail",
                            "settingsNotifyRing", "settingsNotifyVibrate"}) {
        ASSERT_NE(switchOf(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_TRUE(switchOf(QString::fromLatin1(key))->value()) << key;
    }
    EXPECT_EQ(dndSummary(), QStringLiteral("关闭"));
    EXPECT_EQ(shown(QStringLiteral("settingsPushDesktopMutex")), nullptr);

    // A switch stores a copy with its one field changed.
    switchOf(QStringLiteral("settingsNotifyRing"))->click();
    settle();
    EXPECT_FALSE(notify.settings().ring);
    // The neighbouring field is checked too: a store that wrote a fresh default or a wrong field
    // would show up here.
    EXPECT_TRUE(notify.settings().vibrate);
    EXPECT_FALSE(switchOf(QStringLiteral("settingsNotifyRing"))->value());
    switchOf(QStringLiteral("settingsShowReadReceipt"))->click();
    settle();
    EXPECT_FALSE(reads.show());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-message-notify-page.png")));
}

TEST_F(NotifyPagesTest, ThreePeriodsReadAsTheFirstAndTheirCount)
{
    runTask(notify.load());
    runTask(notify.update(withSpans({kNight, kWork, kLunch})));
    open(new MessageNotifyPage(notifyArgs()));
    // No wait is needed, as the store was loaded and filled before the page opened. The text names
    // the first period and the number of all periods, not of the remaining ones.
    EXPECT_EQ(dndSummary(), QStringLiteral("22:00–08:00 等 3 个时段"));
}

// One period cannot be deleted; deleting the first of two makes the second the main one;
// adding without changes appends 09:00–18:00.
TEST_F(NotifyPagesTest, PeriodsAreDeletedAddedAndStoredAtOnce)
{
    runTask(notify.load());
    DndPeriodsArgs made = dndArgs();
    int asked = 0;
    // Replaces the sheet: it counts the questions and accepts the proposed period unchanged, so
    // what gets added is exactly what the page proposed.
    made.askSpan = [&asked](QWidget *, NotifyDndSpan initial) -> QCoro::Task<std::optional<NotifyDndSpan>> {
        ++asked;
        co_return initial;
    };
    open(new DndPeriodsPage(std::move(made)));
    ASSERT_NE(shown(QStringLiteral("settingsNotifyDndRemove-0")), nullptr);
    // A fresh store holds one period, 22:00–08:00, and the last one may not be removed.
    EXPECT_FALSE(shown(QStringLiteral("settingsNotifyDndRemove-0"))->isEnabled());
    EXPECT_EQ(shown(QStringLiteral("settingsKeepAlive")), nullptr) << "reached from settings: no keep-alive entry";

    tap(QStringLiteral("settingsNotifyDndAdd"));
    ASSERT_TRUE(spinUntil([&] { return notify.settings().dndSpans().size() == 2; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notify.settings().dndSpans(), (QList<NotifyDndSpan>{kNight, kDndNewSpan}));
    ASSERT_NE(shown(QStringLiteral("settingsNotifyDndSpan-1")), nullptr);
    EXPECT_TRUE(texts(shown(QStringLiteral("settingsNotifyDndSpan-1"))).contains(QStringLiteral("09:00–18:00")));

    // After this the added period moves from index 1 to index 0. The row names follow the
    // positions, so the button checked next belongs to the period that moved up, and it is
    // disabled since one is left.
    tap(QStringLiteral("settingsNotifyDndRemove-0"));
    EXPECT_EQ(notify.settings().dndSpans(), QList<NotifyDndSpan>{kDndNewSpan});
    EXPECT_EQ(notify.settings().dndFromH, 9);
    EXPECT_FALSE(shown(QStringLiteral("settingsNotifyDndRemove-0"))->isEnabled());

    switchOf(QStringLiteral("settingsNotifyDndSwitch"))->click();
    settle();
    EXPECT_TRUE(notify.settings().dndOn);
}

// The real sheet: a chosen 23:30–23:30 is saved as chosen; closing it changes nothing.
TEST_F(NotifyPagesTest, TheSpanSheetSavesWhatWasChosenEvenAnEmptyPeriod)
{
    runTask(notify.load());
    open(new DndPeriodsPage(dndArgs()));
    tap(QStringLiteral("settingsNotifyDndSpan-0"));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(texts(sheet()).contains(QStringLiteral("添加时段")));
    // An ASSERT inside the lambda leaves the lambda, not the test, and it needs the void return
    // type.
    auto choose = [&](const char *key, int index) {
        auto *menu = find<QComboBox>(QString::fromLatin1(key));
        ASSERT_NE(menu, nullptr) << key;
        // Hour menus have 24 entries and minute menus 60, told apart by the last letter of the
        // key, so an index is also the number chosen.
        EXPECT_EQ(menu->count(), QString::fromLatin1(key).endsWith(QLatin1Char('H')) ? 24 : 60);
        menu->setCurrentIndex(index);
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so it is
        // sent by hand.
        Q_EMIT menu->activated(index);
    };
    EXPECT_EQ(find<QComboBox>(QStringLiteral("settingsNotifyDndFromH"))->currentText(), QStringLiteral("22"));
    choose("settingsNotifyDndFromH", 23);
    choose("settingsNotifyDndFromM", 30);
    choose("settingsNotifyDndToH", 23);
    choose("settingsNotifyDndToM", 30);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-dnd-span-sheet.png")));
    tap(QStringLiteral("settingsNotifyDndSave"));
    // Start and end are equal here. The period is neither refused nor dropped, and its row shows
    // both times.
    ASSERT_TRUE(spinUntil([&] { return notify.settings().dndSpans() == QList<NotifyDndSpan>{{23, 30, 23, 30}}; }));
    EXPECT_TRUE(texts(shown(QStringLiteral("settingsNotifyDndSpan-0"))).contains(QStringLiteral("23:30–23:30")));

    tap(QStringLiteral("settingsNotifyDndSpan-0"));
    ASSERT_NE(sheet(), nullptr);
    // The changed hour is left unsaved. Escape has to discard it, so the stored period still
    // starts at 23:30.
    choose("settingsNotifyDndFromH", 1);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(notify.settings().dndSpans(), (QList<NotifyDndSpan>{{23, 30, 23, 30}}));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-dnd-page.png")));
}

} // namespace
} // namespace orvane::test
