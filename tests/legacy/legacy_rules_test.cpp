/*
 * Pins the rules of the legacy desktop shell with made-up data and no server: which shell a start
 * option picks, how friends and conversations merge into one list, how times, unread counts and
 * widths are shown, and when the thread model signals. Most tests hand a plain function a few
 * built rows or numbers and compare what comes back. The shell choice is process-wide state, so
 * the test that changes it also puts it back. The last test drives a whole shell widget through
 * its input field, its sample selection and its search.
 */
#include "desktop/live/dsk_live_activity.h"
#include "desktop/live/dsk_live_rows.h"
#include "im/read/conversation_rows.h"
#include "desktop/controls/dsk_widths.h"
#include "desktop/host/desktop_host.h"
#include "legacy/win_live_rows.h"
#include "legacy/win_thread_model.h"
#include "legacy/windows_desktop_shell.h"

#include <QDateTime>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(LegacyShellGate, StartOptionTable)
{
    // With no kind, refused tells two outcomes apart: false means no shell was asked for, true
    // means one was asked for and turned down.
    struct Case
    {
        QStringList arguments;
        std::optional<QString> environment;
        bool development;
        std::optional<QString> kind;
        bool refused;
    };
    // The rows fix the order of precedence: the argument v2 wins over legacy in the environment.
    // An environment value is trimmed and its case ignored, so " Legacy " gives legacy, while
    // review is accepted when development is true and refused when it is false.
    for (const Case &c : {
             Case{{}, std::nullopt, false, std::nullopt, false},
             Case{{QStringLiteral("--shell=legacy")}, std::nullopt, false, QStringLiteral("legacy"), false},
             Case{{}, QStringLiteral(" Legacy "), false, QStringLiteral("legacy"), false},
             Case{{QStringLiteral("--shell=v2")}, QStringLiteral("legacy"), false, QStringLiteral("v2"), false},
             Case{{QStringLiteral("--shell=v3")}, std::nullopt, false, std::nullopt, true},
             Case{{}, QStringLiteral("v3"), false, std::nullopt, true},
             Case{{QStringLiteral("--shell=review")}, std::nullopt, false, std::nullopt, true},
             Case{{QStringLiteral("--shell=review")}, std::nullopt, true, QStringLiteral("review"), false},
         }) {
        const DskShellChoice choice = chooseDskShell(c.arguments, c.environment, c.development);
        EXPECT_EQ(choice.kind, c.kind) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(choice.refused.has_value(), c.refused) << c.arguments.join(' ').toStdString();
    }
    fixDskShell(QStringLiteral("legacy"));
    EXPECT_EQ(parseDskShell(), DskShellKind::Legacy);
    EXPECT_FALSE(dskUseV2Shell());
    EXPECT_FALSE(dskShellReview());
    // Clears the fixed choice, which parseDskShell reads without arguments, so that later tests in
    // this process start from the V2 default again.
    fixDskShell(std::nullopt);
    EXPECT_EQ(parseDskShell(), DskShellKind::V2);
}

// convType keeps its default, which the merge test below relies on to count as not a team.
ConversationSummary p2p(qint64 id, const QString &accid)
{
    ConversationSummary row;
    row.id = id;
    row.peer.accid = accid;
    return row;
}

FriendInfo person(const QString &accid)
{
    FriendInfo f;
    f.accid = accid;
    f.nickname = QStringLiteral("N") + accid;
    return f;
}

// The legacy list merges as the desktop's does.
TEST(LegacyLiveRows, MergeAddsOneRowPerFriendWithoutConversation)
{
    // The team carries the accid of friend dora on purpose: a team row must not pass for her own
    // conversation, so she still gets a row.
    ConversationSummary team;
    team.id = 9;
    team.peer.convType = QStringLiteral("team");
    team.peer.accid = QStringLiteral("dora");
    team.peer.teamId = QStringLiteral("dora");
    // Five friends add two rows. amy matches " amy " once trimmed, the second bob repeats the
    // first and the blank accid is dropped, which leaves bob and dora; with the two conversations
    // that makes 4.
    const QList<ConversationSummary> merged = conversationValues(dskMergeRows(
        shareConversationRows({p2p(1, QStringLiteral(" amy ")), team}),
        {person(QStringLiteral("amy")), person(QStringLiteral("bob")), person(QStringLiteral(" bob")),
         person(QStringLiteral("  ")), person(QStringLiteral("dora"))}));
    QStringList accids;
    for (const ConversationSummary &row : merged)
        if (!row.peer.isTeam())
            accids.append(row.peer.accid.trimmed());
    // Sorted because the order of merged rows is not what this test fixes.
    accids.sort();
    EXPECT_EQ(accids, (QStringList{QStringLiteral("amy"), QStringLiteral("bob"), QStringLiteral("dora")}));
    EXPECT_EQ(merged.size(), 4);
}

