// The location road of the chat page: locating through the "ovix/location" channel under the
// loading modal, the denied dialog and the snacks, validation before the confirm sheet, and
// the post in the conversation's lane against the loopback product server.
#include "chat_page_fixture.h"

#include "chat/chat_run_services.h"
#include "chat/composer/dsk_composer.h"
#include "chat/screens/chat_composer_area.h"
#include "chat/screens/chat_page.h"
#include "ui/kit/twin_shower.h"
#include "chat/composer/chat_draft_store.h"
#include "chat/rows/chat_row_item.h"
#include "chat/sending/chat_media_lane.h"
#include "chat/sending/chat_outbox.h"
#include "chat/widgets/chat_location_dialogs.h"
#include "core/async/one_shot.h"
#include "core/base/json_in.h"
#include "media/host_channel.h"
#include "run_task.h"
#include "shot.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <stdexcept>

namespace orvane::test {
namespace {

// Names method and path as one key for server.on() and server.count(). postedLocation() and
// postedClientId() compare the two halves of a recorded request separately, so a change of route
// has to be made there as well.
const QString kPostRoute = QStringLiteral("POST /api/v1/conversations/7/messages");

// The native location side, scripted: an answer (which may throw), or none (no handler); a
// held call waits until the test releases it.
class LocatorChannel final : public media::HostChannel
{
public:
    QString name() const override { return QStringLiteral("ovix/location"); }
    // The call is noted before it can wait or throw, so `calls` also counts held and failing
    // calls. While `hold` is set the coroutine stops at its gate, and `answer` is looked at only
    // after the gate is settled: a scripted exception therefore comes out at release, not at the
    // call.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        calls.append(method);
        if (hold) {
            // The list and the waiting coroutine share the gate, so it lives as long as either
            // still needs it.
            auto gate = std::make_shared<OneShot>(OneShot::Resume::Inline);
            gates.append(gate);
            co_await *gate;
        }
        // An empty `answer` stands for a host without a locator; an `answer` that throws stands
        // for a locator that is there but fails.
        if (!answer)
            throw media::HostChannelMissing(name(), method);
        co_return answer();
    }
    void release()
    {
        // Gates are settled but stay in the list, and the fixture's destructor calls release()
        // again after a test has done so, so settle() is called twice on the same gate. `hold`
        // stays as it was: a later call would wait anew.
        for (const auto &gate : std::as_const(gates))
            gate->settle();
    }

