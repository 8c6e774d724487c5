/*
 * Opens a RadarPage over a fake HTTP server and follows it from locating through periodic nearby
 * queries to friend requests and the withdrawal of presence. Polling and the removal of blips run
 * on manual time, so a test changes the prepared reply, advances the clock and then waits until
 * the query is merged. Foreground changes come from the fixture's own AppVisibility, while held
 * replies or a gate keep a query, a request or the locating open as something else happens. The
 * last tests check disc geometry, blip placement, the choice of people and avatar addresses
 * without a page.
 */
#include "../friends/friends_fixture.h"

#include "core/async/one_shot.h"
#include "manual_time.h"
#include "media/location/location_services.h"
#include "radar/radar_blip.h"
#include "radar/radar_card.h"
#include "radar/radar_disc.h"
#include "radar/radar_disc_view.h"
#include "radar/radar_page.h"
#include "radar/radar_state.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"
#include "ui/window/app_visibility.h"

#include <QSignalSpy>
#include <QVariantAnimation>
#include <chrono>
#include <cmath>
#include <numbers>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// Method, one space, then path. The same strings register replies, count requests and are compared
// with recorded requests, so the format must match in all three uses.
const QString kNearby = QStringLiteral("GET /api/v1/radar/nearby");
const QString kWithdraw = QStringLiteral("DELETE /api/v1/radar/presence");
const QString kRequest = QStringLiteral("POST /api/v1/friends/requests");

// Builds a nearby reply from (accid, name, metres) tuples. The names go in untouched, so a test
// can send padded or blank ones.
QByteArray radarPeople(const QList<std::tuple<QString, QString, int>> &people)
{
    QJsonArray items;
    for (const auto &[accid, name, metres] : people)
        items.append(QJsonObject{{QStringLiteral("accid"), accid},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("distance_m"), metres}});
    return friendsJson(QJsonObject{{QStringLiteral("radius"), 100}, {QStringLiteral("ttl"), 30}, {QStringLiteral("items"), items}});
}

// The accuracy is optional, so a fix without one can be made; "precise" is the default because
// "approximate" makes the page show a hint.
ChatLocation radarFix(std::optional<QString> accuracy = QStringLiteral("precise"))
{
    ChatLocation place;
    place.lat = 31.0;
    place.lng = 121.4737;
    place.title = kDefaultLocationTitle;
    place.accuracy = std::move(accuracy);
    return place;
}

// The parameters are taken by value because a coroutine can outlive its caller's variables.
// Holding the gate by shared_ptr lets a test drop or replace locateGate while an earlier call
// still waits on it.
QCoro::Task<ChatLocation> radarLocated(ChatLocation place, std::optional<media::LocateException> failure,
                                       std::shared_ptr<OneShot> gate)
{
    // The gate comes before the failure, so a held call can end either way once it is settled.
    if (gate)
        co_await *gate;
    if (failure)
        throw *failure;
    co_return place;
}