TEST(LegacyLiveRows, WhenShowsTimeTodayAndMonthDayOtherwise)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now(QDate(2026, 5, 20), QTime(18, 0), zone);
    // Instants count microseconds and Qt gives milliseconds, hence the factor 1000. Building and
    // formatting in the same zone keeps the expected texts the same on any machine.
    const auto at = [&](QDate day, QTime time) { return Instant(QDateTime(day, time, zone).toMSecsSinceEpoch()) * 1000; };
    const Instant nowMicros = Instant(now.toMSecsSinceEpoch()) * 1000;
    EXPECT_EQ(winLiveWhen(at(QDate(2026, 5, 20), QTime(9, 5)), nowMicros, zone), QStringLiteral("09:05"));
    EXPECT_EQ(winLiveWhen(at(QDate(2026, 3, 7), QTime(9, 5)), nowMicros, zone), QStringLiteral("3/7"));
    EXPECT_EQ(winLiveWhen(std::nullopt, nowMicros, zone), QString());
}

TEST(LegacyLiveRows, ActivityOnARowWithoutServerIdTouchesThatRowOnly)
{
    ConversationActivity activity;
    // The activity and both rows have id 0, so the id cannot pick the row; peerKey has to.
    activity.conversationId = 0;
    activity.peerKey = QStringLiteral("p2p:bob");
    activity.lastBody = QStringLiteral("hi");
    QList<ConversationSummary> rows{p2p(0, QStringLiteral("amy")), p2p(0, QStringLiteral("bob"))};
    // Gives amy a value that a wrongly applied activity could overwrite, which the whole-row
    // comparison would then catch.
    rows[0].unread = 3;
    const QList<ConversationSummary> updated = conversationValues(dskApplyActivity(shareConversationRows(rows), activity));
    ASSERT_EQ(updated.size(), 2);
    for (const ConversationSummary &row : updated) {
        if (row.peer.accid == QLatin1String("amy"))
            EXPECT_EQ(row, rows[0]);
        else
            EXPECT_EQ(row.lastBody, QStringLiteral("hi"));
    }
}

TEST(LegacyShellRules, BadgesAndWidths)
{
    EXPECT_EQ(winUnreadMark(0, false), WinUnreadMark::none);
    EXPECT_EQ(winUnreadMark(5, true), WinUnreadMark::dot);
    EXPECT_EQ(winUnreadText(99), QStringLiteral("99"));
    EXPECT_EQ(winUnreadText(100), QStringLiteral("99+"));
    EXPECT_EQ(winSessionListWidth(1024), 280);
    EXPECT_EQ(winSessionListWidth(1600), 320);
}

TEST(LegacyShellModel, UnchangedReloadSignalsNothing)
{
    WinThreadModel model;
    QList<WinThreadView> views;
    for (const WinMockThread &thread : winMockThreads())
        views.append(WinThreadView::fromMock(thread));
    model.setViews(views);
    // The spies are made after the first setViews, so the rows it inserts are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.setViews(views);
    EXPECT_EQ(changed.size() + inserted.size() + removed.size() + moved.size(), 0);
    // Needs at least three sample threads. One changed field in one view must come out as a single
    // dataChanged, not as a removal and an insertion.
    views[2].unread = 100;
    model.setViews(views);
    EXPECT_EQ(changed.size(), 1);
}

TEST(LegacyShellReview, BlanksKeepTheComposerAndSentSamplesStay)
{
    WindowsDesktopShell shell(true, std::nullopt, std::nullopt);
    auto *field = shell.findChild<QLineEdit *>(QStringLiteral("win-sample-field"));
    ASSERT_NE(field, nullptr);
    // Three spaces count as blank: nothing is sent and the field keeps them, whereas clearing it
    // would lose what the user typed.
    field->setText(QStringLiteral("   "));
    shell.sendSample();
    EXPECT_EQ(field->text(), QStringLiteral("   "));
    field->setText(QStringLiteral("一"));
    shell.sendSample();
    field->setText(QStringLiteral("二"));
    shell.sendSample();
    // Going to another thread and back shows that sent samples are kept in the shell's state. They
    // went to the thread selected at the start, which the check below takes to be the first
    // sample.
    shell.selectSample(QStringLiteral("product"));
    shell.selectSample(winMockThreads().first().id);
    const QList<WinMockMessage> messages = shell.state().messagesOf(*shell.state().selectedSample());
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.at(messages.size() - 2).text, QStringLiteral("一"));
    EXPECT_EQ(messages.last().text, QStringLiteral("二"));
    shell.setSearch(QStringLiteral("nothing-matches"));
    EXPECT_EQ(shell.listNote(), QStringLiteral("没有匹配的会话"));
}

} // namespace
} // namespace orvane
