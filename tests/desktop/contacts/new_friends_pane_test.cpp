/*
 * Checks the new-friends pane and its controller: loading the inbox, naming people, opening a
 * request card and accepting or rejecting. Each test registers server replies first, because
 * makePane() starts the first load, and then waits for the list. A successful load calls
 * onPendingIds, and the fixture keeps each report, so the reports serve both as the loaded signal
 * and as a record of what was pending. Tests act through real clicks and keys or straight on the
 * controller, and look widgets up by object name.
 */
#include "contacts/person_name_book.h"
#include "shot_font.h"
#include "core/api/io_core_client.h"
#include "desktop/panes/contacts/dsk_new_friends_pane.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Matches the inbox request whatever its query; the first test checks separately that box is sent
// and status is not.
const QString kInboxRoute = QStringLiteral("GET /api/v1/friends/requests");

// more goes in after created_at and must be empty or start with a comma. inboxItem(7, "pending",
// at) gives a request from u7 with no remark, nickname or email.
QByteArray inboxItem(qint64 id, const QByteArray &status, const QByteArray &at, const QByteArray &more = {})
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"from_accid":"u)" + QByteArray::number(id)
           + R"(","to_accid":"ov1","status":")" + status + R"(","created_at":")" + at + "\"" + more + "}";
}

FakeReply inboxReply(const QList<QByteArray> &items)
{
    return FakeReply::ok(R"({"items":[)" + items.join(',') + "]}");
}

// The new-friends pane over the loopback product server, with an empty name book of its own
// and the pending ids it reports kept.
class NewFriendsPaneTest : public ::testing::Test
{
protected:
    // The pane gets a plain pointer to names, so the book has to outlive it. The members are
    // declared in that order: pane comes last and is destroyed first.
    NewFriendsPaneTest()
    {
        inputs.core = core;
        inputs.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        inputs.onPendingIds = [this](QList<qint64> ids) { reports.append(ids); };
        inputs.names = &names;
    }

    // Register the route before calling this, since the load begins here. The fixed size keeps the
    // layout, and so the click positions, the same from run to run.
    DskNewFriendsPane &makePane()
    {
        pane = std::make_unique<DskNewFriendsPane>(inputs);
        pane->resize(720, 560);
        pane->show();
        return *pane;
    }

    // Waits until at least reportCount loads have reported. A failed load reports nothing, so this
    // would time out there; such a test waits for loading() to end instead.
    bool loaded(int reportCount = 1)
    {
        return spinUntil([&] { return reports.size() >= reportCount; });
    }

    // Returns the first widget with this object name that is not hidden inside the pane, or
    // nullptr. The nullptr checks after closing a card rely on this, because the closed card may
    // not be deleted yet.
    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        // Replaced widgets linger until the event loop deletes them: skip the hidden ones.
        for (T *widget : pane->findChildren<T *>(key)) {
            // isVisibleTo asks whether the widget would show if the pane did, so the answer does
            // not depend on the state of the pane's own window.
            if (widget->isVisibleTo(pane.get()))
                return widget;
        }
        return nullptr;
    }

    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    PersonNameBook names;
    DskNewFriendsInputs inputs;
    QList<QList<qint64>> reports;
    std::unique_ptr<DskNewFriendsPane> pane;
};

TEST_F(NewFriendsPaneTest, ListsNewestFirstAndReportsThePendingIds)
{
    // Requests 2 and 3 share a time to test the tie rule, and the five items mix every source of a
    // name with a row that has none.
    server.on(kInboxRoute, inboxReply({inboxItem(1, "pending", "2026-03-01T10:00:00Z"),
                                       inboxItem(2, "accepted", "2026-03-02T10:00:00Z", R"(,"remark":"老王")"),
                                       inboxItem(3, "pending", "2026-03-02T10:00:00Z", R"(,"nickname":"三")"),
                                       inboxItem(4, "rejected", "2026-02-01T10:00:00Z", R"(,"email":"u4")"),
                                       inboxItem(5, "expired", "2026-01-01T10:00:00Z", R"(,"email":"five@x.test")")}));
    DskNewFriendsPane &view = makePane();
    // No event loop has run since the pane was made, so the reply cannot have been handled and the
    // loading view must still be there.
    EXPECT_NE(find(QStringLiteral("dsk-new-friends-loading")), nullptr);
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(server.last().query.hasQueryItem(QStringLiteral("status"))) << "every state is listed";
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("box")), QStringLiteral("in"));

    QList<qint64> order;
    for (const FriendRequestItem &item : view.controller()->items())
        order.append(item.id);
    // By time, 3 and 2 (2 March) come before 1 (1 March), then 4 (February) and 5 (January); the
    // tie puts 3 ahead of 2.
    EXPECT_EQ(order, (QList<qint64>{3, 2, 1, 4, 5})) << "equal times put the larger id first";
    // The report follows the list order and leaves out the requests already decided or expired.
    EXPECT_EQ(reports, (QList<QList<qint64>>{{3, 1}}));

    // Request 1 has no name at all and falls back to 用户. The email of request 4 is just its accid,
    // u4, and gets the same fallback, while a real address such as that of request 5 is shown.
    const QList<std::pair<qint64, QString>> names = {{3, QStringLiteral("三")},
                                                     {2, QStringLiteral("老王")},
                                                     {1, QStringLiteral("用户")},
                                                     {4, QStringLiteral("用户")},
                                                     {5, QStringLiteral("five@x.test")}};
    for (const auto &[id, name] : names) {
        const FriendRequestItem &item = view.controller()->items().at(int(order.indexOf(id)));
        EXPECT_EQ(view.controller()->nameOf(item), name) << id;
    }
    // A state without a text of its own comes back unchanged, as "expired" does here.
    const QStringList states = {DskNewFriendsController::stateText(QStringLiteral("pending")),
                                DskNewFriendsController::stateText(QStringLiteral("accepted")),
                                DskNewFriendsController::stateText(QStringLiteral("rejected")),
                                DskNewFriendsController::stateText(QStringLiteral("expired"))};
    EXPECT_EQ(states, (QStringList{"请求添加你为好友", "已通过", "已拒绝", "expired"}));
    EXPECT_NE(find(QStringLiteral("dsk-new-friends-list")), nullptr);
    EXPECT_NE(find(QStringLiteral("dsk-friend-request-4")), nullptr);
}

