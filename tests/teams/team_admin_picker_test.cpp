/*
 * Drives the manager picker page with real mouse clicks against a loopback server that holds the
 * team's roles in memory. A load serialises the `roles` list, while the add and remove routes both
 * end in `change`, which edits that list or withholds the edit. The read-back after a save
 * therefore returns whatever the server really kept, and the tests compare the page's toast and
 * ticks with that. Each case must set the roles and the failure switches before the picker opens,
 * because opening already performs the first read.
 */
#include "team_admin_fixture.h"

#include "friends/friend_picker_list.h"
#include "shot.h"
#include "teams/admin/managers/team_admin_picker_page.h"
#include "ui/kit/ovix_button.h"

#include <QListView>

namespace orvane::test {
namespace {

// The owner ov1 with a manager ov100 and members ov101, ov102; the server keeps the roles and
// answers the manager routes as each case says.
class TeamAdminPickerTest : public TeamAdminFixture
{
protected:
    TeamAdminPickerTest()
    {
        // The handler builds its reply when a request arrives, so a case can reassign `roles`
        // after construction and the next load shows it.
        server.on(QStringLiteral("GET ") + kTeamPath, [this](const RecordedRequest &) {
            // The counter moves only while `readBackFails` is set. The first GET then sees 0 and
            // loads the page; the second sees 1 and fails, which is the read-back after the save.
            return readBackFails && reads++ > 0 ? failure() : FakeReply::ok(rolesTeamJson(roles));
        });
        // An add names the account in its JSON body, so one route serves all accounts. A removal
        // names it in the path and needs a route for each account.
        server.on(QStringLiteral("POST ") + kTeamPath + QStringLiteral("/managers"), [this](const RecordedRequest &request) {
            const QString accid = QJsonDocument::fromJson(request.body).object().value("accid").toString();
            return change(accid, QStringLiteral("manager"));
        });
        // `accid` is captured by value because the handlers run long after this loop variable has
        // gone.
        for (const QString accid : {"ov100", "ov101", "ov102"})
            server.on(QStringLiteral("DELETE ") + kTeamPath + QStringLiteral("/managers/") + accid,
                      [this, accid](const RecordedRequest &) { return change(accid, QStringLiteral("member")); });
    }

    // Shared end of the add and remove routes. A refusal is tested first and leaves the role
    // alone, so an account in both lists is answered with 403.
    FakeReply change(const QString &accid, const QString &role)
    {
        if (refused.contains(accid))
            return FakeReply::json(403, R"({"code":403,"msg":"没有权限"})");
        // A server that says yes but keeps the old role.
        if (!ignored.contains(accid))
            for (auto &[id, now] : roles)
                if (id == accid)
                    now = role;
        return FakeReply::ok();
    }

    // Returns once the first load has ended, so callers can use the model's rows straight away.
    // That load is one GET, which tests counting reads must include.
    TeamAdminPickerPage *openPicker()
    {
        TeamAdminPickerInputs inputs;
        inputs.screens = screens();
        inputs.teamId = QStringLiteral("t77");
        auto *picker = push(new TeamAdminPickerPage(std::move(inputs)));
        EXPECT_TRUE(spinUntil([picker] { return !picker->state().loading(); }));
        friendsPump();
        return picker;
    }

    // Clicks the centre of the account's row. The rectangle is in viewport coordinates, so the
    // click goes to the viewport and not to the list itself. A failed assertion here leaves only
    // this helper, and the calling test runs on.
    void tapRow(TeamAdminPickerPage *picker, const QString &accid)
    {
        const int row = picker->model()->rowOf(accid);
        ASSERT_GE(row, 0) << accid.toStdString();
        QListView *list = picker->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(picker->model()->index(row)).center());
        friendsPump();
    }

    // Reads the tick from the model's role, which is what the list shows, and not from the page
    // state's selection.
    bool ticked(TeamAdminPickerPage *picker, const QString &accid) const
    {
        return picker->model()->index(picker->model()->rowOf(accid)).data(FriendPickerModel::CheckedRole).toBool();
    }

