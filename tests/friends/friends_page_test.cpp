/*
 * Tests the requests page against a loopback server whose state is the incoming list: what loads
 * and sorts, what is marked read, how accept and reject behave when slow, refused or followed by a
 * failed reload, and where taps lead. A test fills incoming, calls open() to push the page and
 * wait for its load, then clicks and checks labels, toasts and recorded requests. The page and the
 * badge read the same path, and only the badge adds status=pending; the handlers and counters use
 * that to tell them apart. Replies set after open() affect later calls, not the first load.
 */
#include "friends_fixture.h"

#include "contacts/friends_badge.h"
#include "friends/friends_page.h"
#include "manual_time.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

namespace orvane::test {
namespace {

// The bounds are tried from both sides: 64 letters open and 65 do not, two open and one does not.
// Spaces around the name are tolerated, as " ab " shows, while a hyphen, an underscore, Chinese
// characters and an empty name are refused.
TEST(FriendRequestOpening, OnlyAccountsOfTwoTo64LettersAndDigitsOpen)
{
    const QList<std::pair<QString, bool>> cases = {
        {QStringLiteral("ov123"), true},  {QStringLiteral(" ab "), true},   {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false}, {QStringLiteral("a"), false}, {QStringLiteral("a-b"), false},
        {QStringLiteral("a_b"), false},   {QStringLiteral("王五"), false},   {QString(), false},
    };
    for (const auto &[accid, opens] : cases)
        EXPECT_EQ(isOvixPeerAccid(accid), opens) << accid.toStdString();
}

// Instant counts microseconds and Qt takes milliseconds, hence the division. The ISO format then
// drops the fraction: 1'500'000 becomes 1500 ms and prints as second 01, so two instants less than
// a second apart can come out equal.
QString friendsAt(Instant at)
{
    return QDateTime::fromMSecsSinceEpoch(at / 1000, QTimeZone::utc()).toString(Qt::ISODate);
}

// The requests ov1 received, as the loopback server keeps them: accept and reject change
// their status; the page's badge and read marks are the test's own.
class FriendsPageTest : public FriendsFixture
{
protected:
    struct Request
    {
        qint64 id;
        QString from;
        QString status;
        // In microseconds, like the manual clock.
        Instant at;
        // When empty, the field is left out of the JSON altogether, unlike the message, which is
        // sent even when empty.
        QString nickname;
        QString message;
    };

