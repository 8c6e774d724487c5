/*
 * Tests the page that leads the user to the system's battery and exact alarm settings. The page
 * reads a status through a gateway over a host channel, shows lines and buttons to match, and
 * reads again when the application becomes active. A scripted channel supplies the answers, can
 * hold a read open and lists the calls made, while the tests without it use the desktop's channel,
 * which has no native side. The conversion from a raw reply to a status is tested alone.
 */
#include "settings_fixture.h"

#include "media/host_channel.h"
#include "phone/settings/keepalive_guide_page.h"

#include <QVariantMap>

namespace orvane::test {
namespace {

// A native side that answers "status" with the given reply (a read may be held) and records
// the other calls.
class ScriptedKeepAliveChannel final : public media::HostChannel
{
public:
    QString name() const override { return QStringLiteral("ovix/keepalive"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        Q_UNUSED(arguments);
        // Recorded before any wait, so a held read already counts as a call and a test can tell
        // that it has begun.
        calls.append(method);
        if (method == QLatin1String("status")) {
            // The reply is copied before the wait: a held read answers with what was set when it
            // began, even if the test changes the reply meanwhile.
            const QVariant now = reply;
            if (hold) {
                // The wait is on a local copy, which lives in the coroutine's frame, and not on
                // the member.
                OneShot gate = release;
                co_await gate;
            }
            co_return now;
        }
        // Other calls answer with an invalid value. The page takes that as success, since no toast
        // follows when the battery button is tapped.
        co_return QVariant();
    }

    QVariant reply;
    bool hold = false;
    OneShot release;
    QStringList calls;
};

// The third case matters most: QVariant would convert the text "true" and the number 1 to a true
// bool, so the rule has to look at the type as well. A reply that is no map, or no reply, counts
// as both not allowed.
TEST(KeepAliveStatusRules, OnlyExactlyTrueCounts)
{
    const struct
    {
        const char *what;
        QVariant reply;
        KeepAliveStatus expected;
    } cases[] = {
        {"both true", QVariantMap{{"ignoringBatteryOptimizations", true}, {"canScheduleExactAlarms", true}}, {true, true}},
        {"one true", QVariantMap{{"ignoringBatteryOptimizations", false}, {"canScheduleExactAlarms", true}}, {false, true}},
        {"text true", QVariantMap{{"ignoringBatteryOptimizations", "true"}, {"canScheduleExactAlarms", 1}}, {false, false}},
        {"no map", QVariant(QVariantList{true, true}), {false, false}},
        {"nothing", QVariant(), {false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keepAliveStatusFrom(c.reply), c.expected) << c.what;
}

class KeepAliveGuideTest : public SettingsWindowTest
{
protected:
    KeepAliveGuideArgs args(media::HostChannel *channel)
    {
        KeepAliveGuideArgs made;
        made.theme = theme;
        made.brandName = QStringLiteral("Orvane");
        // With a null channel the gateway is left unset, and the page falls back on its own.
        // Otherwise the factory captures the pointer, so the gateway talks to the very object the
        // test scripts.
        if (channel)
            made.gateway = [channel] { return std::make_unique<MethodKeepAliveGateway>(*channel); };
        return made;
    }

    // Searches the window for hidden labels too, then treats a hidden one like a missing one: both
    // give an empty string.
    QString textOf(const QString &key) const
    {
        auto *label = window.findChild<QLabel *>(key);
        return label && label->isVisible() ? label->text() : QString();
    }
    // The cast gives null for a missing widget and for one that is no button, so either case reads
    // as an empty text.
    QString buttonText(const QString &key) const
    {
        auto *button = dynamic_cast<QAbstractButton *>(shown(key));
        return button ? button->text() : QString();
    }
};

// This desktop has no native side: no status lines (a failed read is no answer), both buttons,
// and each says it could not open the system's settings.
TEST_F(KeepAliveGuideTest, WithoutANativeSideThePageOffersBothButtonsAndEachSaysItCannotOpen)
{
    open(new KeepAliveGuidePage(args(nullptr)));
    // Gives the failing read time to end, so that the missing status lines are its result and not
    // just a page that has not read yet.
    settle(10);
    EXPECT_TRUE(textOf(QStringLiteral("keepAlivePurpose")).startsWith(QStringLiteral("Orvane在后台用云信长连接收新消息。")));
    EXPECT_TRUE(textOf(QStringLiteral("keepAliveSkippable")).startsWith(QStringLiteral("把Orvane设为「不优化」")));
    EXPECT_FALSE(textOf(QStringLiteral("keepAliveExactAlarmNote")).isEmpty());
    EXPECT_EQ(shown(QStringLiteral("keepAliveBatteryStatus")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("keepAliveExactAlarmStatus")), nullptr);
    EXPECT_EQ(buttonText(QStringLiteral("keepAliveBattery")), QStringLiteral("去系统设置，关闭电池优化"));
    EXPECT_EQ(buttonText(QStringLiteral("keepAliveExactAlarm")), QStringLiteral("允许精确闹钟"));
    EXPECT_EQ(buttonText(QStringLiteral("keepAliveSkip")), QStringLiteral("暂不设置"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-keep-alive-page.png")));

    for (const char *key : {"keepAliveBattery", "keepAliveExactAlarm"}) {
        // Both buttons give the same message, so the toast of the first has to go before the
        // second is tapped, or it would satisfy the wait.
        clearToasts();
        tap(QString::fromLatin1(key));
        ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("无法打开系统设置")); })) << key;
    }
    // The app coming back reads again, and still shows no status from a failed read.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    settle(10);
    EXPECT_EQ(shown(QStringLiteral("keepAliveBatteryStatus")), nullptr);

    tap(QStringLiteral("keepAliveSkip"));
    EXPECT_EQ(stack->depth(), 1) << "the skip closes the page";
}

TEST_F(KeepAliveGuideTest, BothAllowedShowsTheirLinesAndNoExactAlarmButton)
{
    ScriptedKeepAliveChannel channel;
    channel.reply = QVariantMap{{"ignoringBatteryOptimizations", true}, {"canScheduleExactAlarms", true}};
    open(new KeepAliveGuidePage(args(&channel)));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("keepAliveBatteryStatus")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("keepAliveBatteryStatus")), QStringLiteral("电池优化：已设为不优化"));
    EXPECT_EQ(textOf(QStringLiteral("keepAliveExactAlarmStatus")), QStringLiteral("精确闹钟：已允许"));
    EXPECT_EQ(buttonText(QStringLiteral("keepAliveBattery")), QStringLiteral("查看电池优化设置"));
    // The two buttons differ once all is allowed: the battery one stays with a new text, the exact
    // alarm one goes away.
    EXPECT_EQ(shown(QStringLiteral("keepAliveExactAlarm")), nullptr);
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-keep-alive-allowed.png")));
    tap(QStringLiteral("keepAliveBattery"));
    EXPECT_TRUE(channel.calls.contains(QStringLiteral("openBatteryExemption")));
    EXPECT_FALSE(toasts().contains(QStringLiteral("无法打开系统设置")));

