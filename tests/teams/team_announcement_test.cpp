/*
 * Exercises the announcement's reading page and the editors for the announcement and the
 * introduction. Pages are opened through the same opener that the team profile uses, and the
 * pending answer is kept in `opened`, which becomes true or false when the page closes. The tests
 * check that answer together with the PATCH body the server received, the toasts and the depth of
 * the page stack. An opening has to be finished before the next one starts, since both share
 * `opened`.
 */
#include "team_admin_fixture.h"

#include "shot.h"
#include "teams/admin/notice/team_announcement_detail_page.h"
#include "teams/admin/notice/team_announcement_edit_page.h"
#include "ui/kit/ovix_button.h"

#include <QPlainTextEdit>

namespace orvane::test {
namespace {

class TeamAnnouncementTest : public TeamAdminFixture
{
protected:
    static inline const QString kPatchRoute = QStringLiteral("PATCH /api/v1/teams/t77");

    // Saves succeed by default; a test that needs a refusal or a held reply registers the same
    // route again before it saves.
    TeamAnnouncementTest() { server.on(kPatchRoute, FakeReply::ok()); }

    // Opens the page as the team profile would and keeps what it answers.
    void openText(TeamTextPageKind kind, const QString &text, bool staff)
    {
        // Assigning drops the previous opening, so callers wait for that one to be done first.
        opened = std::make_unique<Started<bool>>(
            teamTextPageOpener(screens())(top(), TeamTextPageOpening{kind, QStringLiteral("t77"), text, staff}));
        friendsPump();
    }

    // Types into the open editor and presses its save button.
    void saveText(const QString &field, const QString &button, const QString &typed)
    {
        auto *input = find<QPlainTextEdit>(field);
        ASSERT_TRUE(input) << field.toStdString();
        // Replaces the whole text and does not append to it, so the typed value is exactly what
        // the save starts from.
        input->setPlainText(typed);
        friendsClick(find(button));
    }