    FriendsPageTest()
    {
        badgeDeps.timers = &time;
        badge = std::make_unique<FriendsBadge>(badgeDeps);
        server.on(QStringLiteral("GET /api/v1/friends/requests"), [this](const RecordedRequest &request) {
            const bool pendingOnly = request.query.queryItemValue(QStringLiteral("status")) == QStringLiteral("pending");
            // Canned list replies are for the page's loads alone. Without the check on the status,
            // a badge refresh could take a reply that a test had queued for the page.
            if (!pendingOnly && !listReplies.isEmpty())
                return listReplies.takeFirst();
            QJsonArray items;
            for (const Request &r : std::as_const(incoming))
                if (!pendingOnly || r.status == QStringLiteral("pending"))
                    items.append(requestJson(r));
            return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("items"), items}}));
        });
        // Accept and reject are registered for ids 1 to 9, so a request a test wants to answer
        // needs an id in that range.
        for (qint64 id = 1; id < 10; ++id) {
            for (const bool accept : {true, false}) {
                const QString route = QStringLiteral("POST /api/v1/friends/requests/%1/%2")
                                          .arg(id)
                                          .arg(accept ? QStringLiteral("accept") : QStringLiteral("reject"));
                server.on(route, [this, id, accept](const RecordedRequest &) {
                    // Comes before the lookup, so a canned answer leaves the stored status alone.
                    // A test that wants the change as well must edit incoming itself.
                    if (answerReply)
                        return *answerReply;
                    for (Request &r : incoming) {
                        if (r.id == id) {
                            // The status is changed in the stored list, so the page's next load
                            // shows the answer too.
                            r.status = accept ? QStringLiteral("accepted") : QStringLiteral("rejected");
                            return FakeReply::ok(friendsJson(requestJson(r)));
                        }
                    }
                    return FakeReply::json(404, R"({"code":404,"msg":"好友申请不存在"})");
                });
            }
        }
    }

    ~FriendsPageTest() override
    {
        // The pages go before the badge and the clock they were given.
        server.answerHeld(FakeReply::json(503, "{}"));
        friendsPump();
        delete stack;
        // The base destructor deletes the stack again, and null turns that into a no-op.
        stack = nullptr;
        friendsPump();
    }

    // Builds links that note each batch of read ids in readMarks before handing it to the real
    // badge, so a test can check both the call and its effect on the count.
    FriendsPageLinks links()
    {
        FriendsPageLinks links;
        // The same token as the session from screens(), so the badge and the page act as one
        // account.
        const FriendRequestsMarkRead onBadge = friendsBadgeMarkRead(*badge, client, QStringLiteral("tok"));
        links.markRead = [this, onBadge](const QList<qint64> &ids) {
            readMarks.append(ids);
            onBadge(ids);
        };
        links.clock = &time;
        return links;
    }

    static QJsonObject requestJson(const Request &r)
    {
        QJsonObject json{{QStringLiteral("id"), r.id},
                         {QStringLiteral("from_accid"), r.from},
                         {QStringLiteral("to_accid"), QStringLiteral("ov1")},
                         {QStringLiteral("status"), r.status},
                         {QStringLiteral("created_at"), friendsAt(r.at)},
                         {QStringLiteral("message"), r.message}};
        if (!r.nickname.isEmpty())
            json.insert(QStringLiteral("nickname"), r.nickname);
        return json;
    }

    // Returns with the first load finished and the rows built. The wait only records a failure
    // when it times out, so the test goes on with whatever the page shows.
    FriendsPage *open(FriendScreens given)
    {
        auto *page = push(new FriendsPage(std::move(given), links()));
        EXPECT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
        // The state stops loading before the widgets have necessarily caught up; the pump lets
        // them do so.
        friendsPump();
        return page;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Counts calls that reached the server, including those whose reply is still held back.
    int answers(qint64 id, const QString &verb) const
    {
        return requests(QStringLiteral("POST /api/v1/friends/requests/%1/%2").arg(id).arg(verb));
    }

    int badgeRefreshes() const
    {
        int count = 0;
        // Goes through the recorded requests because the page loads from the same path, and a
        // count by route would mix the two.
        for (const RecordedRequest &request : server.requests())
            if (request.path == QStringLiteral("/api/v1/friends/requests") &&
                request.query.queryItemValue(QStringLiteral("status")) == QStringLiteral("pending"))
                ++count;
        return count;
    }

    // Declared before the badge, which holds a pointer to it, so that the clock is destroyed after
    // it.
    ManualTime time;
    FriendsBadgeDeps badgeDeps;
    std::unique_ptr<FriendsBadge> badge;
    QList<Request> incoming;
    // Used up from the front, one per page load; once it is empty, loads are answered from
    // incoming again.
    QList<FakeReply> listReplies;
    // Stays in force for every accept and reject until it is reset.
    std::optional<FakeReply> answerReply;
    // One inner list per call, so the outer size tells how often the page reported and an empty
    // inner list is a call without ids.
    QList<QList<qint64>> readMarks;
    // 24 × 60 × 60 seconds in microseconds.
    static constexpr Instant kDay = 86'400'000'000;
};