// The radar page over the loopback server, on manual time, with its own foreground switch and
// motion reduced (blips appear and leave at once).
class RadarPageTest : public FriendsFixture
{
protected:
    RadarPageTest()
    {
        visibility.install();
        server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1","nickname":"一号"})"));
        // The lambda reads nearbyReply at each request, so a test can change the answer between
        // two queries without registering the route again. The friend request route below works
        // the same way.
        server.on(kNearby, [this](const RecordedRequest &) { return nearbyReply; });
        server.on(kWithdraw, FakeReply::ok());
        server.on(kRequest, [this](const RecordedRequest &) { return requestReply; });
        // "ovF" is a friend from the start; a nearby person with this accid must be shown as one.
        friends = {{QStringLiteral("ovF"), QStringLiteral("老友")}};
    }

    // Pushes a new page and remembers it in `page`; use that pointer only until the stack pops the
    // page. `snacks` is replaced too, so its texts belong to the latest page.
    RadarPage *open(bool motion = false)
    {
        RadarPageInputs inputs;
        inputs.screens = screens();
        inputs.timers = &time;
        inputs.visibility = &visibility;
        // Captured by value, since the page may call this after open() has returned.
        inputs.motion = [motion] { return motion; };
        inputs.locate = [this] { return radarLocated(fix, locateFailure, locateGate); };
        auto *made = new RadarPage(std::move(inputs));
        // Before the first turn of the loop: what the boot tells comes in it.
        snacks = std::make_unique<QSignalSpy>(made->state(), &RadarState::snack);
        page = push(made);
        return page;
    }

    // Waits until `count` nearby queries were answered and merged.
    void queried(int count)
    {
        // Waits for at least `count` and then checks for exactly `count`, so a surplus query fails
        // the test instead of hiding. The count covers the whole test, not one page: after a
        // second open() it goes on from the earlier total.
        ASSERT_TRUE(spinUntil([&] { return requests(kNearby) >= count && !page->state()->querying(); }));
        EXPECT_EQ(requests(kNearby), count);
        // Lets the widgets catch up with the merged state before a test reads them.
        friendsPump();
    }

    QString label(const QString &key) const
    {
        auto *shown = find<QLabel>(key);
        return shown ? shown->text() : QStringLiteral("<none>");
    }
    bool visible(const QString &key) const
    {
        QWidget *widget = find(key);
        // isVisibleTo asks about visibility relative to the window, so the answer does not depend
        // on the window itself being on screen.
        return widget && widget->isVisibleTo(&window);
    }
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }

    ManualTime time;
    AppVisibility visibility;
    ChatLocation fix = radarFix();
    std::optional<media::LocateException> locateFailure;
    // Null means that locating answers without waiting. A test that sets a gate must do so before
    // open(), because the page starts locating on its own.
    std::shared_ptr<OneShot> locateGate;
    FakeReply nearbyReply = FakeReply::ok(radarPeople({}));
    FakeReply requestReply = FakeReply::ok(R"({"id":5,"status":"pending"})");
    RadarPage *page = nullptr;
    std::unique_ptr<QSignalSpy> snacks;
};

TEST_F(RadarPageTest, PeopleMissingFromAReplyLeaveAfterTwoHundredMillisecondsAndTheEmptyTextShows)
{
    // One name has spaces around it and one is blank: the first must be shown trimmed, the second
    // replaced by "用户".
    nearbyReply = FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral(" 阿明 "), 12},
                                             {QStringLiteral("ovB"), QStringLiteral("  "), 80}}));
    open();
    queried(1);
    EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 2 人"));
    EXPECT_FALSE(visible(QStringLiteral("radar-empty")));
    EXPECT_FALSE(visible(QStringLiteral("radar-locating")));
    RadarBlip *a = page->disc()->blip(QStringLiteral("ovA"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->accessibleName(), QStringLiteral("阿明"));
    ASSERT_TRUE(page->disc()->blip(QStringLiteral("ovB")));
    EXPECT_EQ(page->disc()->blip(QStringLiteral("ovB"))->accessibleName(), QStringLiteral("用户"));
    friendsClick(a);
    ASSERT_TRUE(visible(QStringLiteral("radar-card")));
    EXPECT_EQ(label(QStringLiteral("radar-distance")), QStringLiteral("12 米"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("radar_people_card.png")));
    }

    // The same person again keeps their blip; the one who is gone leaves, and so does the card.
    nearbyReply = FakeReply::ok(radarPeople({{QStringLiteral("ovB"), QStringLiteral("小白"), 70}}));
    // Five seconds is the polling period, so this advance triggers the second query, which gets
    // the reply set just above.
    time.advance(5s);
    queried(2);
    EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 1 人"));
    EXPECT_FALSE(visible(QStringLiteral("radar-card")));
    // The label already counts one person while the state still holds two dots: a missing person
    // leaves the count at once and the list 200 ms later.
    EXPECT_EQ(page->state()->dots().size(), 2) << "the leaving one stays for its animation";
    // 199 ms and then 1 ms pin the removal to exactly 200 ms after the merge.
    time.advance(199ms);
    EXPECT_TRUE(page->disc()->blip(QStringLiteral("ovA")));
    time.advance(1ms);
    friendsPump();
    // Looked up by accid again, as the pointer taken earlier must not be used once the blip may be
    // gone.
    EXPECT_FALSE(page->disc()->blip(QStringLiteral("ovA")));
    EXPECT_EQ(page->disc()->blip(QStringLiteral("ovB"))->accessibleName(), QStringLiteral("小白"));

    // This reply has no radius, yet the label below must still say 100 metres.
    nearbyReply = FakeReply::ok(R"({"items":[]})");
    time.advance(5s);
    queried(3);
    EXPECT_EQ(page->state()->dots().size(), 1);
    time.advance(200ms);
    friendsPump();
    EXPECT_TRUE(page->state()->dots().isEmpty());
    EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 0 人"));
    EXPECT_TRUE(visible(QStringLiteral("radar-empty")));
    EXPECT_EQ(label(QStringLiteral("radar-empty")), QStringLiteral("暂未发现附近的人 · 同时打开雷达的人会出现在这里"));
    EXPECT_FALSE(page->disc()->blip(QStringLiteral("ovB")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("radar_empty.png")));
    }
}