    std::function<QVariant()> answer;
    bool hold = false;
    QStringList calls;
    QList<std::shared_ptr<OneShot>> gates;
};

// Latitude and longitude are QVariant so that a test can reply with text as well as with a number.
// Accuracy is "precise" unless given, which keeps a plain position clear of both the denied case
// and the rough-position hint.
QVariantMap position(QVariant lat, QVariant lng, QString title = {}, QString address = {},
                     QString accuracy = QStringLiteral("precise"))
{
    return {{QStringLiteral("lat"), lat},           {QStringLiteral("lng"), lng},
            {QStringLiteral("title"), title},       {QStringLiteral("address"), address},
            {QStringLiteral("accuracy"), accuracy}};
}

// The stored message under the client's id, its location as posted.
FakeReply storedLocation(const RecordedRequest &request, qint64 id)
{
    // An unreadable body does not fail here: the reply then carries an empty client id and no
    // location, and the test's own expectations show it.
    const std::optional<Json> body = parseJsonIn(request.body);
    Json reply = Json::object();
    reply["id"] = id;
    reply["client_msg_id"] = body ? body->value("client_msg_id", Json("")) : Json("");
    reply["sender_accid"] = "ov1";
    reply["body"] = "[位置]";
    reply["sent_at"] = "2024-03-07T08:01:00Z";
    reply["status"] = "sent";
    reply["kind"] = "location";
    // Derived from the id so that the two differ: id 31 gives "3100".
    reply["server_msg_id"] = std::to_string(id * 100);
    // The location goes back just as it was posted, so a field the client left out, such as a
    // blank address, is absent from the stored message too.
    if (body && body->contains("location"))
        reply["location"] = (*body)["location"];
    return FakeReply::ok(QByteArray::fromStdString(reply.dump()));
}

// A free coroutine rather than a capturing lambda: its parameters are kept in the coroutine frame,
// while a lambda's captures would stay in the closure and could go before the task ends. The list
// behind the pointer must outlive the task.
QCoro::Task<void> noteDenied(QStringList *denied, QString message)
{
    denied->append(message);
    co_return;
}

QCoro::Task<std::optional<ChatLocation>> answerSheet(QList<ChatLocation> *shown,
                                                     std::function<std::optional<ChatLocation>(const ChatLocation &)> answer,
                                                     ChatLocation location)
{
    shown->append(location);
    // With no `answer` set the sheet confirms the place unchanged; an `answer` that returns
    // nullopt is a cancel. The place has been noted by then, so tests can look at what a cancelled
    // sheet showed.
    co_return answer ? answer(location) : std::optional<ChatLocation>(location);
}

class ChatLocationSendTest : public ChatPageTest
{
protected:
    // By default the conversation loads empty and each post succeeds with the next id. Tests that
    // need a failing or silent server set kPostRoute again in their own body.
    ChatLocationSendTest()
    {
        server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
        server.on(kPostRoute, [this](const RecordedRequest &r) { return storedLocation(r, nextId++); });
        run->outbox = std::make_unique<ChatOutbox>();
    }
    ~ChatLocationSendTest() override
    {
        // Held calls end now, so that no locating outlives the test's channel.
        channel.release();
        // Ends posts that a FakeReply::never() route left open, so that their senders finish while
        // the fixture's members still exist.
        server.answerHeld(FakeReply::json(500, R"({"code":500,"msg":"gone"})"));
        // The condition is never true, so this runs the event loop for the full 20 ms and lets the
        // coroutines woken above run to their end before the members are destroyed.
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // Builds a loaded page state whose modal, dialog and sheet are replaced by counters and lists
    // of the fixture. The hooks and the channel point into the fixture, so the returned state must
    // be gone before the fixture is.
    std::unique_ptr<ChatPageState> openPage()
    {
        ChatPageServices s = services();
        s.directSend = false;
        // The page works on the fixture's run services, so lane() still reaches the same outbox
        // after the page has been destroyed.
        s.run = run;
        auto state = std::make_unique<ChatPageState>(params(personRow()), std::move(s));
        // Attached before initState(), so a snack raised during loading is caught as well. Each
        // openPage() makes a new spy, which is why snackTexts() starts empty for every case of a
        // table.
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        state->setLocationChannel(&channel);
        ChatPageHooks &hooks = state->hooks();
        // Showing returns the function that closes. Counting both sides lets a test tell a modal
        // that was never shown from one that was shown and left open, or closed twice.
        hooks.showLocating = [this] {
            ++loadingShown;
            return [this] { ++loadingClosed; };
        };
        hooks.promptLocationSettings = [this](QString message) { return noteDenied(&denied, std::move(message)); };
        hooks.confirmLocation = [this](ChatLocation location) {
            return answerSheet(&sheets, sheetAnswer, std::move(location));
        };
        state->initState();
        waitLoaded(*state);
        return state;
    }
    // Needs an earlier openPage(), which creates the spy. It lists the first argument of each
    // snack signal, in order.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }
    // `i` counts from 0 over all posts to the route, whatever their kind. If the chosen post is
    // not a readable location, the result is nullopt and not the next location: with i = 0 and a
    // text post first, `seen` is 1 afterwards and no later post matches.
    std::optional<Json> postedLocation(int i) const
    {
        int seen = 0;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method != "POST" || request.path != QLatin1String("/api/v1/conversations/7/messages"))
                continue;
            if (seen++ != i)
                continue;
            const std::optional<Json> body = parseJsonIn(request.body);
            if (body && body->value("kind", Json("")) == "location" && body->contains("location"))
                return (*body)["location"];
        }
        return std::nullopt;
    }
    // The increment stands last in the condition, so only posts to this route move the index. With
    // fewer than i + 1 posts the result is an empty string, so comparing two ids means something
    // only once the number of posts is checked.
    QString postedClientId(int i) const
    {
        int seen = 0;
        for (const RecordedRequest &request : server.requests())
            if (request.method == "POST" && request.path == QLatin1String("/api/v1/conversations/7/messages") &&
                seen++ == i)
                return jsonText(parseJsonIn(request.body)->value("client_msg_id", Json("")));
        return {};
    }
    // The key is built from the account and the conversation row and has to equal the one the page
    // uses, or the tests would look into another, empty lane.
    ChatMediaLane &lane() { return run->outbox->lane(chatDraftKeyOf(QStringLiteral("ov1"), personRow())); }

