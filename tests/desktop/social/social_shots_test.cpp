/*
 * Shows the whole desktop shell with fixed contacts and teams and checks four pictures of it
 * through the shot helper. Small builders make the people and the team rows, two boards carry them
 * into the shell's inputs, and one view lives through the whole test. What each picture holds
 * depends on the pane or section selected just before it, so the order of the steps matters.
 */
#include "desktop/shell/dsk_shell_view.h"
#include "shot.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Handling one round of events can post new ones, such as layout and paint requests, so a single
// call may leave the widgets half updated.
void socialShotsPump()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The sort key is the accid and not the name, so the order of people with Chinese names rests on
// plain Latin ids.
DskPerson socialShotsPerson(const QString &accid, const QString &name, const QString &letter, bool starred = false)
{
    DskPerson person;
    person.accid = accid;
    person.name = name;
    person.sectionLetter = letter;
    person.sortKey = accid;
    person.starred = starred;
    return person;
}

// The row key is the id behind a "t:" prefix, so "g1" becomes "t:g1", while peerId keeps the bare
// id.
DskListEntry socialShotsTeam(const QString &id, const QString &title, QList<TeamAvatarFace> faces = {})
{
    DskListEntry row;
    row.key = QStringLiteral("t:") + id;
    row.peerId = id;
    row.title = title;
    row.isTeam = true;
    row.faces = std::move(faces);
    return row;
}

// Set ORVANE_SNAPSHOT_DIR to look at the contacts pane and the social pane in the shell.
TEST(SocialShots, ContactListRailAndBodies)
{
    // Two of the people are edge cases for the layout: one name is far too long for its row, and
    // "x1" has no section letter.
    DskContactBoard contacts;
    contacts.pendingRequests = 3;
    contacts.people = {
        socialShotsPerson("lin", QStringLiteral("林晓"), "L", true),
        socialShotsPerson("anna", QStringLiteral("Anna"), "A"),
        socialShotsPerson("an", QStringLiteral("安然"), "A"),
        socialShotsPerson("bai", QStringLiteral("白露"), "B"),
        socialShotsPerson("chen", QStringLiteral("陈静"), "C"),
        socialShotsPerson("cao", QStringLiteral("曹操 一个很长很长很长很长很长很长的备注名"), "C"),
        socialShotsPerson("wang", QStringLiteral("王芳"), "W"),
        socialShotsPerson("zhou", QStringLiteral("周明"), "Z"),
        socialShotsPerson("x1", QStringLiteral("晓明"), ""),
    };
    DskThreadBoard threads;
    // The teams carry four, two and no faces, so that avatars of different make-up stand side by
    // side, and the last title is overlong.
    threads.rows = {
        socialShotsTeam("g1", QStringLiteral("产品设计组"),
                        {{QStringLiteral("林"), {}}, {QStringLiteral("王"), {}}, {QStringLiteral("周"), {}},
                         {QStringLiteral("陈"), {}}}),
        socialShotsTeam("g2", QStringLiteral("周五评审"), {{QStringLiteral("白"), {}}, {QStringLiteral("安"), {}}}),
        socialShotsTeam("g3", QStringLiteral("客户服务群 · 一个很长很长很长很长很长很长很长很长的群名")),
    };
    DskDesktopShell inputs;
    inputs.ports = createDskPortsFor();
    inputs.contacts = contacts;
    inputs.threads = threads;
    DskDesktopShellView view(inputs);
    view.resize(1024, 620);
    view.show();
    // Pumps first, so that the selection made just before has reached the widgets when the picture
    // is checked.
    const auto shot = [&](const QString &name) {
        socialShotsPump();
        EXPECT_TRUE(test::shotShowsContent(view, name));
    };
    view.state().list().selectPane(DskPane::contacts);
    shot(QStringLiteral("contacts-list.png"));
    // The social pane sits behind the favorites value, and with no section chosen yet it shows its
    // home view.
    view.state().list().selectPane(DskPane::favorites);
    shot(QStringLiteral("social-home.png"));
    view.state().list().chooseSocialSection(QStringLiteral("teams"));
    shot(QStringLiteral("social-teams.png"));
    view.state().list().chooseSocialSection(QStringLiteral("notices"));
    shot(QStringLiteral("social-notices.png"));
}

} // namespace
} // namespace orvane
