/*
 * Tests the social pane from its plain rules up to its place in the shell. The first tests call
 * free functions for labels, badges and the team filter, the next ones build the rail and the body
 * alone, and the fixture at the end puts both into a shell view over a thread board. There a click
 * on the rail or a call on the list state picks the section, and the visible body follows once
 * events have run. Tests look widgets up by object name, so those names are part of what is
 * checked.
 */
#include "ui/theme/app_colors.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/panes/social/dsk_social_body.h"
#include "desktop/panes/social/dsk_social_rail.h"
#include "desktop/panes/social/dsk_social_teams.h"
#include "desktop/shell/dsk_shell_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Needed after changes that reach the widgets through posted events, such as layout. Checks that
// run without it expect the change within the call itself.
void socialPump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Builds a team or a person row. The key prefix follows the kind, so "g1" gives "t:g1" and a
// person "lin" gives "p:lin"; openTeam and the open callback work with these full keys.
DskListEntry socialRow(const QString &id, const QString &title, bool team = true)
{
    DskListEntry row;
    row.key = (team ? QStringLiteral("t:") : QStringLiteral("p:")) + id;
    row.peerId = id;
    row.title = title;
    row.isTeam = team;
    return row;
}

QStringList socialTitles(const QList<DskListEntry> &rows)
{
    QStringList titles;
    for (const DskListEntry &row : rows)
        titles.append(row.title);
    return titles;
}

// Gives a marker text with the object name when the label is not there, so a failed comparison
// names the missing label and no null pointer is read.
QString socialLabelText(QWidget *root, const QString &key)
{
    auto *label = root->findChild<QLabel *>(key);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(key);
}

TEST(SocialRules, EntriesBadgesAndTheNewsLine)
{
    // Id and label are joined into one string per entry, so a single comparison covers the ids,
    // the labels and their order.
    QStringList ids;
    for (const DskSocialEntry &entry : dskSocialEntries())
        ids.append(entry.id + QLatin1Char('=') + entry.label);
    EXPECT_EQ(ids, (QStringList{"teams=群聊", "moments=朋友圈", "news=新动态", "notices=公告", "scan=扫一扫"}));
    // No entry and an unknown id such as "radar" both fall back to the home body.
    EXPECT_EQ(dskSocialBodyKind(std::nullopt), DskSocialBodyKind::home);
    EXPECT_EQ(dskSocialBodyKind(QStringLiteral("radar")), DskSocialBodyKind::home);
    EXPECT_EQ(dskSocialBodyKind(QStringLiteral("notices")), DskSocialBodyKind::notices);
    // Zero and negative counts give an empty text, and 120 is written out in full and not capped.
    const QList<std::pair<int, QString>> badges = {{0, QString()}, {-1, QString()}, {1, "1"}, {120, "120"}};
    for (const auto &[count, text] : badges)
        EXPECT_EQ(dskSocialBadgeText(count), text) << count;
    EXPECT_EQ(dskSocialNewsText(0), QStringLiteral("暂无新动态"));
    EXPECT_EQ(dskSocialNewsText(3), QStringLiteral("3 条待处理"));
}