TEST_F(RadarPageTest, LeavingTheForegroundWithdrawsOnceAndStopsComingBackQueriesAtOnceThenEveryFiveSeconds)
{
    open();
    queried(1);
    // Once the query has been merged, the next timer is due after a full period.
    EXPECT_EQ(time.nextDueIn(), std::optional<std::chrono::milliseconds>(5s));

    // Another program in front (the window still shown) changes nothing.
    visibility.didChangeAppLifecycleState(AppLifecycleState::Inactive);
    friendsPump();
    EXPECT_EQ(requests(kWithdraw), 0);

    visibility.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    ASSERT_TRUE(spinUntil([this] { return requests(kWithdraw) == 1; }));
    EXPECT_FALSE(page->state()->active());
    // Thirty seconds would hold six queries in the foreground; in the background there must be
    // none, and no second withdrawal either.
    time.advance(30s);
    friendsPump();
    EXPECT_EQ(requests(kNearby), 1);
    EXPECT_EQ(requests(kWithdraw), 1);

    // No time is advanced before the next check, so the second query can only come from the return
    // itself.
    visibility.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    queried(2);
    // The period starts again at the return: 4999 ms brings nothing, and one more millisecond
    // brings the third query.
    time.advance(4999ms);
    friendsPump();
    EXPECT_EQ(requests(kNearby), 2);
    time.advance(1ms);
    queried(3);
    time.advance(5s);
    queried(4);
    EXPECT_EQ(requests(kWithdraw), 1);
}

// A nearby query that lands after the withdrawal would keep the user visible: going to the
// background while one is in flight withdraws once it was answered, and coming back before
// that withdraws nothing.
TEST_F(RadarPageTest, TheWithdrawalWaitsForTheQueryInFlight)
{
    open();
    queried(1);
    // The server holds this reply until answerHeld, which keeps the second query in flight for as
    // long as the test needs.
    nearbyReply = FakeReply::never();
    time.advance(5s);
    ASSERT_TRUE(spinUntil([this] { return requests(kNearby) == 2 && page->state()->querying(); }));
    visibility.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    // Two turns of the loop give a withdrawal sent too early the chance to show up before the
    // count is checked.
    friendsPump();
    friendsPump();
    EXPECT_EQ(requests(kWithdraw), 0) << "sent while the query was in flight";
    server.answerHeld(FakeReply::ok(radarPeople({})));
    ASSERT_TRUE(spinUntil([this] { return requests(kWithdraw) == 1; }));
    const QList<RecordedRequest> order = server.requests();
    // Searches from the end for the latest request on a route and gives -1 if there was none. The
    // fallback is written as qsizetype because both returns must have the same type for the
    // lambda's result to be deduced.
    const auto last = [&order](const QString &route) {
        for (qsizetype i = order.size() - 1; i >= 0; --i)
            if (QString::fromLatin1(order[i].method) + QLatin1Char(' ') + order[i].path == route)
                return i;
        return qsizetype(-1);
    };
    EXPECT_GT(last(kWithdraw), last(kNearby));

    // Back before the query ends: the page's own queries keep the presence.
    visibility.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    // The prepared reply is still the one that never ends, so the query sent on return is held as
    // well.
    ASSERT_TRUE(spinUntil([this] { return requests(kNearby) == 3 && page->state()->querying(); }));
    visibility.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    friendsPump();
    // Returning while the query is open must cancel the withdrawal that was waiting for it; the
    // final count therefore stays at the one from the first part.
    visibility.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    friendsPump();
    // Set before the held query is answered, so that a later query would get an ordinary reply and
    // not hang.
    nearbyReply = FakeReply::ok(radarPeople({}));
    server.answerHeld(FakeReply::ok(radarPeople({})));
    ASSERT_TRUE(spinUntil([this] { return !page->state()->querying(); }));
    friendsPump();
    friendsPump();
    EXPECT_EQ(requests(kWithdraw), 1);
}