TEST_F(NewFriendsPaneTest, AFailedLoadSaysSoOnlyWhileNothingIsListed)
{
    server.on(kInboxRoute, FakeReply::json(500, "{}"));
    DskNewFriendsPane &view = makePane();
    // The load fails and so never reports; the end of loading is the event to wait for.
    ASSERT_TRUE(spinUntil([&] { return !view.controller()->loading(); }));
    QLabel *error = find<QLabel>(QStringLiteral("dsk-new-friends-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("好友申请暂时打不开"));
    EXPECT_TRUE(reports.isEmpty());

    // Registering the route again replaces the failing reply. The reload must then clear the error
    // and show the empty view, since the list has no items.
    server.on(kInboxRoute, inboxReply({}));
    runTask(view.controller()->load());
    EXPECT_EQ(view.controller()->error(), std::nullopt);
    EXPECT_NE(find(QStringLiteral("dsk-new-friends-empty")), nullptr);
}

TEST_F(NewFriendsPaneTest, TheCardShowsTheRequestAndOnlyAPendingOneHasButtons)
{
    server.on(kInboxRoute,
              inboxReply({inboxItem(7, "pending", "2026-03-05T01:07:00Z", R"(,"nickname":" 小七 ","remark":"七哥")"),
                          inboxItem(8, "accepted", "2026-03-04T01:07:00Z", R"(,"remark":"   ")")}));
    makePane();
    ASSERT_TRUE(loaded());

    // mouseClick without a position hits the middle of the row.
    QTest::mouseClick(find(QStringLiteral("dsk-friend-request-7")), Qt::LeftButton);
    ASSERT_NE(find(QStringLiteral("dsk-friend-card")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-friend-card-name"))->text(), QStringLiteral("小七"))
        << "the card names the nickname where the row shows the remark";
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-friend-card-remark"))->text(), QStringLiteral("七哥"));
    // The item carries no source, and the card says 未记录 instead of leaving the line out, unlike a
    // blank remark.
    EXPECT_EQ(find<QLabel>(QStringLiteral("dsk-friend-card-source"))->text(), QStringLiteral("未记录"));
    EXPECT_NE(find(QStringLiteral("dsk-friend-card-accept")), nullptr);
    EXPECT_NE(find(QStringLiteral("dsk-friend-card-reject")), nullptr);

    // The key goes straight to the scrim, so the test does not depend on which widget has the
    // focus.
    QTest::keyClick(find(QStringLiteral("dsk-friend-card-scrim")), Qt::Key_Escape);
    EXPECT_EQ(find(QStringLiteral("dsk-friend-card")), nullptr);

    QTest::mouseClick(find(QStringLiteral("dsk-friend-request-8")), Qt::LeftButton);
    ASSERT_NE(find(QStringLiteral("dsk-friend-card")), nullptr);
    EXPECT_EQ(find(QStringLiteral("dsk-friend-card-remark")), nullptr) << "a blank remark has no line";
    EXPECT_EQ(find(QStringLiteral("dsk-friend-card-accept")), nullptr);
    // The default position would be the middle of the scrim; (10, 10) is near its corner, away
    // from the card.
    QTest::mouseClick(find(QStringLiteral("dsk-friend-card-scrim")), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(find(QStringLiteral("dsk-friend-card")), nullptr);
}

TEST_F(NewFriendsPaneTest, AcceptingRunsOnceThenClosesTheCardAndLoadsAgain)
{
    const QString accept = QStringLiteral("POST /api/v1/friends/requests/7/accept");
    // The first reply serves the initial load and the second the reload after accepting, where the
    // same request is no longer pending.
    server.on(kInboxRoute, QList<FakeReply>{inboxReply({inboxItem(7, "pending", "2026-03-05T01:07:00Z")}),
                                            inboxReply({inboxItem(7, "accepted", "2026-03-05T01:07:00Z")})});
    server.on(accept, FakeReply::ok(inboxItem(7, "accepted", "2026-03-05T01:07:00Z")));
    DskNewFriendsPane &view = makePane();
    ASSERT_TRUE(loaded());
    view.controller()->select(7);

    // Started begins the task without waiting for it, so the second decision is made while the
    // first is still out on the network.
    Started<void> first(view.controller()->decide(true));
    Started<void> second(view.controller()->decide(true));
    EXPECT_TRUE(second.done()) << "a second decision while busy does nothing";
    // The accept button must be disabled for as long as the decision runs; this has to be checked
    // before waitDone().
    EXPECT_EQ(find<QWidget>(QStringLiteral("dsk-friend-card-accept"))->isEnabled(), false);
    ASSERT_TRUE(first.waitDone());
    EXPECT_EQ(server.count(accept), 1);
    // One request for the first load and one for the reload that follows the decision.
    EXPECT_EQ(server.count(kInboxRoute), 2);
    EXPECT_EQ(view.controller()->drawerItem(), std::nullopt);
    // The reload reports an empty list instead of staying silent, so whoever counts pending
    // requests can drop 7.
    EXPECT_EQ(reports, (QList<QList<qint64>>{{7}, {}}));
}

TEST_F(NewFriendsPaneTest, AFailedDecisionKeepsTheCardOpen)
{
    server.on(kInboxRoute, inboxReply({inboxItem(7, "pending", "2026-03-05T01:07:00Z")}));
    server.on(QStringLiteral("POST /api/v1/friends/requests/7/reject"), FakeReply::json(500, "{}"));
    DskNewFriendsPane &view = makePane();
    ASSERT_TRUE(loaded());
    view.controller()->select(7);
    QStringList snacks;
    // Connected before decide() runs; a message sent earlier than the connection would be lost.
    QObject::connect(view.controller(), &DskNewFriendsController::snack,
                     [&snacks](const QString &text) { snacks.append(text); });
    runTask(view.controller()->decide(false));
    EXPECT_EQ(snacks, (QStringList{"没有处理成功"}));
    // The request stays selected and busy is cleared, so the user can try again from the same
    // card.
    EXPECT_TRUE(view.controller()->drawerItem());
    EXPECT_FALSE(view.controller()->busy());
    // A failed decision does not load the list again: the count stays at the initial load.
    EXPECT_EQ(server.count(kInboxRoute), 1);
}

// The pane's list and an open card as shown (kept under ORVANE_SNAPSHOT_DIR for a look by eye):
// the card names the person in full.
TEST_F(NewFriendsPaneTest, RenderShots)
{
    // Needs a name: an unnamed temporary would be destroyed at the end of this line and not last
    // through both shots.
    const ShotFont shotFont;
    server.on(kInboxRoute,
              inboxReply({inboxItem(7, "pending", "2026-03-05T01:07:00Z", R"(,"nickname":"小七","remark":"七哥")"),
                          inboxItem(6, "accepted", "2026-03-04T01:07:00Z", R"(,"nickname":"Lee")"),
                          inboxItem(5, "rejected", "2026-03-03T01:07:00Z", R"(,"email":"five@x.test")")}));
    DskNewFriendsPane &view = makePane();
    ASSERT_TRUE(loaded());
    // Lets pending layout and paint events run, so the picture shows the settled list.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(view, QStringLiteral("new-friends-list.png")));
    // Searches without the visibility filter of find(): before any selection the card must not
    // exist, not even hidden.
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("dsk-friend-card-name")), nullptr);
    view.controller()->select(7);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shotShowsContent(view, QStringLiteral("new-friends-card.png")));
    const auto *name = view.findChild<QLabel *>(QStringLiteral("dsk-friend-card-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isVisibleTo(&view));
    EXPECT_EQ(name->text(), QStringLiteral("小七"));
    // sizeHint is the width the whole text asks for, so a narrower label would cut the name.
    EXPECT_GE(name->width(), name->sizeHint().width()) << "the name is not clipped";
    const auto *remark = view.findChild<QLabel *>(QStringLiteral("dsk-friend-card-remark"));
    ASSERT_NE(remark, nullptr);
    EXPECT_TRUE(remark->isVisibleTo(&view));
    EXPECT_EQ(remark->text(), QStringLiteral("七哥"));
}

} // namespace
} // namespace orvane::test