TEST(SocialRules, TeamFilterOnTitleOrTeamId)
{
    const QList<DskListEntry> rows = {socialRow("ab12", "design crew"), socialRow("x9", "产品组"),
                                      socialRow("QA7", "测试")};
    struct Case
    {
        QString query;
        QStringList titles;
    };
    // The query is trimmed and matched without regard to case, anywhere in the title or the id.
    // "B1" finds the design crew through its id "ab12", and " qa" finds 测试 through "QA7". Blanks
    // alone let every row pass in its given order.
    const QList<Case> cases = {
        {"   ", {"design crew", "产品组", "测试"}},
        {"DESIGN", {"design crew"}},
        {" qa", {"测试"}},
        {"B1", {"design crew"}},
        {"产品", {"产品组"}},
        {"zz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(socialTitles(dskSocialTeamsPassing(rows, c.query)), c.titles) << c.query.toStdString();
    // A search of blanks counts as no search, so the text says that there are no teams yet and not
    // that nothing matched.
    EXPECT_EQ(dskSocialTeamsEmptyText(QStringLiteral("  ")), QStringLiteral("还没有群聊"));
    EXPECT_EQ(dskSocialTeamsEmptyText(QStringLiteral("zz")), QStringLiteral("没有匹配的群聊"));
}

TEST(SocialRail, RowsInOrderSelectAndLiveBadges)
{
    // The counts are declared before the rail, which keeps pointers to them. Locals are destroyed
    // in reverse order, so the rail goes first.
    DskLiveCount moments;
    DskLiveCount notices;
    QStringList selected;
    DskSocialRail rail(SkinPalette::snow(), std::nullopt, [&](const QString &id) { selected.append(id); },
                       {&moments, nullptr, &notices});
    rail.resize(280, 400);
    rail.show();
    socialPump();
    for (const DskSocialEntry &entry : dskSocialEntries()) {
        DskSocialRow *row = rail.row(entry.id);
        ASSERT_TRUE(row) << entry.id.toStdString();
        EXPECT_FALSE(row->chosen());
        EXPECT_EQ(row->height(), 48);
        EXPECT_TRUE(rail.findChild<QWidget *>(QStringLiteral("dsk-social-icon-") + entry.id));
    }
    // The click is expected to report the id through the callback. The highlight is set separately
    // through setChosen, which must leave the teams row alone.
    QTest::mouseClick(rail.row(QStringLiteral("news")), Qt::LeftButton);
    EXPECT_EQ(selected, QStringList{QStringLiteral("news")});
    rail.setChosen(QStringLiteral("news"));
    EXPECT_TRUE(rail.row(QStringLiteral("news"))->chosen());
    EXPECT_FALSE(rail.row(QStringLiteral("teams"))->chosen());

    // isVisible also depends on the parents, so these checks mean something only because the rail
    // was shown above.
    auto *badge = rail.findChild<QLabel *>(QStringLiteral("dsk-social-moments-badge"));
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible());
    // No events run between setValue and the checks, so the badge has to follow within the call.
    for (const auto &[count, text] : QList<std::pair<int, QString>>{{1, "1"}, {120, "120"}}) {
        moments.setValue(count);
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->text(), text);
    }
    moments.setValue(0);
    EXPECT_FALSE(badge->isVisible());
    // Without a source the news row shows nothing; the notices row only ever shows a dot.
    EXPECT_FALSE(rail.findChild<QLabel *>(QStringLiteral("dsk-social-news-badge"))->isVisible());
    QWidget *dot = rail.findChild<QWidget *>(QStringLiteral("dsk-social-notices-dot"));
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isVisible());
    notices.setValue(7);
    EXPECT_TRUE(dot->isVisible());
    EXPECT_FALSE(rail.findChild<QLabel *>(QStringLiteral("dsk-social-notices-badge")));
}

TEST(SocialBody, PlaceholdersByEntry)
{
    // The count is set before any body exists, so the news body must read the current value when
    // it is built and not just wait for the next change.
    DskLiveCount news;
    news.setValue(3);
    // The key is the object name of the label that must carry the text.
    struct Case
    {
        std::optional<QString> entry;
        QString key;
        QString text;
    };
    const QList<Case> cases = {
        {std::nullopt, "dsk-social-home", "社交"},
        {QStringLiteral("other"), "dsk-social-home", "社交"},
        {QStringLiteral("notices"), "dsk-social-notices-empty", "登录后查看公告"},
        {QStringLiteral("scan"), "dsk-social-scan-empty", "桌面暂未开放扫一扫"},
        {QStringLiteral("news"), "dsk-social-news-empty", "3 条待处理"},
    };
    // Each case gets a body of its own, while all of them share the one news count.
    for (const Case &c : cases) {
        DskSocialBodyInputs inputs;
        inputs.entry = c.entry;
        inputs.news = &news;
        DskSocialBody body(SkinPalette::snow(), inputs);
        EXPECT_EQ(body.objectName(), QStringLiteral("dsk-social-body"));
        EXPECT_EQ(socialLabelText(&body, c.key), c.text);
        // An empty optional compares unequal to any string, so the first case is fine here.
        // Setting the count to 0 checks that a body already built follows it; news is the last
        // case, so no other case sees the changed count.
        if (c.entry == QStringLiteral("news")) {
            news.setValue(0);
            EXPECT_EQ(socialLabelText(&body, c.key), QStringLiteral("暂无新动态"));
        }
    }
    DskSocialBodyInputs withPage;
    withPage.entry = QStringLiteral("notices");
    // The page is made without an owner. The body becomes its parent, as checked below, and Qt
    // deletes it together with the body.
    withPage.notices = new QLabel(QStringLiteral("公告列表"));
    DskSocialBody body(SkinPalette::snow(), withPage);
    EXPECT_EQ(body.notices(), withPage.notices);
    EXPECT_EQ(body.notices()->parentWidget(), &body);
    EXPECT_FALSE(body.findChild<QLabel *>(QStringLiteral("dsk-social-notices-empty")));

    // A scan page replaces the scan placeholder.
    DskSocialBodyInputs withScan;
    // Same rule as for the notices page: the given widget is adopted as a child and the
    // placeholder label is not made at all.
    withScan.entry = QStringLiteral("scan");
    withScan.scan = new QLabel(QStringLiteral("扫吖"));
    DskSocialBody scanBody(SkinPalette::snow(), withScan);
    EXPECT_EQ(scanBody.scan(), withScan.scan);
    EXPECT_EQ(scanBody.scan()->parentWidget(), &scanBody);
    EXPECT_FALSE(scanBody.findChild<QLabel *>(QStringLiteral("dsk-social-scan-empty")));
}