TEST_F(RadarPageTest, APositionTakenInTheBackgroundIsDroppedAndTheRadarBootsAgainOnReturn)
{
    locateGate = std::make_shared<OneShot>();
    open();
    EXPECT_TRUE(visible(QStringLiteral("radar-locating")));
    visibility.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    // Settled after the page went to the background: the position arrives, but it must be neither
    // kept nor used for a query.
    locateGate->settle();
    friendsPump();
    EXPECT_FALSE(page->state()->position());
    EXPECT_EQ(requests(kNearby), 0);

    // Without a gate the locating started on return ends at once. The first call is unaffected, as
    // it holds its own reference.
    locateGate.reset();
    visibility.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    queried(1);
    EXPECT_TRUE(page->state()->position());
    EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 0 人"));
}

TEST_F(RadarPageTest, ARefusedOrFailedQueryChangesNothing)
{
    nearbyReply = FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12}}));
    open();
    queried(1);
    friendsClick(page->disc()->blip(QStringLiteral("ovA")));
    const QList<RadarDot> before = page->state()->dots();
    // A refusal with a message, a server error without one and a closed connection: three ways to
    // fail that must look the same to the user.
    for (const FakeReply &refusal : {FakeReply::json(429, R"({"code":429,"msg":"刷新太频繁，请稍后再试"})"),
                                     FakeReply::json(500, "{}"), FakeReply::close()}) {
        nearbyReply = refusal;
        const int sent = requests(kNearby);
        time.advance(5s);
        queried(sent + 1);
        // Long enough for a blip wrongly marked as leaving to disappear, so a failed reply treated
        // as an empty one would be noticed here.
        time.advance(200ms);
        friendsPump();
        EXPECT_EQ(page->state()->dots(), before) << refusal.status;
        EXPECT_TRUE(visible(QStringLiteral("radar-card"))) << refusal.status;
        EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 1 人"));
    }
    // Failed polls stay silent, even though the 429 reply carries a message that could be shown.
    EXPECT_TRUE(snackTexts().isEmpty()) << snackTexts().join('|').toStdString();
}