    std::shared_ptr<ChatRunServices> run = std::make_shared<ChatRunServices>();
    LocatorChannel channel;
    std::unique_ptr<QSignalSpy> snacks;
    int loadingShown = 0;
    int loadingClosed = 0;
    QStringList denied;
    QList<ChatLocation> sheets;
    std::function<std::optional<ChatLocation>(const ChatLocation &)> sheetAnswer;
    // The first stored message gets id 31, which the confirm test expects by number.
    qint64 nextId = 31;
};

TEST_F(ChatLocationSendTest, LocatorFailuresCloseTheModalAndEndInTheDeniedDialogOrASnack)
{
    const QString deniedText = QStringLiteral("未获得定位权限，请在系统设置中开启定位");
    struct Case
    {
        const char *name;
        std::function<QVariant()> answer; // none: the host has no locator
        QString dialog;
        QString snack;
    };
    // The first case carries good coordinates, 31.2 and 121.5, next to the accuracy "denied": the
    // refusal must win over the position, or the confirm sheet would open. The cases expect either
    // the dialog or a snack, never both.
    const Case cases[] = {
        {"the reply says denied, coordinates and all",
         [] { return QVariant(position(31.2, 121.5, QStringLiteral("家"), {}, QStringLiteral("denied"))); }, deniedText,
         {}},
        {"the platform refuses access",
         []() -> QVariant { throw HostChannelException(QStringLiteral("denied"), std::nullopt); }, deniedText, {}},
        {"the service is off",
         []() -> QVariant { throw HostChannelException(QStringLiteral("unavailable"), std::nullopt); }, {},
         QStringLiteral("定位服务不可用，请在系统设置中开启定位")},
        {"no locator on this host", {}, {}, QStringLiteral("当前平台不支持定位")},
        {"an unreadable reply", [] { return QVariant(QStringLiteral("?")); }, {}, QStringLiteral("定位结果无效")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        channel.answer = c.answer;
        // `sheets` is not cleared between cases since it has to stay empty throughout, and one
        // count after the loop covers the posts of all cases.
        denied.clear();
        loadingShown = loadingClosed = 0;
        auto state = openPage();
        runTask(state->pickAndSendLocation());
        EXPECT_EQ(loadingShown, 1);
        EXPECT_EQ(loadingClosed, 1);
        EXPECT_EQ(denied, c.dialog.isEmpty() ? QStringList() : QStringList{c.dialog});
        EXPECT_EQ(snackTexts(), c.snack.isEmpty() ? QStringList() : QStringList{c.snack});
        EXPECT_TRUE(sheets.isEmpty());
        EXPECT_FALSE(state->locating());
    }
    EXPECT_EQ(server.count(kPostRoute), 0);

    // A failure that is not the locator's own reads as the general one.
    auto state = openPage();
    // setLocator() takes the place of the channel. This lambda has no co_return, so it is a plain
    // function that throws during the call, before there is a task to await; the page's error
    // handling has to cover the call as well as the await.
    state->setLocator([]() -> QCoro::Task<ChatLocation> { throw std::runtime_error("boom"); });
    runTask(state->pickAndSendLocation());
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("定位失败，请稍后重试")});
}

