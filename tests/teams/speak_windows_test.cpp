/*
 * Drives the page that edits a team's speaking spans, and checks the body that was sent, the rows
 * then shown and which controls can be used. A span is a start and an end in minutes of the day,
 * so 540 to 1080 is 09:00–18:00. An edit sends the whole new list, not the change alone. Saves end
 * asynchronously, so tests wait until the state is no longer busy and then pump before they read
 * the widgets.
 */
#include "team_admin_fixture.h"

#include "shot.h"
#include "teams/admin/speak/speak_windows_page.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QComboBox>

namespace orvane::test {
namespace {

class SpeakWindowsTest : public TeamAdminFixture
{
protected:
    static inline const QString kSaveRoute = QStringLiteral("PATCH /api/v1/teams/t77/speak-window");

    // Saves succeed unless a test sets another reply for the same route, which it does before it
    // opens the page.
    SpeakWindowsTest() { server.on(kSaveRoute, FakeReply::ok(friendsJson(QJsonObject{{"team_id", "t77"}}))); }

    SpeakWindowsPage *openWindows(QList<SpeakSpan> windows)
    {
        SpeakWindowsInputs inputs;
        inputs.screens = screens();
        inputs.teamId = QStringLiteral("t77");
        inputs.windows = std::move(windows);
        return push(new SpeakWindowsPage(std::move(inputs)));
    }

    QStringList rows() const
    {
        QStringList shown;
        // Rows are numbered from 0 without gaps, so the first name not found ends the list.
        for (int i = 0; auto *row = find(QStringLiteral("teamSpeakWindowSpan-%1").arg(i)); ++i)
            shown.append(row->accessibleName());
        return shown;
    }

    bool switchOn() const { return find<DskSwitch>(QStringLiteral("teamSpeakWindowSwitch"))->value(); }
    // Whether the button can be used is read from its having an action, not from isEnabled().
    bool addEnabled() const { return find<OvixButton>(QStringLiteral("teamSpeakWindowAdd"))->hasAction(); }

    void pick(const QString &key, int value)
    {
        auto *picker = find<QComboBox>(key);
        // A failed ASSERT leaves only this helper, not the test that called it; it also needs the
        // helper to return void.
        ASSERT_TRUE(picker) << key.toStdString();
        // The hour lists begin at 00, so the index is the hour: index 22 is later sent as 1320
        // minutes.
        picker->setCurrentIndex(value);
    }

    // Also true at once when no save has begun. Where that matters, tests first wait for the
    // server to count the request.
    bool saved(SpeakWindowsPage *page) { return spinUntil([page] { return !page->state().busy(); }); }
};

TEST_F(SpeakWindowsTest, SwitchingOnSendsTheNineToSixSpanAndOffSendsNone)
{
    SpeakWindowsPage *page = openWindows({});
    EXPECT_FALSE(switchOn());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(addEnabled()) << "the first span comes from the switch";
    friendsClick(find(QStringLiteral("teamSpeakWindowSwitch")));
    ASSERT_TRUE(saved(page));
    friendsPump();
    // Compared byte for byte, so the order of the keys counts too: end stands before start.
    EXPECT_EQ(lastBody(kSaveRoute), QByteArray(R"({"windows":[{"end":1080,"start":540}]})"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("09:00–18:00")});
    EXPECT_TRUE(switchOn());
    EXPECT_TRUE(addEnabled());
    {
        // The inner block ends the font's life right after the picture, so the rest of the test
        // runs with the usual one.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_speak_windows.png")));
    }
    friendsClick(find(QStringLiteral("teamSpeakWindowSwitch")));
    ASSERT_TRUE(saved(page));
    friendsPump();
    EXPECT_EQ(lastBody(kSaveRoute), QByteArray(R"({"windows":[]})"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(switchOn());
}

TEST_F(SpeakWindowsTest, ASpanOverMidnightIsSentInBeijingMinutesAndAnEmptyOneCannotLeaveTheDialog)
{
    SpeakWindowsPage *page = openWindows({{540, 720}});
    friendsClick(find(QStringLiteral("teamSpeakWindowAdd")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("teamSpeakSpanSave")) != nullptr; }));
    // The dialog proposes 09 to 18 although the page already holds 09:00–12:00.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("teamSpeakSpanStartHour"))->currentText(), QStringLiteral("09"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("teamSpeakSpanEndHour"))->currentText(), QStringLiteral("18"));
    pick(QStringLiteral("teamSpeakSpanStartHour"), 22);
    pick(QStringLiteral("teamSpeakSpanEndHour"), 22);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_speak_span_dialog.png")));
    }
    friendsClick(find(QStringLiteral("teamSpeakSpanSave")));
    EXPECT_TRUE(find(QStringLiteral("teamSpeakSpanSave"))) << "22:00–22:00 stays in the dialog";
    EXPECT_EQ(server.count(kSaveRoute), 0);
    // An end earlier than the start means the next day: 22:00 to 06:00 goes out as one span, 1320
    // to 360, placed after the one already there.
    pick(QStringLiteral("teamSpeakSpanEndHour"), 6);
    friendsClick(find(QStringLiteral("teamSpeakSpanSave")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kSaveRoute) == 1; }));
    ASSERT_TRUE(saved(page));
    friendsPump();
    EXPECT_EQ(lastBody(kSaveRoute), QByteArray(R"({"windows":[{"end":720,"start":540},{"end":360,"start":1320}]})"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("09:00–12:00"), QStringLiteral("22:00–06:00")}));
}