TEST_F(FriendsPageTest, TodaysRequestsComeFirstUnderTheBannerAndThePendingOnesCountAsSeen)
{
    const Instant now = time.nowMicros();
    // Listed in id order, which is not the order expected on screen. The page has to show 3, 2, 1,
    // 4: today's two with the newer first, then the one 400 days old before the one 500 days old.
    incoming = {
        {1, QStringLiteral("ov7"), QStringLiteral("rejected"), now - 400 * kDay, QStringLiteral("老李"), QString()},
        {2, QStringLiteral("ov8"), QStringLiteral("accepted"), now - 60'000'000, QStringLiteral("阿强"), QStringLiteral("  ")},
        {3, QStringLiteral("ov9"), QStringLiteral("pending"), now, QStringLiteral("小王"), QStringLiteral(" 我是小王 ")},
        {4, QStringLiteral("ov6"), QStringLiteral("pending"), now - 500 * kDay, QStringLiteral("旧友"), QString()},
    };
    {
        ShotFont font;
        open(screens());
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_requests.png")));
    }
    // Two requests are pending, 3 and 4, and the banner names the newer one.
    EXPECT_EQ(labelText(QStringLiteral("friendsRequestBannerText")), QStringLiteral("小王 请求添加你为朋友"));
    // The first recorded request is the page's own load, as the badge asks only after the page has
    // marked ids as read.
    EXPECT_EQ(server.requests().first().query.queryItemValue(QStringLiteral("box")), QStringLiteral("in"));
    EXPECT_EQ(server.requests().first().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));

    QWidget *today = find(QStringLiteral("friendRequestGroup-今天"));
    QWidget *earlier = find(QStringLiteral("friendRequestGroup-更早"));
    ASSERT_TRUE(today && earlier);
    EXPECT_FALSE(find(QStringLiteral("friendRequestGroup-本周"))) << "an empty period has no header";
    EXPECT_LT(today->y(), find(QStringLiteral("friendRequest-3"))->y());
    EXPECT_LT(find(QStringLiteral("friendRequest-3"))->y(), find(QStringLiteral("friendRequest-2"))->y());
    EXPECT_LT(find(QStringLiteral("friendRequest-2"))->y(), earlier->y());
    EXPECT_LT(find(QStringLiteral("friendRequest-1"))->y(), find(QStringLiteral("friendRequest-4"))->y());

    EXPECT_EQ(labelText(QStringLiteral("friendRequest-name-3")), QStringLiteral("小王"));
    // The message is shown without the spaces around it, and one made of spaces alone, as in
    // request 2, gives way to the default text.
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-message-3")), QStringLiteral("我是小王"));
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-message-2")), QStringLiteral("请求添加你为好友"));
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-status-2")), QStringLiteral("已同意"));
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-status-1")), QStringLiteral("已拒绝"));
    EXPECT_TRUE(find(QStringLiteral("friendRequest-accept-3")));
    EXPECT_EQ(find(QStringLiteral("friendRequest-reject-4"))->accessibleName(), QStringLiteral("拒绝"));
    EXPECT_FALSE(find(QStringLiteral("friendRequest-accept-2")));

    // One call with both pending ids. Request 4 counts although it is 500 days old, while the
    // settled 1 and 2 are left out.
    EXPECT_EQ(readMarks, (QList<QList<qint64>>{{3, 4}}));
    EXPECT_EQ(badge->cursor().unreadCount({3, 4}), 0);
    EXPECT_TRUE(spinUntil([this] { return badgeRefreshes() == 1; })) << "the badge reads its count again";
}

TEST_F(FriendsPageTest, SettledRequestsShowNoBannerAndNoneShowTheEmptyBlock)
{
    const Instant now = time.nowMicros();
    incoming = {{5, QStringLiteral("ov5"), QStringLiteral("accepted"), now, QStringLiteral("甲"), QString()},
                {6, QStringLiteral("ov6"), QStringLiteral("withdrawn"), now, QStringLiteral("乙"), QString()}};
    FriendsPage *page = open(screens());
    EXPECT_FALSE(find(QStringLiteral("friendsRequestBanner")));
    // A status the page has no wording for is shown as the server sent it.
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-status-6")), QStringLiteral("withdrawn"));
    // One call with an empty list, which is not the same as no call: the page reports even when
    // nothing is pending.
    EXPECT_EQ(readMarks, (QList<QList<qint64>>{{}}));

    incoming.clear();
    // Loads through the state directly, so the filled page has to turn into the empty one in
    // place.
    runTask(page->state()->load());
    friendsPump();
    EXPECT_EQ(labelText(QStringLiteral("friends-empty")), QStringLiteral("暂无新的朋友"));
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_requests_empty.png")));
}

// The list, filled or empty, is a pull-to-refresh list: a pull let go past its arm distance
// loads the requests again, with the spinner until they are there; F5 does the same.
TEST_F(FriendsPageTest, APullOrF5LoadsTheRequestsAgain)
{
    const auto loads = [this] {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            if (request.path == QStringLiteral("/api/v1/friends/requests") &&
                !request.query.hasQueryItem(QStringLiteral("status")))
                ++count; // the page's loads; the badge asks for the pending ones only
        return count;
    };
    FriendsPage *page = open(screens());
    EXPECT_EQ(labelText(QStringLiteral("friends-empty")), QStringLiteral("暂无新的朋友"));
    auto *pull = page->findChild<OvixPullRefresh *>(QStringLiteral("friendsPullRefresh"));
    ASSERT_NE(pull, nullptr);
    EXPECT_TRUE(pull->isAncestorOf(find(QStringLiteral("friends-empty")))) << "the empty block is pulled too";

    incoming = {{3, QStringLiteral("ov9"), QStringLiteral("pending"), time.nowMicros(), QStringLiteral("小王"), QString()}};
    // The pull is played by emitting the physics' signals, without a mouse drag. Ten past the arm
    // distance is enough for the release to start a refresh.
    Q_EMIT pull->physics()->pulled(PullRefreshState::kArmDistance + 10);
    Q_EMIT pull->physics()->released();
    // Checked before the event loop runs again, so the spinner must start with the release and not
    // with the reply.
    EXPECT_TRUE(pull->state().refreshing());
    ASSERT_TRUE(spinUntil([&] { return !pull->state().refreshing(); }));
    friendsPump();
    // One load from opening the page and one from the pull.
    EXPECT_EQ(loads(), 2);
    EXPECT_TRUE(find(QStringLiteral("friendRequest-3")));

    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(spinUntil([&] { return loads() == 3 && !pull->state().refreshing(); }));
}