TEST_F(ChatLocationSendTest, NoAnswerIn15SecondsIsATimeoutAndTheButtonIsOneAtATime)
{
    channel.hold = true;
    channel.answer = [] { return QVariant(position(31.2, 121.5)); };
    auto state = openPage();
    // The first run is kept going while the second is run to its end. The second can end only by
    // returning early, since the channel would hold it too.
    Started<void> first(state->pickAndSendLocation());
    runTask(state->pickAndSendLocation());
    EXPECT_EQ(channel.calls.size(), 1) << "a second press while locating starts nothing";
    // The clock is moved by hand: at 14,999 ms the run must still wait, and one more millisecond
    // makes the full 15,000, so the test pins the exact limit without waiting for it.
    time.advance(std::chrono::milliseconds(14'999));
    EXPECT_FALSE(first.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return first.done(); }));
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("定位超时，请稍后重试")});
    EXPECT_EQ(loadingClosed, 1);
    // The answer released here is a valid position that would have opened the sheet had the run
    // still been listening.
    channel.release();
    EXPECT_TRUE(sheets.isEmpty()) << "a late answer is dropped";
}

TEST_F(ChatLocationSendTest, ThePlaceIsValidatedBeforeTheSheetWithMyPlaceForAnEmptyTitle)
{
    struct Case
    {
        QString title;
        QString refusal; // empty: the sheet opens with `shown`
        QString shown;
    };
    // The titles sit on both sides of the limit: 121 characters are refused and 120 pass
    // unchanged. Three blanks count as no title, so the sheet shows the default name.
    const Case cases[] = {
        {QString(121, QChar(u'地')), QStringLiteral("位置标题不能超过 120 字"), {}},
        {QStringLiteral("   "), {}, QStringLiteral("我的位置")},
        {QString(120, QChar(u'地')), {}, QString(120, QChar(u'地'))},
    };
    for (const Case &c : cases) {
        sheets.clear();
        sheetAnswer = [](const ChatLocation &) { return std::nullopt; }; // the user cancels
        auto state = openPage();
        ChatLocation located;
        located.lat = 31.2;
        located.lng = 121.5;
        located.title = c.title;
        // The coroutine reads `located` from the closure, not from its own frame, so the locator
        // has to stay set until its task has ended.
        state->setLocator([located]() -> QCoro::Task<ChatLocation> { co_return located; });
        runTask(state->pickAndSendLocation());
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(sheets.size(), 1);
            EXPECT_EQ(sheets[0].title, c.shown);
            EXPECT_TRUE(snackTexts().isEmpty());
        } else {
            EXPECT_TRUE(sheets.isEmpty());
            EXPECT_EQ(snackTexts(), QStringList{c.refusal});
        }
    }
    EXPECT_EQ(server.count(kPostRoute), 0) << "a cancelled sheet sends nothing";
}

