/*
 * Checks the chat settings against a recording IM port and stores held in memory, then the rows of
 * the settings page and the confirmation sheet. The fixture's params() hands a ChatSettingsState
 * the port, the stores and a callback that logs each change told to the host. A setter's call is
 * written down by the port, which can then wait or throw, and the tests compare the port's log,
 * the host's log, the stored values and the toasts. The page and sheet tests work on real widgets,
 * found by type or object name.
 */
#include "ui/kit/dsk_switch.h"
#include "ui/theme/ovix_theme.h"
#include "ui/kit/twin_shower.h"
#include "chat/chat_alert_store.h"
#include "chat/chat_clear_history.h"
#include "chat/chat_clear_store.h"
#include "chat/settings/chat_settings_page.h"
#include "core/transport/errors.h"
#include "im/read/nim_read_port.h"
#include "im/stores/stick_top_store.h"
#include "platform/memory_secure_storage.h"
#include "core/async/sleep.h"
#include "manual_time.h"
#include "run_task.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Records what the settings ask of the IM service; each call fails while its switch is set.
class SettingsPort final : public NimReadPort
{
public:
    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { co_return {}; }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant>, ConversationSummary, int, bool, ChatHistory) override
    {
        co_return MessagesPage{};
    }
    QCoro::Task<int> unreadTotal(bool) override { co_return 0; }
    QCoro::Task<void> markConversationRead(QString, bool) override { co_return; }
    // The call is logged before the wait and before the failure, so a refused or still waiting
    // call shows in the list as well.
    QCoro::Task<void> setConversationMuted(bool muted, int type, QString peer, bool team) override
    {
        // Flags are written as 1 or 0: muting the person ov2 gives "1 1 ov2 0", that is muted,
        // type 1, the peer, not a team.
        mutes.append(QStringLiteral("%1 %2 %3 %4").arg(muted).arg(type).arg(peer).arg(team));
        // On a ManualTime this second passes only when the test advances the clock, which keeps
        // the call open for as long as the test needs.
        if (held)
            co_await sleepFor(*held, std::chrono::seconds(1));
        // Read after the wait, so the value at the moment of the answer decides. The error reaches
        // whoever awaits the call.
        if (muteFails)
            throw StateError(QStringLiteral("mute"));
        co_return;
    }
    QCoro::Task<void> stickTopConversation(QString id, bool localOnly, bool stickTop) override
    {
        // The id, then localOnly, then stickTop: "ov1|1|ov2 1 1" is a local-only call that turns
        // the stick-top on.
        sticks.append(QStringLiteral("%1 %2 %3").arg(id).arg(localOnly).arg(stickTop));
        if (held)
            co_await sleepFor(*held, std::chrono::seconds(1));
        if (stickFails)
            throw StateError(QStringLiteral("stick"));
        co_return;
    }
    QCoro::Task<void> deleteConversation(QString, bool) override { co_return; }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override
    {
        co_return NimCloudConversationLook{};
    }

    QStringList mutes, sticks;
    bool muteFails = false;
    bool stickFails = false;
    // Set: each IM call answers a second later on these timers.
    TimerSource *held = nullptr;
};

class ChatSettingsTest : public ::testing::Test
{
protected:
    // The port and the stick-top store are shared, but the alert store goes in as a plain pointer
    // and the callback holds the fixture, so the settings built from this must not be used beyond
    // the fixture's life.
    ChatSettingsParams params(ConversationSummary conversation)
    {
        ChatSettingsParams made;
        made.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        made.conversation = std::move(conversation);
        made.readPort = port;
        made.stickTops = stickTops;
        made.alerts = &alerts;
        made.onChanged = [this](std::optional<bool> stickTop, std::optional<bool> muted) {
            // Stick-top first, then mute, with -1 for the one that did not change: muting logs "-1
            // 1" and sticking logs "1 -1".
            changes.append(QStringLiteral("%1 %2").arg(stickTop ? int(*stickTop) : -1).arg(muted ? int(*muted) : -1));
        };
        return made;
    }

    // The row has two identities: the stick-top store knows it by the number 7, the IM service by
    // the text id.
    static ConversationSummary person()
    {
        ConversationSummary row;
        row.id = 7;
        row.peer.accid = QStringLiteral("ov2");
        row.nimConversationId = QStringLiteral("ov1|1|ov2");
        return row;
    }

    std::shared_ptr<SettingsPort> port = std::make_shared<SettingsPort>();
    std::shared_ptr<StickTopStore> stickTops = std::make_shared<MemoryStickTopStore>();
    ChatAlertStore alerts{std::make_shared<MemorySecureStorage>()};
    QStringList changes;
};