TEST_F(FriendsPageTest, ADoubleClickOnAcceptSendsOneAcceptAndTheRowThenSaysAccepted)
{
    incoming = {{3, QStringLiteral("ov9"), QStringLiteral("pending"), time.nowMicros(), QStringLiteral("小王"), QString()}};
    open(screens());
    // Set after the page is open. The held reply keeps the accept in flight, so the waiting state
    // can be examined at leisure.
    answerReply = FakeReply::never();
    auto *accept = find<OvixButton>(QStringLiteral("friendRequest-accept-3"));
    ASSERT_TRUE(accept);
    friendsDoubleClick(accept);
    ASSERT_TRUE(spinUntil([this] { return answers(3, QStringLiteral("accept")) > 0; }));
    friendsPump();
    EXPECT_EQ(answers(3, QStringLiteral("accept")), 1);
    // Looked up again, as the row may have been rebuilt since the click and the old pointer may no
    // longer be good.
    accept = find<OvixButton>(QStringLiteral("friendRequest-accept-3"));
    ASSERT_TRUE(accept);
    EXPECT_TRUE(accept->busy()) << "the button waits for its call";
    // While one answer is on its way, the other ways to answer the same request, in the row and in
    // the banner, must be out of action too.
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("friendRequest-reject-3"))->hasAction());
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("friendsRequestBanner-ignore"))->hasAction());
    // Both clicks come during the wait and must send nothing; the counts at the end, one accept
    // and no reject, prove it.
    friendsClick(accept);
    friendsClick(find(QStringLiteral("friendsRequestBanner-ignore")));

    // The held handler returned before touching the stored request, so the status is changed by
    // hand; otherwise the reload after the accept would bring the row back as pending.
    incoming[0].status = QStringLiteral("accepted");
    server.answerHeld(FakeReply::ok(friendsJson(requestJson(incoming[0]))));
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("friendRequest-status-3")) == QStringLiteral("已同意"); }));
    friendsPump();
    EXPECT_EQ(answers(3, QStringLiteral("accept")), 1);
    EXPECT_EQ(answers(3, QStringLiteral("reject")), 0);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已同意")});
    EXPECT_FALSE(find(QStringLiteral("friendsRequestBanner")));
}

TEST_F(FriendsPageTest, AnAcceptWhoseReloadFailsShowsTheLoadErrorAndStillSaysAccepted)
{
    incoming = {{3, QStringLiteral("ov9"), QStringLiteral("pending"), time.nowMicros(), QStringLiteral("小王"), QString()}};
    open(screens());
    // Queued after the first load, so it goes to the reload that follows the accept. The accept
    // itself succeeds and changes the stored status.
    listReplies = {failure()};
    friendsClick(find(QStringLiteral("friendRequest-accept-3")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("friends-error")) && find(QStringLiteral("friends-error"))->isVisible(); }));
    friendsPump();
    // A general sentence followed by the msg that failure() sends.
    EXPECT_EQ(labelText(QStringLiteral("friends-error")), QStringLiteral("请求过于频繁，请稍后再试。服务器开小差了"));
    // The toast speaks for the accept, which went through, and must not be lost because the list
    // could not be read.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已同意")});
    // The failing reply is used up by now, so the retry reads incoming, where the request is
    // already accepted.
    friendsClick(find(QStringLiteral("friends-retry")));
    ASSERT_TRUE(spinUntil([this] { return labelText(QStringLiteral("friendRequest-status-3")) == QStringLiteral("已同意"); }));
}

TEST_F(FriendsPageTest, AFailedAnswerKeepsTheListAndSaysWhy)
{
    incoming = {{3, QStringLiteral("ov9"), QStringLiteral("pending"), time.nowMicros(), QStringLiteral("小王"), QString()}};
    FriendsPage *page = open(screens());
    // The server refuses, and since a canned answer changes nothing, the request stays pending.
    answerReply = FakeReply::json(409, R"({"code":409,"msg":"该申请已处理"})");
    // The banner's ignore button sends the same reject as the one in the row, as the count below
    // confirms.
    friendsClick(find(QStringLiteral("friendsRequestBanner-ignore")));
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("该申请已处理")});
    EXPECT_EQ(answers(3, QStringLiteral("reject")), 1);
    // The mark for an answer in flight must be cleared on failure as well, or the row would stay
    // blocked.
    EXPECT_FALSE(page->state()->answering(3));
    friendsPump();
    auto *reject = find<OvixButton>(QStringLiteral("friendRequest-reject-3"));
    ASSERT_TRUE(reject);
    EXPECT_TRUE(reject->takesInput()) << "the row can be answered again";
    // A third request would mean that the page reloads after a refused answer.
    EXPECT_EQ(requests(QStringLiteral("GET /api/v1/friends/requests")), 2) << "the page's load and the badge's";
}