TEST_F(ChatLocationSendTest, TheConfirmedPlaceGoesWithoutAnEmptyAddressAndReplacesItsPendingBubble)
{
    // The reply is awkward on purpose: latitude as text, no title, an address of blanks and a
    // rough position. All of it has to be accepted and put in order before the sheet opens.
    channel.answer = [] {
        return QVariant(position(QStringLiteral("31.2"), 121.5, {}, QStringLiteral("  "), QStringLiteral("approximate")));
    };
    // Runs the typed fields through chatConfirmedLocation(), so its trimming is tested too: "  公司
    // " becomes "公司", and an address of three blanks must not reach the post.
    sheetAnswer = [](const ChatLocation &shown) {
        return chatConfirmedLocation(shown, QStringLiteral("  公司 "), QStringLiteral("   "));
    };
    auto state = openPage();
    runTask(state->pickAndSendLocation());
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].title, QStringLiteral("我的位置"));
    EXPECT_EQ(sheets[0].accuracy, QStringLiteral("approximate"));
    EXPECT_EQ(chatLocationAccuracyHint(sheets[0].accuracy),
              QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启"));
    EXPECT_EQ(chatLocationCoordsLine(sheets[0]), QStringLiteral("31.200000, 121.500000"));

    // The bubble is in the list before the server answers, so the wait is for its status and not
    // just for a message to appear.
    ASSERT_TRUE(spinUntil([&] { return !state->messages().isEmpty() && state->messages().last()->status == QLatin1String("sent"); }));
    const std::optional<Json> posted = postedLocation(0);
    ASSERT_TRUE(posted);
    EXPECT_EQ(jsonText((*posted)["title"]), QStringLiteral("公司"));
    // The latitude came in as the text "31.2" and must leave as a JSON number.
    EXPECT_DOUBLE_EQ((*posted)["lat"].get<double>(), 31.2);
    EXPECT_FALSE(posted->contains("address"));
    // Accuracy serves the hint on the sheet and is not part of what is sent.
    EXPECT_FALSE(posted->contains("accuracy"));
    ASSERT_EQ(state->messages().size(), 1) << "the pending bubble was replaced";
    const ChatMessage &sent = *state->messages().last();
    EXPECT_EQ(sent.kind, QStringLiteral("location"));
    // The client id ties the stored message to its pending bubble; without the match the list
    // would hold two messages.
    EXPECT_EQ(sent.clientMsgId, postedClientId(0));
    ASSERT_TRUE(sent.location);
    EXPECT_EQ(sent.location->title, QStringLiteral("公司"));
    EXPECT_EQ(sent.id, 31);
}

TEST_F(ChatLocationSendTest, AFailedPostLeavesABubbleWhoseRetryResendsUnderTheSameClientId)
{
    // Replaces the storing route of the constructor with a failure; the storing one is set again
    // below, before the retry.
    server.on(kPostRoute, QList<FakeReply>{FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})")});
    auto state = openPage();
    ChatLocation office;
    office.lat = 39.9;
    office.lng = 116.4;
    office.title = QStringLiteral("公司");
    runTask(state->sendLocation(office));
    ASSERT_TRUE(spinUntil([&] { return !state->messages().isEmpty() && state->messages().last()->status == QLatin1String("failed"); }));
    EXPECT_EQ(state->messages().last()->body, QStringLiteral("[位置] 公司"));
    // One snack is required, but its wording is left open.
    EXPECT_EQ(snackTexts().size(), 1);
    EXPECT_FALSE(snackTexts().value(0).isEmpty());

    // Starts empty, so the assertion after the loop fails cleanly if no row shows the failed
    // message. canRetry is kept on the row, not on the message, hence the search through
    // rowItems().
    SharedChatRow failedRow;
    for (const SharedChatRow &row : state->rowItems())
        if (row->message && row->message->status == QLatin1String("failed"))
            failedRow = row;
    ASSERT_TRUE(failedRow);
    EXPECT_TRUE(failedRow->canRetry);

    server.on(kPostRoute, [this](const RecordedRequest &r) { return storedLocation(r, nextId++); });
    state->hooks().retryFailed(failedRow->message);
    ASSERT_TRUE(spinUntil([&] { return state->messages().last()->status == QLatin1String("sent"); }));
    // The count also gives the next comparison its weight: with only one post, postedClientId(1)
    // would be empty.
    EXPECT_EQ(server.count(kPostRoute), 2);
    EXPECT_EQ(postedClientId(1), postedClientId(0));
    EXPECT_EQ(state->messages().size(), 1);
}

TEST_F(ChatLocationSendTest, AnInvalidPlaceIsRefusedWithoutAPost)
{
    auto state = openPage();
    ChatLocation far;
    far.lat = 90.000001;
    // Just past the limit of 90, with a valid longitude, so the latitude alone causes the refusal.
    // The place goes straight to sendLocation(), which shows that it validates for itself and does
    // not rely on the check before the sheet.
    far.lng = 10;
    far.title = QStringLiteral("北极");
    runTask(state->sendLocation(far));
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("坐标非法（lat -90~90 / lng -180~180）")});
    EXPECT_EQ(server.count(kPostRoute), 0);
    // The refusal comes before the lane is given anything, so no failed bubble is left to retry.
    EXPECT_TRUE(lane().bubbles().isEmpty());
}