TEST_F(ChatSettingsTest, LoadShowsTheStoredStickTopAndAlerts)
{
    // The store keeps a set of row ids for each account; 7 is the id of person(), which is why its
    // switch loads as on.
    runTask(stickTops->save(QStringLiteral("ov1"), {7}));
    // The two values differ, so a load that mixed them up would show. The key must come from the
    // same function the settings use, or the saved values would not be found.
    runTask(alerts.save(QStringLiteral("ov1"), chatClearKeyOf(person()), ChatAlertPrefs{false, true}));
    ChatSettingsState state(params(person()));
    runTask(state.load());
    EXPECT_TRUE(state.loaded());
    EXPECT_TRUE(state.stick());
    EXPECT_EQ(state.alerts(), (ChatAlertPrefs{false, true}));
}

TEST_F(ChatSettingsTest, MuteReachesTheImServiceAndAFailureTurnsTheSwitchBack)
{
    ChatSettingsState state(params(person()));
    QStringList toasts;
    QObject::connect(&state, &ChatSettingsState::toast, [&toasts](const QString &text) { toasts.append(text); });
    runTask(state.setMute(true));
    EXPECT_TRUE(state.muted());
    EXPECT_EQ(port->mutes, QStringList{QStringLiteral("1 1 ov2 0")});
    EXPECT_EQ(changes, QStringList{QStringLiteral("-1 1")});

    port->muteFails = true;
    // The switch is on from the first call, so a refused "off" has to end on again.
    runTask(state.setMute(false));
    EXPECT_TRUE(state.muted()) << "the switch shows what the IM service still holds";
    // The busy mark must clear on failure too, or the switch would stay locked.
    EXPECT_FALSE(state.muteBusy());
    EXPECT_EQ(toasts, QStringList{ChatSettingsState::kMuteFailedText});
    EXPECT_EQ(changes.size(), 1) << "the host hears of no change that failed";
}

// The card goes while its mute and stick-top still wait on the IM service: what the service
// took still reaches the host, and nothing touches the settings that are gone.
TEST_F(ChatSettingsTest, SettingsThatGoWhileTheirChangesRunLeaveThemToFinish)
{
    ManualTime time;
    port->held = &time;
    auto state = std::make_unique<ChatSettingsState>(params(person()));
    // Both tasks are kept so that they can be run to their end after the settings have gone.
    QCoro::Task<void> muting = state->setMute(true);
    QCoro::Task<void> sticking = state->setStick(true);
    // The port logs a call before it waits, so one entry in each list means both calls are now
    // held open.
    ASSERT_TRUE(spinUntil([this] { return port->mutes.size() == 1 && port->sticks.size() == 1; }));
    // From here the two coroutines outlive the object that started them; after their wait they may
    // use only what they hold themselves.
    state.reset();
    // Each call waits one second on the same clock, so this single step ends both.
    time.advance(std::chrono::seconds(1));
    runTask(std::move(muting));
    runTask(std::move(sticking));
    // The order in which the two calls finish is left open, so each entry is looked for by itself.
    EXPECT_TRUE(changes.contains(QStringLiteral("-1 1")));
    EXPECT_TRUE(changes.contains(QStringLiteral("1 -1")));
}

TEST_F(ChatSettingsTest, ATeamWithoutATeamIdCannotBeMuted)
{
    ConversationSummary team;
    team.id = 9;
    // The row says team but has no team id, so there is no peer to name to the IM service.
    team.peer.convType = QStringLiteral("team");
    ChatSettingsState state(params(team));
    QStringList toasts;
    QObject::connect(&state, &ChatSettingsState::toast, [&toasts](const QString &text) { toasts.append(text); });
    runTask(state.setMute(true));
    EXPECT_FALSE(state.muted());
    // The check comes before the port is asked; the toast is the only trace of the attempt.
    EXPECT_TRUE(port->mutes.isEmpty());
    EXPECT_EQ(toasts, QStringList{ChatSettingsState::kNoPeerText});
}

TEST_F(ChatSettingsTest, StickTopIsKeptLocallyWhenTheImServiceRefusesIt)
{
    port->stickFails = true;
    ChatSettingsParams made = params(person());
    // With a local source the port is asked for a local-only change, the first 1 after the id in
    // the log below.
    made.localSource = true;
    ChatSettingsState state(made);
    runTask(state.setStick(true));
    EXPECT_TRUE(state.stick());
    EXPECT_FALSE(state.stickBusy());
    // Read from the store and not from the switch: the refusal did not keep row 7 from being
    // saved.
    EXPECT_EQ(runTask(stickTops->load(QStringLiteral("ov1"))), QSet<qint64>{7});
    EXPECT_EQ(port->sticks, QStringList{QStringLiteral("ov1|1|ov2 1 1")});
    EXPECT_EQ(changes, QStringList{QStringLiteral("1 -1")});

    // The port still refuses, and the local set must lose the row all the same.
    runTask(state.setStick(false));
    EXPECT_TRUE(runTask(stickTops->load(QStringLiteral("ov1"))).isEmpty());
}

