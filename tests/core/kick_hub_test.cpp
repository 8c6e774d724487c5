/*
 * Checks how a kick's reason and description become a notice, when the hub signals a replaced
 * session, how a notice watch retries its installation, and how the debug log masks and throttles
 * lines. The hub and the log are process-wide singletons, so a test that hooks into them must
 * unhook before its locals go away. Throttling depends on time, so the log tests put in a manual
 * clock and move it themselves.
 */
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/transport/kick_hub.h"
#include "core/base/notice_watch.h"
#include "manual_time.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(KickNotice, ParseTable)
{
    // The description decides the kind: "user_banned" counts as the type of a JSON object or
    // inside text that is not JSON, but not in an array or in another member. The number picks the
    // text of a plain kick: 1 and 3 mean signed in elsewhere, while 2 or none gives the general
    // text. A ban shows its own reason, trimmed, unless that is blank or not a string.
    const struct
    {
        std::optional<int> reason;
        std::optional<QString> description;
        AccessHoldKind kind;
        QString message;
    } cases[] = {
        {2, QStringLiteral(R"({"type":"user_banned","reason":"  违规  "})"), AccessHoldKind::Banned, QStringLiteral("违规")},
        {2, QStringLiteral(R"({"type":"user_banned","reason":"  "})"), AccessHoldKind::Banned, kBannedText},
        {1, QStringLiteral("kick user_banned now"), AccessHoldKind::Banned, kBannedText},
        {1, QString(), AccessHoldKind::Kicked, kKickedElsewhereText},
        {3, std::nullopt, AccessHoldKind::Kicked, kKickedElsewhereText},
        {2, QStringLiteral(R"({"type":"other"})"), AccessHoldKind::Kicked, kKickedText},
        {std::nullopt, std::nullopt, AccessHoldKind::Kicked, kKickedText},
        {1, QStringLiteral(R"(["user_banned"])"), AccessHoldKind::Kicked, kKickedElsewhereText},
        {2, QString(), AccessHoldKind::Kicked, kKickedText},
        {2, QStringLiteral(R"({"type":"user_banned","reason":7})"), AccessHoldKind::Banned, kBannedText},
        {3, QStringLiteral(R"({"type":1,"reason":"user_banned"})"), AccessHoldKind::Kicked, kKickedElsewhereText},
    };
    for (const auto &c : cases) {
        const KickNotice notice = KickNotice::parse(c.reason, c.description);
        EXPECT_EQ(notice.kind, c.kind) << c.description.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(notice.message, c.message);
    }
}

TEST(KickHub, SessionReplacedOnlyForThatExactText)
{
    int kicks = 0;
    // The lambda counts into a local while the hub outlives the test, so the connection has to be
    // cut before the function returns.
    const auto connection = QObject::connect(&KickHub::instance(), &KickHub::noticed, [&kicks] { ++kicks; });
    emitIfSessionReplaced(Json("SESSION_REPLACED"));
    emitIfSessionReplaced(Json("session_replaced"));
    emitIfSessionReplaced(Json(401));
    emitIfSessionReplaced(std::nullopt);
    QObject::disconnect(connection);
    // Of the four calls just the first counts: lower case, a number and a missing code stay
    // silent.
    EXPECT_EQ(kicks, 1);
}

TEST(NoticeWatch, InstallsOnceAndRetriesAfterAFailure)
{
    QStringList lines;
    // Lines that earlier tests had throttled would be counted onto the first line here: a
    // clock of the test's own starts a fresh window, and one line carries the count away.
    test::ManualTime time;
    DebugLog::instance().setClock(&time);
    DebugLog::instance().setSink([&lines](const QString &line) { lines << line; });
    debugLog(QStringLiteral("notice watch test"));
    lines.clear();
    NoticeWatch watch(QStringLiteral("监听未挂上: "));
    watch.install(); // no subscriber yet: nothing to install
    EXPECT_FALSE(watch.installed());

    int subscriptions = 0;
    bool fail = true;
    // Fails on demand through a flag captured by reference, so the same subscriber can fail first
    // and succeed later.
    watch.setSubscriber([&]() -> std::function<void()> {
        ++subscriptions;
        if (fail)
            throw StateError(QStringLiteral("SDK 未初始化"));
        return [] {};
    });
    // The subscriber's exception must not leave install(); it becomes one log line, made of the
    // watch's prefix and the error's message.
    watch.install();
    EXPECT_FALSE(watch.installed());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("监听未挂上: SDK 未初始化"));

    fail = false;
    watch.install();
    // A repeated install after success must not subscribe again. The count of 2 below is one
    // failed attempt plus one successful one.
    watch.install();
    EXPECT_TRUE(watch.installed());
    EXPECT_EQ(subscriptions, 2);
    // The sink and the clock refer to locals of this test, so both are taken out of the singleton
    // before those are destroyed.
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);
}

TEST(DebugLog, RedactsAndThrottles)
{
    test::ManualTime time;
    QStringList lines;
    DebugLog::instance().setClock(&time);
    DebugLog::instance().setSink([&lines](const QString &line) { lines << line; });
    // The value after "token=" must be masked before the line reaches the sink.
    debugLog(QStringLiteral("login token=abc"));
    debugLog(QStringLiteral("login token=abc")); // the same line within a second
    // Passes the one-second window, so the same line may appear again, now with the count of the
    // one held back.
    time.advance(std::chrono::milliseconds(1500));
    debugLog(QStringLiteral("login token=abc"));
    // The clock stands still here, and the repeated login line already used one place in this
    // window. So kLinesPerSecond - 1 of these lines pass and kLinesPerSecond + 1 are held back.
    for (int i = 0; i < 2 * DebugLog::kLinesPerSecond; ++i)
        debugLog(QStringLiteral("line %1").arg(i));
    time.advance(std::chrono::seconds(2));
    debugLog(QStringLiteral("after"));
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);

    // Guards the indexing below; a shorter list would otherwise be read past its end.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("login token=[已遮蔽]"));
    EXPECT_EQ(lines[1], QStringLiteral("login token=[已遮蔽] (1 lines suppressed)"));
    // the first line, then one full second window, then "after"
    EXPECT_EQ(lines.size(), 1 + DebugLog::kLinesPerSecond + 1);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("after (")));
}

// Lines held back before a sink was set are the earlier record's: the new sink's first line
// carries no count of them.
TEST(DebugLog, ANewSinkStartsItsOwnRecord)
{
    test::ManualTime time;
    DebugLog::instance().setClock(&time);
    // A sink that discards its lines is still a sink: the repeated line below counts as held back
    // in its record.
    DebugLog::instance().setSink([](const QString &) {});
    debugLog(QStringLiteral("same"));
    debugLog(QStringLiteral("same")); // held back
    QStringList lines;
    DebugLog::instance().setSink([&lines](const QString &line) { lines << line; });
    debugLog(QStringLiteral("first of the new record"));
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);
    // Compares the whole text, so a suppressed count added to the line would fail the test.
    EXPECT_EQ(lines, QStringList{QStringLiteral("first of the new record")});
}

} // namespace
} // namespace orvane