TEST(SocialBody, TeamSearchKeepsItsTextAcrossFreshRows)
{
    QStringList opened;
    DskSocialBodyInputs inputs;
    inputs.entry = QStringLiteral("teams");
    // The callback receives the full row key, prefix included, as the last check of this test
    // shows.
    inputs.onOpenTeam = [&](const QString &key) { opened.append(key); };
    DskSocialBody body(SkinPalette::snow(), inputs);
    body.resize(600, 400);
    body.show();
    DskSocialTeams *teams = body.teams();
    ASSERT_TRUE(teams);
    // No rows have been set yet and the search is empty, so this is the text for having no teams.
    EXPECT_EQ(teams->emptyLabel()->text(), QStringLiteral("还没有群聊"));
    EXPECT_TRUE(teams->emptyLabel()->isVisible());

    // "DES" matches only g1 in these rows. The second set adds "design ops", so the count rises to
    // 2 without the search being typed again, which shows that fresh rows go through the kept
    // filter.
    body.setTeamRows({socialRow("g1", "Design"), socialRow("g2", "产品组")});
    teams->search()->setText(QStringLiteral("DES"));
    EXPECT_EQ(teams->shown()->rowCount(), 1);
    body.setTeamRows({socialRow("g1", "Design"), socialRow("g2", "产品组"), socialRow("g3", "design ops")});
    EXPECT_EQ(teams->search()->text(), QStringLiteral("DES"));
    EXPECT_EQ(teams->shown()->rowCount(), 2);
    teams->search()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(teams->emptyLabel()->isVisible());
    EXPECT_EQ(teams->emptyLabel()->text(), QStringLiteral("没有匹配的群聊"));

    teams->search()->clear();
    // Lets the list lay out its rows again after the filter is gone; the rectangle read next
    // depends on that.
    socialPump();
    QListView *list = teams->list();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    EXPECT_EQ(second.height(), 58);
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself. Index 1 is g2 because the rows keep their given order.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("t:g2")});
}

// The social pane inside the shell, over a thread board with teams and people.
class SocialShellTest : public ::testing::Test
{
protected:
    // Takes the rows as a parameter so that a test can build a second set of inputs and hand it to
    // a running shell as a reload.
    static DskDesktopShell inputs(QList<DskListEntry> rows)
    {
        DskThreadBoard threads;
        threads.rows = std::move(rows);
        DskDesktopShell in;
        in.ports = createDskPortsFor();
        in.threads = threads;
        return in;
    }

    // One person stands among two teams, so a team list that forgot to filter by kind would show
    // three rows.
    static QList<DskListEntry> rows()
    {
        return {socialRow("lin", "林晓", false), socialRow("g1", "设计组"), socialRow("g2", "产品组")};
    }

    // Builds the shell, opens the social pane and lets it settle. The reference stays good until
    // the fixture ends or show() is called again, since that replaces the view.
    DskDesktopShellView &show()
    {
        view = std::make_unique<DskDesktopShellView>(inputs(rows()));
        view->resize(1024, 620);
        view->show();
        view->state().list().selectPane(DskPane::favorites);
        socialPump();
        return *view;
    }

    // Gives the body on screen, or null when there is none. It is searched for anew on every call,
    // so tests get the current one after a section change; hidden bodies in the widget tree are
    // passed over.
    DskSocialBody *body() const
    {
        for (DskSocialBody *body : view->findChildren<DskSocialBody *>()) {
            if (body->isVisible())
                return body;
        }
        return nullptr;
    }