TEST_F(RadarPageTest, ASentRequestMarksTheBlipAndAFriendIsNeverOfferedTheForm)
{
    nearbyReply = FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12},
                                             {QStringLiteral("ovF"), QStringLiteral("老友"), 40}}));
    open();
    queried(1);
    EXPECT_EQ(page->disc()->blip(QStringLiteral("ovF"))->markLabel()->text(), QStringLiteral("已是好友"));
    friendsClick(page->disc()->blip(QStringLiteral("ovF")));
    EXPECT_TRUE(visible(QStringLiteral("radar-friend")));
    EXPECT_FALSE(visible(QStringLiteral("radar-apply")));
    EXPECT_FALSE(visible(QStringLiteral("radar-message")));

    friendsClick(page->disc()->blip(QStringLiteral("ovA")));
    ASSERT_TRUE(visible(QStringLiteral("radar-apply")));
    auto *field = find<QLineEdit>(QStringLiteral("radar-message"));
    friendsClick(field);
    // Five characters and then 160 more make 165, which the field cuts to 150: the five plus 145.
    // The two leading spaces count towards that limit.
    friendsType(field, QStringLiteral("  你好 ") + QString(160, u'长'));
    EXPECT_EQ(page->state()->message().size(), 150);

    // A failure is told and the button comes back.
    requestReply = FakeReply::json(400, R"({"code":400,"msg":"对方拒绝陌生人申请"})");
    friendsClick(find(QStringLiteral("radar-apply")));
    ASSERT_TRUE(spinUntil([this] { return !snacks->isEmpty(); }));
    friendsPump();
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("对方拒绝陌生人申请")});
    // After the refusal the button must work again, and "ovA" must not be marked as asked.
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("radar-apply"))->hasAction());
    EXPECT_FALSE(find(QStringLiteral("radar-asked-ovA")));

    // Holding the second request open makes the sending state last long enough to be checked.
    requestReply = FakeReply::never();
    friendsClick(find(QStringLiteral("radar-apply")));
    ASSERT_TRUE(spinUntil([this] { return requests(kRequest) == 2; }));
    friendsPump();
    auto *apply = find<OvixButton>(QStringLiteral("radar-apply"));
    EXPECT_EQ(apply->text(), QStringLiteral("提交中"));
    EXPECT_FALSE(apply->hasAction());
    // The clock has not moved since the request, so no poll can have come in between and the last
    // recorded request is the friend request.
    const QJsonObject body = QJsonDocument::fromJson(server.last().body).object();
    EXPECT_EQ(body.value("to_accid").toString(), QStringLiteral("ovA"));
    // The message is trimmed on sending: of the 150 characters in the field the two leading spaces
    // go, which leaves 148.
    EXPECT_EQ(body.value("message").toString(), QStringLiteral("你好 ") + QString(145, u'长'));
    server.answerHeld(FakeReply::ok(R"({"id":5,"status":"pending"})"));
    // The person counts as asked once the reply has arrived, not when the button is pressed.
    ASSERT_TRUE(spinUntil([this] { return page->state()->isAsked(QStringLiteral("ovA")); }));
    friendsPump();
    EXPECT_EQ(snackTexts().last(), QStringLiteral("申请已发送"));
    EXPECT_TRUE(toasts().contains(QStringLiteral("申请已发送")));
    EXPECT_EQ(label(QStringLiteral("radar-asked-ovA")), QStringLiteral("已申请"));
    EXPECT_TRUE(visible(QStringLiteral("radar-card-asked")));
    EXPECT_FALSE(visible(QStringLiteral("radar-apply")));
    // The note stays for the next person.
    EXPECT_EQ(field->text().size(), 150);
}

TEST_F(RadarPageTest, BlipsFadeInAndFloatUnlessMotionIsReduced)
{
    nearbyReply = FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12}}));
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion);
        open(motion);
        ASSERT_TRUE(spinUntil([this] { return page->disc()->blip(QStringLiteral("ovA")) != nullptr; }));
        RadarBlip *blip = page->disc()->blip(QStringLiteral("ovA"));
        EXPECT_EQ(page->disc()->reducedMotion(), !motion);
        if (motion) {
            // Must be checked right after the blip appears, as its growth runs with the event loop
            // and not on the manual clock.
            EXPECT_LT(blip->value(), 1) << "a new blip grows in";
            EXPECT_TRUE(spinUntil([blip] { return blip->value() == 1; }));
            const QPoint first = blip->pos();
            EXPECT_TRUE(spinUntil([blip, first] { return blip->pos() != first; })) << "it floats";
        } else {
            EXPECT_EQ(blip->value(), 1);
            EXPECT_EQ(page->disc()->floatValue(), 0);
            // With motion reduced the phase is 0, so the position follows from the offset alone.
            // The blip's widget starts kHaloLeft pixels left of its box, hence the subtraction.
            const QPointF box = radarBlipBoxTopLeft(page->disc()->offsets().value(QStringLiteral("ovA")), 0);
            EXPECT_EQ(blip->pos(), QPoint(qRound(box.x()) - RadarBlip::kHaloLeft, qRound(box.y())));
        }
        // The page is removed before the next pass opens one with the other motion setting.
        stack->pop();
        friendsPump();
    }
}