TEST_F(ChatLocationSendTest, ThePageGoingWhileLocatingClosesTheModalAndSendsNothing)
{
    channel.hold = true;
    channel.answer = [] { return QVariant(position(31.2, 121.5)); };
    auto state = openPage();
    Started<void> locating(state->pickAndSendLocation());
    // Makes sure that the run is really waiting in the channel before the page goes; otherwise the
    // test would prove nothing.
    ASSERT_EQ(channel.gates.size(), 1);
    state.reset();
    // A valid answer now reaches a run whose page is gone. It must end without opening the sheet
    // or posting.
    channel.release();
    ASSERT_TRUE(spinUntil([&] { return locating.done(); }));
    EXPECT_EQ(loadingClosed, 1) << "the window's modal does not outlive the page";
    EXPECT_TRUE(sheets.isEmpty());
    EXPECT_EQ(server.count(kPostRoute), 0);
}

TEST_F(ChatLocationSendTest, ThePageGoingWhilePostingLeavesTheLaneToFinish)
{
    server.on(kPostRoute, FakeReply::never());
    auto state = openPage();
    ChatLocation office;
    office.lat = 31.2;
    office.lng = 121.5;
    office.title = QStringLiteral("公司");
    Started<void> sending(state->sendLocation(office));
    // The post has to have reached the server before the page is destroyed, or there would be
    // nothing for the lane to finish.
    ASSERT_TRUE(spinUntil([&] { return server.count(kPostRoute) == 1; }));
    QList<ChatMessage> delivered;
    // Connected while the reply is still held, so the signal cannot be missed. The lane is also
    // the context object, which keeps the connection alive when the page goes.
    QObject::connect(&lane(), &ChatMediaLane::delivered, &lane(),
                     [&delivered](const ChatMessage &message, const QStringList &) { delivered.append(message); });
    state.reset();
    // The reply is built from the held post itself and so carries its client id. Id 77 lies apart
    // from the nextId series, which shows that this very answer was delivered.
    server.answerHeld(storedLocation(server.last(), 77));
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0].id, 77);
    EXPECT_EQ(delivered[0].status, QStringLiteral("sent"));
    EXPECT_TRUE(lane().bubbles().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return sending.done(); }));
}

TEST_F(ChatLocationSendTest, TheConfirmSheetShowsTheCoordinatesHintAndFields)
{
    QWidget window;
    window.resize(720, 640);
    window.show();
    ChatLocation located;
    located.lat = 31.2304;
    located.lng = 121.4737;
    located.title = QStringLiteral("我的位置");
    located.accuracy = QStringLiteral("approximate");
    // Opens the real sheet in a bare window, without a page or the fixture's hooks; the task stays
    // open until a button answers it.
    Started<std::optional<ChatLocation>> sheet(confirmChatLocation(&window, ovixSnowTheme(), located));
    QWidget *box = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (box = window.findChild<QWidget *>(QStringLiteral("chatLocationConfirm"))); }));
    spinUntil([] { return false; }, std::chrono::milliseconds(400)); // the sheet's rise ends
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("chatLocationCoords"))->text(),
              QStringLiteral("31.230400, 121.473700"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("chatLocationAccuracyHint"))->text(),
              QStringLiteral("当前仅大致位置，需要精确位置请到系统设置开启"));
    auto *name = window.findChild<QLineEdit *>(QStringLiteral("chatLocationTitleField"));
    auto *address = window.findChild<QPlainTextEdit *>(QStringLiteral("chatLocationAddressField"));
    ASSERT_TRUE(name && address);
    // The same 120 that validation allows, so a title typed here cannot be refused for its length.
    EXPECT_EQ(name->maxLength(), 120);
    // QPlainTextEdit has no length limit of its own, so the cut from 300 to 255 characters has to
    // come from the sheet.
    address->setPlainText(QString(300, QChar(u'路')));
    EXPECT_EQ(address->toPlainText().size(), 255);
    address->setPlainText(QStringLiteral("南京东路 1 号"));
    name->setText(QStringLiteral("外滩"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("chat_location_confirm.png")));
    auto *send = window.findChild<QAbstractButton *>(QStringLiteral("chatLocationConfirmSend"));
    ASSERT_TRUE(send);
    send->click();
    ASSERT_TRUE(spinUntil([&] { return sheet.done(); }));
    // Two optionals are nested: the outer one says that the task gave a value, the inner one
    // whether the user confirmed or cancelled.
    ASSERT_TRUE(sheet.value());
    const std::optional<ChatLocation> confirmed = *sheet.value();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->title, QStringLiteral("外滩"));
    EXPECT_EQ(confirmed->address, QStringLiteral("南京东路 1 号"));
    EXPECT_DOUBLE_EQ(confirmed->lat, 31.2304);
}