    // Empty until show() is called; body() reads it without a check, so show() has to come first.
    std::unique_ptr<DskDesktopShellView> view;
};

TEST_F(SocialShellTest, NoEntryShowsTheHomeLabelAndTheRailSwitchesTheBody)
{
    DskDesktopShellView &shell = show();
    auto *rail = shell.findChild<DskSocialRail *>();
    ASSERT_TRUE(rail);
    // Opening the pane must not pick an entry by itself.
    for (const DskSocialEntry &entry : dskSocialEntries())
        EXPECT_FALSE(rail->row(entry.id)->chosen());
    ASSERT_TRUE(body());
    EXPECT_EQ(body()->kind(), DskSocialBodyKind::home);
    EXPECT_EQ(socialLabelText(body(), QStringLiteral("dsk-social-home")), QStringLiteral("社交"));

    QTest::mouseClick(rail->row(QStringLiteral("notices")), Qt::LeftButton);
    socialPump();
    EXPECT_EQ(shell.state().list().socialSection(), QStringLiteral("notices"));
    // The rail has to be the same object after the switch: only its highlight and the body change,
    // so the pointer taken earlier stays usable.
    EXPECT_EQ(shell.findChild<DskSocialRail *>(), rail);
    EXPECT_TRUE(rail->row(QStringLiteral("notices"))->chosen());
    ASSERT_TRUE(body());
    EXPECT_EQ(socialLabelText(body(), QStringLiteral("dsk-social-notices-empty")), QStringLiteral("登录后查看公告"));
}

TEST_F(SocialShellTest, TeamClickOpensItsCardAndOtherKeysDoNothing)
{
    DskDesktopShellView &shell = show();
    shell.state().list().chooseSocialSection(QStringLiteral("teams"));
    socialPump();
    ASSERT_TRUE(body());
    DskSocialTeams *teams = body()->teams();
    ASSERT_TRUE(teams);
    ASSERT_EQ(teams->shown()->rowCount(), 2); // the person row is no team

    // The first key belongs to no row and the second to a real row that is a person. Neither may
    // open a card.
    body()->openTeam(QStringLiteral("t:none"));
    body()->openTeam(QStringLiteral("p:lin"));
    socialPump();
    EXPECT_FALSE(shell.state().cards().stageCardShown());

    QListView *list = teams->list();
    // Index 1 is g2, since the person row is left out of the team list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    socialPump();
    // Stops the test when no team row is on the stage, because the next line reads through the
    // result.
    ASSERT_TRUE(shell.state().cards().stageTeamRow());
    EXPECT_EQ(shell.state().cards().stageTeamRow()->key, QStringLiteral("t:g2"));
    EXPECT_TRUE(shell.findChild<QWidget *>(QStringLiteral("dsk-team-card")));
}

TEST_F(SocialShellTest, SearchTextSurvivesReloadsButNotAnotherEntry)
{
    DskDesktopShellView &shell = show();
    shell.state().list().chooseSocialSection(QStringLiteral("teams"));
    socialPump();
    // Kept to compare identity later: after a reload the very same body must still be there, as a
    // rebuilt one would have lost the typed text.
    DskSocialBody *first = body();
    ASSERT_TRUE(first && first->teams());
    first->teams()->search()->setText(QStringLiteral("产品"));
    QList<DskListEntry> reloaded = rows();
    // The new title also contains 产品, so the filtered count goes from one to two if the reload
    // reaches the list.
    reloaded.append(socialRow("g3", "产品二组"));
    shell.setInputs(inputs(reloaded));
    socialPump();
    // An assertion and not a mere expectation, because the lines below go on using the old
    // pointer.
    ASSERT_EQ(body(), first);
    EXPECT_EQ(first->teams()->search()->text(), QStringLiteral("产品"));
    EXPECT_EQ(first->teams()->shown()->rowCount(), 2);

    // Goes away and back with no events run in between; even then the typed text has to be gone.
    shell.state().list().chooseSocialSection(QStringLiteral("moments"));
    shell.state().list().chooseSocialSection(QStringLiteral("teams"));
    socialPump();
    ASSERT_TRUE(body() && body()->teams());
    EXPECT_TRUE(body()->teams()->search()->text().isEmpty());
}

} // namespace
} // namespace orvane