TEST_F(RadarPageTest, AnApproximatePositionRunsTheRadarAndHintsOnce)
{
    fix = radarFix(QStringLiteral("approximate"));
    open();
    queried(1);
    // Two more polls after the first show that the hint belongs to the position and is not
    // repeated with each reply.
    for (int turn = 2; turn <= 3; ++turn) {
        time.advance(5s);
        queried(turn);
    }
    EXPECT_EQ(snackTexts(), QStringList{kRadarApproximateHint});
    EXPECT_EQ(label(QStringLiteral("radar-count")), QStringLiteral("100 米内 · 0 人"));
}

TEST_F(RadarPageTest, ALocatingFailureShowsTheRetryAndADenialExplainsWithoutASettingsButton)
{
    struct Case
    {
        media::LocateErrorKind kind;
        QString message;
        bool prompt;
    };
    // `prompt` selects how the failure is told: a denial opens a sheet, an unavailable service
    // gives a snack. The denial message is padded to show that the sheet trims it.
    const Case cases[] = {
        {media::LocateErrorKind::unavailable, QStringLiteral("定位服务不可用"), false},
        {media::LocateErrorKind::denied, QStringLiteral("  未获得定位权限 "), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        locateFailure = media::LocateException(c.kind, c.message);
        // Counts go on across the cases, so the check that nothing was queried compares with this
        // value and not with zero.
        const int before = requests(kNearby);
        open();
        ASSERT_TRUE(spinUntil([this] { return !page->state()->locating(); }));
        friendsPump();
        EXPECT_TRUE(visible(QStringLiteral("radar-locate-failed")));
        EXPECT_TRUE(visible(QStringLiteral("radar-retry")));
        EXPECT_FALSE(visible(QStringLiteral("radar-count")));
        EXPECT_FALSE(visible(QStringLiteral("radar-locating")));
        if (c.prompt) {
            EXPECT_TRUE(snackTexts().isEmpty());
            auto *sheet = window.findChild<TwinShowerRoute *>(QStringLiteral("radarDenied"));
            ASSERT_TRUE(sheet);
            // Jumps to the end of the opening animation, so that the sheet is in its final place
            // before its button is clicked.
            if (QVariantAnimation *enter = sheet->enterAnimation())
                enter->setCurrentTime(enter->duration());
            QStringList texts;
            for (const QLabel *text : sheet->card()->findChildren<QLabel *>())
                texts.append(text->text());
            EXPECT_EQ(texts, QStringList{c.message.trimmed()});
            // Just the direct children of the bar are taken, so a button nested inside another
            // widget would not distort the count.
            const QList<OvixButton *> actions =
                sheet->card()->actionsBar()->findChildren<OvixButton *>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_EQ(actions.size(), 1) << "no way to the settings on this page";
            EXPECT_EQ(actions[0]->text(), QStringLiteral("取消"));
            friendsClick(actions[0]);
        } else {
            EXPECT_EQ(snackTexts(), QStringList{c.message});
            EXPECT_FALSE(find(QStringLiteral("radarDenied")));
        }
        EXPECT_EQ(requests(kNearby), before);

        // "重试" takes a position again.
        locateFailure.reset();
        const int sent = requests(kNearby);
        // The failure was cleared first, so this retry gets a position and leads straight to a
        // nearby query.
        friendsClick(find(QStringLiteral("radar-retry")));
        queried(sent + 1);
        EXPECT_TRUE(visible(QStringLiteral("radar-disc")));
        EXPECT_FALSE(visible(QStringLiteral("radar-locate-failed")));
        stack->pop();
        friendsPump();
        server.answerHeld(FakeReply::ok());
    }
}

// The page may go at any await: nothing it left running may touch it, and the presence is
// withdrawn once.
TEST_F(RadarPageTest, ThePageGoingMidWayIsSafeAndWithdrawsThePresence)
{
    // The point at which the page is taken away: while locating, during a nearby query or during a
    // friend request.
    enum class Held { locate, query, request };
    for (const Held held : {Held::locate, Held::query, Held::request}) {
        SCOPED_TRACE(int(held));
        // The withdrawals of earlier passes are in the total, so each pass expects exactly one
        // more than this.
        const int withdrawn = requests(kWithdraw);
        locateGate = held == Held::locate ? std::make_shared<OneShot>() : nullptr;
        nearbyReply = held == Held::query ? FakeReply::never()
                                          : FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12}}));
        requestReply = FakeReply::never();
        const int sent = requests(kNearby);
        open();
        if (held == Held::query)
            ASSERT_TRUE(spinUntil([this] { return page->state()->querying(); }));
        if (held == Held::request) {
            queried(sent + 1);
            friendsClick(page->disc()->blip(QStringLiteral("ovA")));
            friendsClick(find(QStringLiteral("radar-apply")));
            ASSERT_TRUE(spinUntil([this] { return page->state()->sending(); }));
        }
        stack->pop();
        friendsPump();
        if (held == Held::query) {
            // A query in flight would put the presence back when it lands: the withdrawal
            // waits for it.
            EXPECT_EQ(requests(kWithdraw), withdrawn);
            server.answerHeld(FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12}})));
        }
        // Holds for the locating case too: the presence is withdrawn even though that page never
        // sent a nearby query.
        ASSERT_TRUE(spinUntil([&] { return requests(kWithdraw) == withdrawn + 1; }));
        // Settled with the page already gone, so the waiting coroutine resumes and must not reach
        // into it.
        if (locateGate)
            locateGate->settle();
        server.answerHeld(FakeReply::ok(radarPeople({{QStringLiteral("ovA"), QStringLiteral("阿明"), 12}})));
        // Ten seconds are two polling periods, enough for a timer left behind by the page to fire.
        // The withdrawal count must not move.
        time.advance(10s);
        friendsPump();
        friendsPump();
        EXPECT_EQ(requests(kWithdraw), withdrawn + 1);
    }
}