    // Holds the running opening between the helper that starts it and the test that waits for its
    // answer.
    std::unique_ptr<Started<bool>> opened;
};

// Three spaces are trimmed to nothing, and an empty text is sent as a real value that clears the
// field. With no announcement left to read, the detail page closes along with the editor and
// answers true.
TEST_F(TeamAnnouncementTest, SavingSpacesClearsTheAnnouncementAndTheDetailPageClosesWithTrue)
{
    openText(TeamTextPageKind::AnnouncementDetail, QStringLiteral("周六上午九点集合"), true);
    EXPECT_EQ(text(QStringLiteral("teamAnnouncementText")), QStringLiteral("周六上午九点集合"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_announcement_detail.png")));
    }
    friendsClick(find(QStringLiteral("teamAnnouncementEdit")));
    auto *input = find<QPlainTextEdit>(QStringLiteral("teamAnnouncementInput"));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("周六上午九点集合"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_announcement_edit.png")));
    }
    saveText(QStringLiteral("teamAnnouncementInput"), QStringLiteral("teamAnnouncementSave"), QStringLiteral("   "));
    ASSERT_TRUE(opened->waitDone());
    EXPECT_EQ(opened->value(), std::optional(true));
    EXPECT_EQ(lastBody(kPatchRoute), QByteArray(R"({"announcement":""})"));
    // Depth 1 is the base page the fixture starts from.
    EXPECT_EQ(stack->depth(), 1) << "both pages are gone";
}

// A save with text left in it closes only the editor and returns to the detail page, which shows
// the trimmed text: " 改了一次 " becomes "改了一次". The detail page remembers that something was saved
// and gives its answer only when it is left.
TEST_F(TeamAnnouncementTest, TheDetailPageAnswersWhetherItChangedTheAnnouncementWhenLeft)
{
    struct Case
    {
        const char *name;
        QStringList edits;
        bool changed;
    };
    const Case cases[] = {
        {"left at once", {}, false},
        {"edited twice", {QStringLiteral(" 改了一次 "), QStringLiteral("改了两次")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openText(TeamTextPageKind::AnnouncementDetail, QStringLiteral("旧公告"), true);
        for (const QString &edit : c.edits) {
            friendsClick(find(QStringLiteral("teamAnnouncementEdit")));
            saveText(QStringLiteral("teamAnnouncementInput"), QStringLiteral("teamAnnouncementSave"), edit);
            // The editor goes away only after the server has answered, so the text below it is
            // read after this wait.
            ASSERT_TRUE(spinUntil([this] { return !find(QStringLiteral("teamAnnouncementInput")); }));
            EXPECT_EQ(text(QStringLiteral("teamAnnouncementText")), edit.trimmed());
        }
        // Back asks the page to close itself with its answer.
        EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Refused);
        // The refused back step still leads to a close, because the page pops itself with its
        // answer.
        ASSERT_TRUE(opened->waitDone());
        EXPECT_EQ(opened->value(), std::optional(c.changed));
        EXPECT_EQ(stack->depth(), 1);
    }
}

// Opened without staff rights, the detail page offers no edit button. The second half opens each
// editor directly and checks that it patches one field and leaves the other out of the body.
TEST_F(TeamAnnouncementTest, MembersOnlyReadAndTheEditorSavesItsOwnField)
{
    openText(TeamTextPageKind::AnnouncementDetail, QStringLiteral("公告"), false);
    EXPECT_FALSE(find(QStringLiteral("teamAnnouncementEdit")));
    stack->maybePop();
    ASSERT_TRUE(opened->waitDone());

    struct Case
    {
        TeamTextPageKind kind;
        QString field, button, title;
        QByteArray body;
    };
    const Case cases[] = {
        {TeamTextPageKind::AnnouncementEdit, "teamAnnouncementInput", "teamAnnouncementSave", "群公告",
         R"({"announcement":"新的 文字"})"},
        {TeamTextPageKind::IntroEdit, "teamIntroInput", "teamIntroSave", "介绍", R"({"intro":"新的 文字"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        openText(c.kind, QString(), true);
        EXPECT_EQ(text(QStringLiteral("teamTextEdit-title")), c.title);
        // Only the outer whitespace goes: the two leading spaces and the line break are dropped,
        // while the space between the words is kept.
        saveText(c.field, c.button, QStringLiteral("  新的 文字\n"));
        ASSERT_TRUE(opened->waitDone());
        EXPECT_EQ(opened->value(), std::optional(true));
        EXPECT_EQ(lastBody(kPatchRoute), c.body);
    }
}

// After a refusal the editor stays open with the typed text and a working button, so the user can
// try again. Going back then answers false and sends no request.
TEST_F(TeamAnnouncementTest, AFailedSaveKeepsTheEditorAndBackSendsNothing)
{
    server.on(kPatchRoute, FakeReply::json(403, R"({"code":403,"msg":"没有权限"})"));
    openText(TeamTextPageKind::IntroEdit, QStringLiteral("旧介绍"), true);
    saveText(QStringLiteral("teamIntroInput"), QStringLiteral("teamIntroSave"), QStringLiteral("新介绍"));
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty(); }));
    EXPECT_TRUE(toasts().contains(QStringLiteral("没有权限")));
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("teamIntroInput"))->toPlainText(), QStringLiteral("新介绍"));
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("teamIntroSave"))->hasAction());
    // Compared with the count after going back, so the check does not depend on how many saves
    // came before.
    const int sent = server.count(kPatchRoute);
    // The editor lets the stack pop it, unlike the detail page, which refuses and closes itself.
    EXPECT_EQ(stack->maybePop(), PageStack::BackResult::Popped);
    ASSERT_TRUE(opened->waitDone());
    EXPECT_EQ(opened->value(), std::optional(false));
    EXPECT_EQ(server.count(kPatchRoute), sent);
}

TEST_F(TeamAnnouncementTest, APageClosedWhileSavingChangesNothingAfterwards)
{
    // Holds the save open so the pages can be closed while it runs.
    server.on(kPatchRoute, FakeReply::never());
    openText(TeamTextPageKind::AnnouncementDetail, QStringLiteral("旧公告"), true);
    friendsClick(find(QStringLiteral("teamAnnouncementEdit")));
    saveText(QStringLiteral("teamAnnouncementInput"), QStringLiteral("teamAnnouncementSave"), QStringLiteral("新公告"));
    // Once the request is at the server, the save is known to be in flight.
    ASSERT_TRUE(spinUntil([&] { return server.count(kPatchRoute) == 1; }));
    EXPECT_EQ(find<OvixButton>(QStringLiteral("teamAnnouncementSave"))->text(), QStringLiteral("保存中"));
    // A second press during the save must not send another PATCH.
    friendsClick(find(QStringLiteral("teamAnnouncementSave")));
    EXPECT_EQ(server.count(kPatchRoute), 1) << "one save at a time";
    // `pop` removes the page without asking it, where `maybePop` would let it refuse.
    stack->pop(); // the editor
    friendsPump();
    stack->pop(); // the announcement
    friendsPump();
    ASSERT_TRUE(opened->waitDone());
    // The reply arrives when both pages have gone, so it may neither pop another page nor show a
    // toast.
    server.answerHeld(FakeReply::ok());
    friendsPump();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