TEST_F(SpeakWindowsTest, ANinthSpanIsRefusedWithoutASave)
{
    QList<SpeakSpan> eight;
    // Half-hour spans on the hour, 0–30, 60–90 and so on up to 420–450, with gaps between them, so
    // that they are eight separate rows.
    for (int i = 0; i < 8; ++i)
        eight.append({i * 60, i * 60 + 30});
    openWindows(eight);
    ASSERT_EQ(rows().size(), 8);
    friendsClick(find(QStringLiteral("teamSpeakWindowAdd")));
    EXPECT_TRUE(toasts().contains(QStringLiteral("最多 8 段")));
    EXPECT_FALSE(find(QStringLiteral("teamSpeakSpanSave"))) << "no dialog";
    EXPECT_EQ(server.count(kSaveRoute), 0);
}

TEST_F(SpeakWindowsTest, AFailedSaveKeepsTheRowsAndFreesTheControls)
{
    server.on(kSaveRoute, FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    SpeakWindowsPage *page = openWindows({{540, 720}, {840, 1080}});
    friendsClick(find(QStringLiteral("teamSpeakWindowRemove-0")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kSaveRoute) == 1; }));
    ASSERT_TRUE(saved(page));
    friendsPump();
    // The body already lacks the removed span, while the rows below still show both: a refused
    // save must not change what the page holds.
    EXPECT_EQ(lastBody(kSaveRoute), QByteArray(R"({"windows":[{"end":1080,"start":840}]})"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("09:00–12:00"), QStringLiteral("14:00–18:00")}));
    EXPECT_TRUE(toasts().contains(QStringLiteral("服务器开小差了")));
    EXPECT_TRUE(addEnabled());
    EXPECT_TRUE(find(QStringLiteral("teamSpeakWindowRemove-0"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("teamSpeakWindowSwitch"))->isEnabled());
}

TEST_F(SpeakWindowsTest, OneSaveAtATimeAndAPageClosedMeanwhileChangesNothing)
{
    // The reply is held back, so the page stays busy until the test answers.
    server.on(kSaveRoute, FakeReply::never());
    SpeakWindowsPage *page = openWindows({{540, 720}, {840, 1080}});
    QPointer<SpeakWindowsPage> alive(page);
    friendsClick(find(QStringLiteral("teamSpeakWindowRemove-0")));
    ASSERT_TRUE(spinUntil([&] { return server.count(kSaveRoute) == 1; }));
    EXPECT_FALSE(addEnabled());
    EXPECT_FALSE(find(QStringLiteral("teamSpeakWindowRemove-1"))->isEnabled());
    // The button is disabled, so the state is called directly. runTask returns only because the
    // ignored call ends at once; one that waited for the held save would run into its bound and
    // throw.
    runTask(page->state().remove(1));
    EXPECT_EQ(server.count(kSaveRoute), 1) << "a second save waits for none: it is ignored";
    stack->pop();
    friendsPump();
    EXPECT_FALSE(alive);
    // The answer arrives after the page was deleted; no toast may come of it.
    server.answerHeld(FakeReply::ok(friendsJson(QJsonObject{{"team_id", "t77"}})));
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