TEST(RadarDiscGeometry, TheDiscFillsTheAreaAndTheSweepTrailsItsHand)
{
    // The radius is half the shorter side less 6: 280 / 2 - 6 = 134, and for the 400 by 200 area
    // further down 200 / 2 - 6 = 94.
    const RadarDiscGeometry g = radarDiscGeometry(QSizeF(280, 280), 1.25);
    EXPECT_EQ(g.centre, QPointF(140, 140));
    EXPECT_DOUBLE_EQ(g.radius, 134);
    ASSERT_EQ(g.rings.size(), 3);
    EXPECT_DOUBLE_EQ(g.rings[1], 0.66 * 134);
    EXPECT_DOUBLE_EQ(g.rings[2], 0.33 * 134);
    // Only the fraction of the sweep counts: a quarter turn points down (y grows downwards).
    EXPECT_DOUBLE_EQ(g.sweepEnd, std::numbers::pi / 2);
    // The sweep begins 0.55 radians behind the hand.
    EXPECT_DOUBLE_EQ(g.sweepEnd - g.sweepStart, 0.55);
    EXPECT_NEAR(g.handEnd.x(), 140, 1e-9);
    // With the hand pointing straight down its end is one radius below the centre: 140 + 134 =
    // 274.
    EXPECT_NEAR(g.handEnd.y(), 274, 1e-9);
    EXPECT_DOUBLE_EQ(g.labelTop, 14);
    // A wide area takes its shorter side.
    EXPECT_DOUBLE_EQ(radarDiscGeometry(QSizeF(400, 200), 0).radius, 94);
}