TEST_F(ChatLocationSendTest, TheComposersLocationButtonLocatesUnderAModalThatEscDoesNotClose)
{
    channel.hold = true;
    // Thrown only once the gate is released, so the modal can be examined first and the denied
    // dialog follows in the same run.
    channel.answer = []() -> QVariant { throw HostChannelException(QStringLiteral("denied"), std::nullopt); };
    ChatPageParams p = params(personRow());
    p.desktop = true;
    p.desktopComposer = true;
    ChatPageServices s = services();
    s.directSend = false;
    // A whole page with its own modal and dialog, not the fixture's counting hooks, so the checks
    // below look for real widgets by object name.
    auto page = std::make_unique<ChatPage>(p, ovixSnowTheme(), s);
    page->state().setLocationChannel(&channel);
    page->resize(560, 680);
    page->show();
    waitLoaded(page->state());
    auto *tool = page->findChild<QAbstractButton *>(QStringLiteral("dskComposerLocation"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->toolTip(), QStringLiteral("位置"));
    ASSERT_TRUE(tool->isVisible());
    EXPECT_TRUE(shotShowsContent(*page->composerArea(), QStringLiteral("chat_location_composer.png")));
    tool->click();
    // The gate shows that the click has reached the channel; from here the run waits, and the
    // modal has to be on screen.
    ASSERT_TRUE(spinUntil([&] { return channel.gates.size() == 1; }));
    QWidget *loading = page->findChild<QWidget *>(QStringLiteral("chatLocationLoading"));
    ASSERT_TRUE(loading);
    spinUntil([] { return false; }, std::chrono::milliseconds(300)); // the sheet's rise ends
    EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("chat_location_loading.png")));
    auto *sheet = page->findChild<TwinShowerRoute *>();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->maybePop()) << "neither Esc nor the back action closes it";
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("chatLocationLoading")));

    channel.release();
    // The modal has to go before the dialog is looked for, so the two are waited for in that
    // order.
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<QWidget *>(QStringLiteral("chatLocationLoading")); }));
    QLabel *denied = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (denied = page->findChild<QLabel *>(QStringLiteral("chatLocationDenied"))); }));
    EXPECT_EQ(denied->text(), QStringLiteral("未获得定位权限，请在系统设置中开启定位"));
    auto *cancel = page->findChild<QAbstractButton *>(QStringLiteral("chatLocationDeniedCancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_TRUE(spinUntil([&] { return !page->findChild<QLabel *>(QStringLiteral("chatLocationDenied")); }));
    // Waited for on its own, since the flag may fall a little after the dialog has disappeared.
    // Until it does, another press would start nothing.
    EXPECT_TRUE(spinUntil([&] { return !page->state().locating(); }));
}

} // namespace
} // namespace orvane::test
