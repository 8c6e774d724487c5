/*
 * Drives the team list of the social pane through its search field and buttons and checks which
 * entry it calls. The fixture builds the list with callbacks that only append a word, and the id
 * where there is one, to a shared record. The tests click or type, let events run, and compare the
 * record, which keeps growing until a test clears it.
 */
#include "core/base/ovix_qr.h"
#include "desktop/panes/social/dsk_social_teams.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/theme/app_colors.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

void teamEntriesPump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The team list of the social pane with its entries recorded.
class SocialTeamEntriesTest : public ::testing::Test
{
protected:
    SocialTeamEntriesTest()
    {
        DskTeamEntries entries;
        entries.openCreate = [this](QWidget *) { calls.append(QStringLiteral("create")); };
        entries.openDirectory = [this](QWidget *) { calls.append(QStringLiteral("all")); };
        // The id is recorded behind a prefix, so a lookup of 123 reads "lookup:123" and cannot be
        // mistaken for a join by link.
        entries.openLookup = [this](QWidget *, const QString &id) { calls.append(QStringLiteral("lookup:") + id); };
        entries.joinByLink = [this](QWidget *, const QString &id) { calls.append(QStringLiteral("link:") + id); };
        // No team rows are given, so whatever the search offers here comes from the typed text
        // alone.
        teams = std::make_unique<DskSocialTeams>(SkinPalette::snow(), QList<DskListEntry>{}, nullptr, entries);
        teams->resize(320, 480);
        // Without this every child would report itself as not visible, and click() would refuse
        // it.
        teams->show();
        teamEntriesPump();
    }

    // Finds the widget by its object name and clicks its middle. A failed ASSERT leaves only this
    // helper and not the calling test, so the caller goes on and its comparison of the record
    // fails as well.
    void click(const QString &key)
    {
        QWidget *widget = teams->findChild<QWidget *>(key);
        ASSERT_TRUE(widget && widget->isVisible()) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        teamEntriesPump();
    }

    std::unique_ptr<DskSocialTeams> teams;
    QStringList calls;
};

TEST_F(SocialTeamEntriesTest, TheHeaderCreatesAndListsAllTeams)
{
    click(QStringLiteral("dsk-social-teams-create"));
    click(QStringLiteral("dsk-social-teams-all"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("create"), QStringLiteral("all")}));
}

TEST_F(SocialTeamEntriesTest, ATeamNumberOffersItsLookupAndAJoinLinkOpensOnce)
{
    // The blanks around the number are dropped: " 123 " gives a title and a lookup with plain 123.
    teams->search()->setText(QStringLiteral(" 123 "));
    teamEntriesPump();
    ASSERT_TRUE(teams->lookupLine()->isVisible());
    EXPECT_EQ(teams->findChild<QLabel *>(QStringLiteral("dsk-social-teams-lookup-title"))->text(),
              QStringLiteral("查找群 123"));
    EXPECT_TRUE(test::shotShowsContent(*teams, QStringLiteral("desktop_social_team_lookup.png")));
    click(QStringLiteral("dsk-social-teams-lookup"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("lookup:123")});

    // One letter among the digits is enough to make the text no team number, so the lookup line
    // has to go away again.
    teams->search()->setText(QStringLiteral("12a3"));
    teamEntriesPump();
    EXPECT_FALSE(teams->lookupLine()->isVisible());

    // The record still holds the lookup from above.
    calls.clear();
    const QString link = ovixJoinQrData(QStringLiteral("777"));
    teams->search()->setText(link);
    // QLineEdit reports a change only when the text differs, so the added blank makes the field
    // report the same link a second time. The record must still hold one join.
    teams->search()->setText(link + QStringLiteral(" "));
    teamEntriesPump();
    EXPECT_EQ(calls, QStringList{QStringLiteral("link:777")});
}

} // namespace
} // namespace orvane