TEST_F(ChatSettingsTest, AlertSwitchesKeepTheOtherValueAndAreStored)
{
    ChatSettingsState state(params(person()));
    // An empty optional means "leave this one alone". Each call sets one value, and both must be
    // off at the end, so the second call may not undo the first.
    runTask(state.setAlert(false, std::nullopt));
    runTask(state.setAlert(std::nullopt, false));
    EXPECT_EQ(state.alerts(), (ChatAlertPrefs{false, false}));
    // Loads from the store again, to show that the values were saved and not just held by the
    // state.
    EXPECT_EQ(runTask(alerts.load(QStringLiteral("ov1"), chatClearKeyOf(person()))), (ChatAlertPrefs{false, false}));
}

TEST_F(ChatSettingsTest, RowsFollowTheLayoutFlag)
{
    // Name and label are joined in the order findChildren meets the switches, so a row that moves
    // fails the test just as a changed label does.
    auto keysOf = [](const QWidget &page) {
        QStringList keys;
        for (const DskSwitch *toggle : page.findChildren<DskSwitch *>())
            keys.append(toggle->objectName() + QLatin1Char('=') + toggle->text());
        return keys;
    };
    ChatSettingsPage chat(params(person()), ovixSnowTheme());
    EXPECT_EQ(keysOf(chat), (QStringList{QStringLiteral("chatSettingsMute=免打扰"), QStringLiteral("chatSettingsStick=置顶"),
                                         QStringLiteral("chatSettingsSound=声音"),
                                         QStringLiteral("chatSettingsBanner=横幅")}));
    ChatSettingsParams profile = params(person());
    // The same four switches in another order and with other labels: the banner comes first and
    // the mute last.
    profile.profileLayout = true;
    ChatSettingsPage card(profile, ovixSnowTheme());
    EXPECT_EQ(keysOf(card), (QStringList{QStringLiteral("chatSettingsBanner=通知栏（横幅）提醒"),
                                         QStringLiteral("chatSettingsStick=置顶"),
                                         QStringLiteral("chatSettingsSound=声音"),
                                         QStringLiteral("chatSettingsMute=消息免打扰")}));

    // Pictures are saved only when this variable names a folder; the checks above do not depend on
    // it.
    const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (!folder.isEmpty()) {
        chat.resize(360, chat.sizeHint().height());
        card.resize(360, card.sizeHint().height());
        chat.grab().save(QDir(folder).filePath(QStringLiteral("chat_settings.png")));
        card.grab().save(QDir(folder).filePath(QStringLiteral("chat_settings_profile.png")));
    }
}

// The confirmation that offers to clear the history too: the box's state is the answer, backing out is none.
TEST(ActionConfirmSheet, AnswersWithTheBoxOrNothing)
{
    QWidget window;
    window.resize(480, 360);
    window.show();
    // Two layers keep three cases apart: outer empty while the sheet is open, outer set with
    // nothing inside after backing out, and both set once the button was pressed.
    std::optional<std::optional<ActionConfirm>> answer;
    // The coroutine reads its capture through this lambda object, so the lambda has to stay alive
    // until the answer is in; a temporary would be gone too early.
    auto asking = [&answer](QWidget *anchor) -> QCoro::Task<void> {
        answer = co_await confirmActionWithOptionalClear(QStringLiteral("teamLeaveConfirm"), QStringLiteral("退出"), anchor,
                                                         QStringLiteral("确定退出该群？"), QStringLiteral("退出群聊"));
    };
    // The task is dropped on purpose: it runs up to its wait at once, which puts the box on the
    // window, and goes on by itself when the sheet closes.
    asking(&window);
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("actionClearChat"));
    ASSERT_NE(box, nullptr);
    // Clearing the history must be chosen; it is not on to begin with.
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (!folder.isEmpty()) {
        QCoreApplication::processEvents();
        window.grab().save(QDir(folder).filePath(QStringLiteral("action_confirm.png")));
    }
    auto *confirm = window.findChild<QAbstractButton *>(QStringLiteral("teamLeaveConfirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->clearHistory);

    // Without this the first answer would still be there and the wait below would end at once.
    answer.reset();
    asking(&window);
    // Closes the sheet from inside, starting at its box and passing an empty result, as when the
    // user backs out.
    ASSERT_TRUE(TwinShower::popNearest(window.findChild<QCheckBox *>(QStringLiteral("actionClearChat")), QVariant()));
    ASSERT_TRUE(spinUntil([&answer] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value()) << "closing without the button gives no answer";
}

} // namespace
} // namespace orvane::test