TEST_F(FriendsPageTest, ATapOpensTheSenderOnlyWhenTheAccountCanBeOne)
{
    const Instant now = time.nowMicros();
    // Requests 2 and 3 have senders whose accounts cannot be opened, one for its hyphen and one
    // for its 65 letters. Requests 1 and 4 can be, one pending and one accepted.
    incoming = {{1, QStringLiteral("ov9"), QStringLiteral("pending"), now, QStringLiteral("小王"), QString()},
                {2, QStringLiteral("we-chat"), QStringLiteral("accepted"), now - 1, QStringLiteral("连字"), QString()},
                {3, QString(65, QLatin1Char('a')), QStringLiteral("accepted"), now - 2, QStringLiteral("长"), QString()},
                {4, QStringLiteral("ov4"), QStringLiteral("accepted"), now - 3, QStringLiteral("老友"), QString()}};
    QList<FriendOpening> opened;
    FriendScreens given = screens();
    given.openPerson = [&opened](const FriendOpening &opening) { opened.append(opening); };
    open(given);
    friendsClick(find(QStringLiteral("friendRequest-2")));
    friendsClick(find(QStringLiteral("friendRequest-3")));
    EXPECT_TRUE(opened.isEmpty());
    friendsClick(find(QStringLiteral("friendRequest-1")));
    friendsClick(find(QStringLiteral("friendsRequestBanner-view")));
    friendsClick(find(QStringLiteral("friendRequest-4")));
    // In order of the clicks: the row of request 1, the banner's view button, the row of request
    // 4.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].person.accid, QStringLiteral("ov9"));
    EXPECT_EQ(opened[0].person.nickname, QStringLiteral("小王"));
    EXPECT_FALSE(opened[0].initiallyFriend);
    EXPECT_TRUE(opened[0].shareCard) << "a pending sender's page offers the card";
    // The banner and the row lead to the same person.
    EXPECT_EQ(opened[1].person, opened[0].person);
    // An accepted request means that the sender is a friend already, so no card is offered.
    EXPECT_TRUE(opened[2].initiallyFriend);
    EXPECT_FALSE(opened[2].shareCard);
}

TEST_F(FriendsPageTest, TheTitlesAddButtonOpensTheAddFriendPage)
{
    open(screens());
    friendsClick(find(QStringLiteral("friendsAdd")));
    ASSERT_TRUE(spinUntil([this] { return top() && top()->objectName() == QStringLiteral("addFriendPage"); }));
    // The root, the requests page and the add-friend page on top of it.
    EXPECT_EQ(stack->depth(), 3);
}

// The page gone while its list, then an answer, is on the way: the late answers touch nothing.
TEST_F(FriendsPageTest, APageGoneWhileItsCallsRunDropsTheAnswers)
{
    incoming = {{3, QStringLiteral("ov9"), QStringLiteral("pending"), time.nowMicros(), QStringLiteral("小王"), QString()}};
    // Holds the first load open. The page is pushed without open(), which would wait for that load
    // to finish.
    listReplies = {FakeReply::never()};
    push(new FriendsPage(screens(), links()));
    // The request must have reached the server before the page is popped; otherwise there would be
    // no late reply to test.
    ASSERT_TRUE(spinUntil([this] { return requests(QStringLiteral("GET /api/v1/friends/requests")) == 1; }));
    stack->pop();
    // Lets the popped page's pending deletion run before the reply is released.
    friendsPump();
    server.answerHeld(FakeReply::ok(R"({"items":[]})"));
    friendsPump();

    // The held reply was taken from the queue, so this second page loads normally and has a button
    // to click.
    open(screens());
    answerReply = FakeReply::never();
    friendsClick(find(QStringLiteral("friendRequest-accept-3")));
    ASSERT_TRUE(spinUntil([this] { return answers(3, QStringLiteral("accept")) == 1; }));
    stack->pop();
    friendsPump();
    // A successful answer, so a page still listening would show the accepted toast.
    server.answerHeld(FakeReply::ok(friendsJson(requestJson(incoming[0]))));
    friendsPump();
    // Just the root is left, and the late success brought up no message.
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