TEST(RadarDiscGeometry, BlipsFloatByTheirSeedUnlessMotionIsReduced)
{
    const std::uint32_t seed = radarSeed(QStringLiteral("abc")); // 440920331: 331 of a thousand
    EXPECT_NEAR(radarBlipPhase(0.0, seed, false), 0.331, 1e-12);
    // The phase is the time plus the seed's share, with whole turns dropped: 0.8 + 0.331 = 1.131,
    // so 0.131 remains.
    EXPECT_NEAR(radarBlipPhase(0.8, seed, false), 0.131, 1e-12);
    EXPECT_EQ(radarBlipPhase(0.8, seed, true), 0);
    // One disc unit is 110 px from the middle; the box is 44 square; the float lifts 2.5 px.
    EXPECT_EQ(radarBlipBoxTopLeft(QPointF(0.5, 0), 0), QPointF(140 + 55 - 22, 118));
    // At a quarter phase the full 2.5 is added to y. The offset -0.92 is 101.2 pixels above the
    // middle, so the top of the box is at 140 - 101.2 - 22 + 2.5 = 19.3.
    const QPointF lifted = radarBlipBoxTopLeft(QPointF(0, -0.92), 0.25);
    EXPECT_DOUBLE_EQ(lifted.x(), 118);
    EXPECT_NEAR(lifted.y(), 140 - 101.2 - 22 + 2.5, 1e-9);
    // Values a little outside 0 to 1 must be clamped, since an opacity beyond that range has no
    // meaning.
    EXPECT_DOUBLE_EQ(radarBlipOpacity(1.08), 1);
    EXPECT_DOUBLE_EQ(radarBlipOpacity(-0.1), 0);
    EXPECT_DOUBLE_EQ(radarBlipScale(0), 0.82);
    EXPECT_DOUBLE_EQ(radarBlipScale(1), 1);
}

TEST(RadarReply, TheDiscKeepsTheLaterRecordAndOnlyTheNearestOfACrowd)
{
    QList<RadarPerson> crowd;
    // Distances fall as the number rises: p000 is at 150 m, p050 at 100 m and p149 at 1 m. The
    // numbers are padded to three digits.
    for (int i = 0; i < 150; ++i)
        crowd.append(RadarPerson{QStringLiteral("p%1").arg(i, 3, 10, QChar(u'0')), std::nullopt, std::nullopt, 150 - i});
    // A second record for p000, now the nearest of all. The 99 people from p051 to p149 and this
    // one make 100, so p050 is the first to be left out.
    crowd.append(RadarPerson{QStringLiteral("p000"), QStringLiteral("近"), std::nullopt, 0});
    const QList<RadarPerson> kept = radarKeptPeople(crowd);
    ASSERT_EQ(kept.size(), kRadarMostPlaced);
    // p000 now stands at 0 m (its later record), so it and p051..p149 are the nearest.
    EXPECT_EQ(kept.first().accid, QStringLiteral("p051")) << "reply order kept";
    EXPECT_EQ(kept.last().accid, QStringLiteral("p000"));
    EXPECT_EQ(kept.last().name, QStringLiteral("近"));

    // "b" comes twice, at 5 m and at 7 m. The later record wins in both value and place, so the
    // result is "a" and then "b" at 7 m, although "b" was first in the reply.
    const QList<RadarPerson> few = {RadarPerson{QStringLiteral("b"), {}, {}, 5}, RadarPerson{QStringLiteral("a"), {}, {}, 9},
                                    RadarPerson{QStringLiteral("b"), {}, {}, 7}};
    const QList<RadarPerson> merged = radarKeptPeople(few);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].accid, QStringLiteral("a"));
    EXPECT_EQ(merged[1].distanceM, 7);
}

TEST(RadarReply, OnlyWebAddressesAreFetchedAsAvatars)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://cdn.example.test/a.png", true},
        {"http://127.0.0.1:9/a.png", true},
        {"HTTPS://cdn.example.test/a.png", true},
        {"file:///etc/passwd", false},
        {"/files/a.png", false},
        {"data:image/png;base64,AAAA", false},
        {"javascript:alert(1)", false},
        {"ftp://cdn.example.test/a.png", false},
        {"https:///a.png", false},
        {"   ", false},
    };
    for (const auto &[avatar, fetched] : cases) {
        const RadarPerson person{QStringLiteral("p"), std::nullopt, QString::fromLatin1(avatar), 1};
        EXPECT_EQ(radarAvatarUrl(person).has_value(), fetched) << avatar;
    }
}

} // namespace
} // namespace orvane::test