    // Back from the system's settings with exact alarms taken away.
    channel.reply = QVariantMap{{"ignoringBatteryOptimizations", true}, {"canScheduleExactAlarms", false}};
    // The signal is sent by hand in place of a real return to the application. The new reply is
    // set before it, because the read it starts copies the reply.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("keepAliveExactAlarm")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("keepAliveExactAlarmStatus")), QStringLiteral("精确闹钟：未允许"));
}

TEST_F(KeepAliveGuideTest, ThePageClosedWhileTheReadRunsStaysClean)
{
    ScriptedKeepAliveChannel channel;
    channel.hold = true;
    channel.reply = QVariantMap{{"ignoringBatteryOptimizations", true}};
    open(new KeepAliveGuidePage(args(&channel)));
    // Closing the page before the read has started would test nothing, so the test waits for the
    // call first.
    ASSERT_TRUE(spinUntil([&] { return channel.calls.size() == 1; }));
    stack->pop();
    settle();
    // The read ends when its page is already closed. What follows must not reopen anything or
    // touch the page; the depth of 1 is the screen beneath.
    channel.release.settle();
    settle();
    EXPECT_EQ(stack->depth(), 1);
}

TEST(KeepAliveChannel, TheDesktopChannelAnswersMissing)
{
    EXPECT_EQ(media::desktopKeepAliveChannel().name(), QStringLiteral("ovix/keepalive"));
    // The missing native side is reported as an exception of its own type and not as an empty
    // reply, so a caller can tell the two apart.
    EXPECT_THROW(runTask(media::desktopKeepAliveChannel().invoke(QStringLiteral("status"), {})),
                 media::HostChannelMissing);
}

} // namespace
} // namespace orvane::test