    // The server's truth: every successful GET is built from it and `change` writes to it, so
    // edits made by one save last until a test resets it.
    QList<std::pair<QString, QString>> roles{
        {"ov1", "owner"}, {"ov100", "manager"}, {"ov101", "member"}, {"ov102", "member"}};
    QStringList refused;
    QStringList ignored;
    bool readBackFails = false;
    // Counts GETs only while `readBackFails` is on, and has to go back to 0 before each opening.
    int reads = 0;
};

// Every case makes the same three taps: ov102 and ov101 on, ov100 off. Only the server's behaviour
// differs, so the requests sent are the same each time, and a refused change does not stop the
// later ones.
TEST_F(TeamAdminPickerTest, ASaveAddsThenRemovesOneAtATimeAndReportsWhatTheReadBackDisagreesWith)
{
    struct Case
    {
        const char *name;
        QStringList refused;
        QStringList ignored;
        bool readBackFails;
        QString toast;
        QStringList tickedAfter; // empty: the page closed
    };
    // In "refused and disagreeing", ov102 gets 403 and stays a member, ov101 becomes a manager,
    // and the removal of ov100 is acknowledged but not kept. The read-back thus gives ov100 and
    // ov101. When the read-back itself fails there is nothing to compare with, so the user's own
    // choice stays, in tapping order: ov102, ov101.
    const Case cases[] = {
        {"all held", {}, {}, false, QStringLiteral("已更新管理员"), {}},
        {"one add refused", {"ov101"}, {}, false, QStringLiteral("失败：ov101（没有权限）"), {"ov102"}},
        {"an add the server kept quiet about", {}, {"ov101"}, false, QStringLiteral("回读不一致：ov101"), {"ov102"}},
        {"refused and disagreeing", {"ov102"}, {"ov100"}, false,
         QStringLiteral("失败：ov102（没有权限）；回读不一致：ov100"), {"ov100", "ov101"}},
        {"read-back failed", {}, {}, true, QStringLiteral("失败：回读失败（服务器开小差了）"), {"ov102", "ov101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's save has edited the list, so it starts afresh.
        roles = {{"ov1", "owner"}, {"ov100", "manager"}, {"ov101", "member"}, {"ov102", "member"}};
        refused = c.refused;
        ignored = c.ignored;
        readBackFails = c.readBackFails;
        reads = 0;
        // The server's record grows across cases; only requests from this index on belong to this
        // one.
        const int before = int(server.requests().size());
        TeamAdminPickerPage *picker = openPicker();
        // A clean save destroys the page, so the raw pointer may be used only while this one is
        // set.
        QPointer<TeamAdminPickerPage> alive(picker);
        ASSERT_EQ(picker->model()->rowCount(), 3) << "the owner is no candidate";
        EXPECT_TRUE(ticked(picker, "ov100"));
        // Ticked in this order: ov102 before ov101, so they are added in that order.
        tapRow(picker, "ov102");
        tapRow(picker, "ov101");
        tapRow(picker, "ov100");
        friendsClick(find(QStringLiteral("teamAdminSave")));
        ASSERT_TRUE(spinUntil([&] { return !alive || !alive->state().saving(); }));
        friendsPump();
        QStringList sent;
        for (qsizetype i = before; i < server.requests().size(); ++i) {
            const RecordedRequest &request = server.requests().at(i);
            // A removal has no body, so the last path segment stands for it, giving "DELETE
            // ov100".
            if (request.method != "GET")
                sent.append(QString::fromLatin1(request.method) + QLatin1Char(' ') +
                            QString::fromUtf8(request.body.isEmpty() ? request.path.section('/', -1).toUtf8() : request.body));
        }
        EXPECT_EQ(sent, (QStringList{R"(POST {"accid":"ov102"})", R"(POST {"accid":"ov101"})", "DELETE ov100"}));
        EXPECT_EQ(server.requests().last().method, QByteArray("GET")) << "the read-back comes last";
        EXPECT_TRUE(toasts().contains(c.toast)) << toasts().join('|').toStdString();
        if (c.tickedAfter.isEmpty()) {
            EXPECT_TRUE(spinUntil([&] { return !alive; })) << "a clean save closes the page";
            continue;
        }
        ASSERT_TRUE(alive);
        EXPECT_TRUE(isTop(picker)) << "the page stays open";
        EXPECT_EQ(picker->state().selected(), c.tickedAfter);
        for (const QString accid : {"ov100", "ov101", "ov102"})
            EXPECT_EQ(ticked(picker, accid), c.tickedAfter.contains(accid)) << accid.toStdString();
        // `name` is a plain character pointer; wrapping it in a string compares the text and not
        // the addresses.
        if (std::string(c.name) == "one add refused") {
            ShotFont font;
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_admin_picker.png")));
        }
        // Takes the surviving page off the stack so the next case opens from the same base. Cases
        // whose page closed itself have already continued past this.
        stack->pop();
        friendsPump();
    }
}

// Here ov1, the signed-in account, is a manager and ov100 the owner. The page still loads but
// shows a notice, and its save button carries no action.
TEST_F(TeamAdminPickerTest, OnlyTheOwnerMaySave)
{
    roles = {{"ov100", "owner"}, {"ov1", "manager"}, {"ov101", "member"}};
    TeamAdminPickerPage *picker = openPicker();
    EXPECT_TRUE(shows(QStringLiteral("teamAdminNotOwner")));
    auto *save = find<OvixButton>(QStringLiteral("teamAdminSave"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->hasAction());
    // Calls the state directly, since a click on a button without an action would start nothing.
    runTask(picker->state().save());
    EXPECT_EQ(server.count(QStringLiteral("POST ") + kTeamPath + QStringLiteral("/managers")), 0);
}

TEST_F(TeamAdminPickerTest, APageClosedWhileSavingChangesNothingAfterwards)
{
    TeamAdminPickerPage *picker = openPicker();
    // Replaces the constructor's add route, so the POST stays unanswered until `answerHeld`.
    server.on(QStringLiteral("POST ") + kTeamPath + QStringLiteral("/managers"), FakeReply::never());
    tapRow(picker, "ov101");
    friendsClick(find(QStringLiteral("teamAdminSave")));
    // The page must not close until the server has the POST; otherwise the close would not fall in
    // the middle of a save.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST ") + kTeamPath + QStringLiteral("/managers")) == 1; }));
    QPointer<TeamAdminPickerPage> alive(picker);
    stack->pop();
    friendsPump();
    EXPECT_FALSE(alive);
    server.answerHeld(FakeReply::ok());
    // One GET came from opening the page and the second is the read-back, sent after the page was
    // destroyed.
    EXPECT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET ") + kTeamPath) == 2; }))
        << "what the user asked for still goes out";
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
