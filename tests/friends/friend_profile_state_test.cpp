/*
 * These tests check the state behind a friend's profile page, with a loopback server for the
 * account requests and recording callbacks for everything else. A test scripts the replies, opens
 * a profile from what the caller already knows, then loads the card, which decides whether the
 * person is a friend, a stranger, the user or unknown. That outcome leads on to tags or to the
 * check of outgoing requests, and sets which actions are offered. Later steps send requests,
 * remarks, stars, blocks and deletes, and compare the state, the notices and the request counts.
 * Replies can be held back to test overlapping loads and a state destroyed while waiting. The last
 * test covers the remark length counter alone.
 */
#include "friends/friend_profile_state.h"
#include "friends/remark_length_counter.h"

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// These route keys serve both to script a reply and to count the requests that arrived, so a
// changed path has to be changed here only once.
const QString kCard = QStringLiteral("GET /api/v1/users/ov9/card");
const QString kOutgoing = QStringLiteral("GET /api/v1/friends/requests");
const QString kCreate = QStringLiteral("POST /api/v1/friends/requests");
const QString kTags = QStringLiteral("GET /api/v1/friends/ov9/tags");
const QString kStar = QStringLiteral("PUT /api/v1/friends/ov9/star");
const QString kRemark = QStringLiteral("PUT /api/v1/friends/ov9/remark");
const QString kBlock = QStringLiteral("POST /api/v1/blocks");
const QString kDelete = QStringLiteral("DELETE /api/v1/friends/ov9");

void profilePump()
{
    // Handling one event may post the next, so several rounds are run. Deferred deletes are sent
    // by hand because processEvents() alone does not deliver them outside a running event loop.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The extra text goes in just before the closing brace, so it must begin with a comma, as in
// ,"starred":false.
FakeReply cardReply(bool isFriend, const QString &accid = QStringLiteral("ov9"), const QByteArray &extra = {})
{
    return FakeReply::ok(R"({"accid":")" + accid.toUtf8() + R"(","nickname":"九号","avatar_url":"a/9.png",)"
                         + R"("sign":"你好","email":"nine@example.com","friend":)" + (isFriend ? "true" : "false")
                         + extra + "}");
}

// A body that is not a JSON object gives an empty object, so a later contains() check fails
// instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A profile over the loopback server; the IM and chat seams are scripted and recorded.
class FriendProfileStateTest : public ::testing::Test
{
protected:
    // Default answers for the two requests that can follow a card: no outgoing requests and one
    // tag. A test that needs others registers the route again.
    FriendProfileStateTest()
    {
        server.on(kOutgoing, FakeReply::ok(R"({"items":[]})"));
        server.on(kTags, FakeReply::ok(R"([{"id":3,"name":"同事","member_count":1}])"));
    }

    ~FriendProfileStateTest() override
    {
        // The order matters: the state goes first, then the held replies are answered so that
        // waiting tasks can end, and the pump lets them do so while the server and the recording
        // lists still exist.
        state.reset();
        server.answerHeld(FakeReply::json(503, "{}"));
        profilePump();
    }

    // Each call replaces the previous profile, so references from earlier calls become invalid.
    // The recording lists belong to the fixture and carry over, which is why looping tests clear
    // them.
    FriendProfileState &open(FriendOpening opening)
    {
        FriendScreens screens;
        screens.client = client;
        screens.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        FriendProfileSeams seams;
        seams.rememberPerson = [this](const FriendInfo &person) { remembered.append(person); };
        seams.watchConsent = [this](const QString &accid, const QString &name) { watched.append({accid, name}); };
        seams.closePage = [this] { ++closed; };
        seams.clearConversation = [this](ConversationSummary) -> QCoro::Task<void> {
            // Notes how many block and delete requests had gone out when the clear ran, which lets
            // a test prove that the clear came first.
            accountCallsWhenCleared.append(server.count(kBlock) + server.count(kDelete));
            co_return;
        };
        state = std::make_unique<FriendProfileState>(screens, std::move(opening), QString(), std::move(seams));
        QObject::connect(state.get(), &FriendProfileState::notice, [this](const QString &text) { notices.append(text); });
        return *state;
    }

    // The caller's name, remark and star differ from what cardReply() gives by default, so a check
    // can tell which source a shown value came from.
    static FriendOpening person(bool initiallyFriend = false)
    {
        FriendInfo info;
        info.accid = QStringLiteral("ov9");
        info.nickname = QStringLiteral("小九");
        info.remark = QStringLiteral("老九");
        info.starred = true;
        FriendOpening opening(info);
        opening.initiallyFriend = initiallyFriend;
        return opening;
    }

    // The opening says starred while the card says not starred, so every test that starts here
    // begins with the star off. It returns after the card has been handled, so replies for that
    // load must be registered earlier.
    FriendProfileState &loadedFriend()
    {
        server.on(kCard, cardReply(true, QStringLiteral("ov9"), R"(,"remark":"老九","starred":false)"));
        FriendProfileState &profile = open(person(true));
        runTask(profile.loadCard());
        return profile;
    }

    // The server is declared first because the client needs its address, and members are destroyed
    // in reverse order, so it also outlives the client and the state.
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    std::unique_ptr<FriendProfileState> state;
    QStringList notices;
    QList<FriendInfo> remembered;
    QList<std::pair<QString, QString>> watched;
    QList<int> accountCallsWhenCleared; // block and delete requests sent before each clear
    int closed = 0;
};

TEST_F(FriendProfileStateTest, AKnownFriendShowsAtOnceAndAStrangerCardTurnsItIntoTheAddState)
{
    server.on(kCard, cardReply(false));
    FriendProfileState &profile = open(person(true));
    // Nothing has been loaded yet: these values come from the opening alone.
    EXPECT_TRUE(profile.contentShown());
    EXPECT_TRUE(profile.showsRelation());
    EXPECT_EQ(profile.remarkText(), QStringLiteral("老九"));
    EXPECT_TRUE(profile.starred());
    EXPECT_EQ(profile.title(), QStringLiteral("朋友信息"));

    // The card's answer wins over the caller's belief that this is a friend. For a stranger the
    // outgoing requests are asked for and the tags are not.
    runTask(profile.loadCard());
    EXPECT_FALSE(profile.showsRelation());
    EXPECT_FALSE(profile.showsSend());
    EXPECT_TRUE(profile.showsAdd());
    EXPECT_TRUE(profile.canRequest());
    EXPECT_EQ(profile.title(), QStringLiteral("名片预览"));
    EXPECT_EQ(profile.shownName(), QStringLiteral("九号")); // the card has no remark
    EXPECT_EQ(profile.accountLine(), QStringLiteral("nine@example.com"));
    EXPECT_EQ(server.count(kOutgoing), 1);
    EXPECT_EQ(server.count(kTags), 0);
    // The person passed on is built from the card: 九号 without a remark, not the caller's 小九 with
    // 老九.
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0].nickname, QStringLiteral("九号"));
    EXPECT_EQ(remembered[0].remark, std::nullopt);
}

TEST_F(FriendProfileStateTest, AFriendCardLoadsTheVisibleTags)
{
    FriendProfileState &profile = loadedFriend();
    EXPECT_TRUE(profile.showsRelation());
    EXPECT_TRUE(profile.showsSend());
    EXPECT_FALSE(profile.showsAdd());
    EXPECT_FALSE(profile.starred()); // the card corrects the caller's flag
    ASSERT_EQ(profile.tags().size(), 1);
    EXPECT_EQ(profile.tags()[0].name, QStringLiteral("同事"));
    // A confirmed friend needs no look at outgoing requests, the reverse of the stranger's case.
    EXPECT_EQ(server.count(kOutgoing), 0);
}

TEST_F(FriendProfileStateTest, ACardKeepsTheCallersNameAndAvatarWhereItHasNone)
{
    struct Case
    {
        QByteArray card;
        QString name;
        std::optional<QString> avatar;
    };
    // A nickname that is blank or just 用户 counts as no name, so the caller's 小九 stays. For the
    // avatar a missing key keeps given.png, but an empty string is taken as the answer and
    // replaces it. Spaces around the name are trimmed.
    const QList<Case> cases = {
        {R"({"accid":"ov9","nickname":"用户","sign":null})", QStringLiteral("小九"), QStringLiteral("given.png")},
        {R"({"accid":"ov9","nickname":"  ","avatar_url":""})", QStringLiteral("小九"), QStringLiteral("")},
        {R"({"accid":" ov9 ","nickname":" 九号 ","avatar_url":"b.png"})", QStringLiteral("九号"), QStringLiteral("b.png")},
    };
    for (const Case &item : cases) {
        server.on(kCard, FakeReply::ok(item.card));
        FriendOpening opening = person();
        // With the remark gone, shownName() has only the nickname to show, so it must equal
        // name().
        opening.person.remark.reset();
        opening.person.avatarUrl = QStringLiteral("given.png");
        FriendProfileState &profile = open(opening);
        runTask(profile.loadCard());
        EXPECT_EQ(profile.name(), item.name) << item.card.toStdString();
        EXPECT_EQ(profile.shownName(), item.name) << item.card.toStdString();
        EXPECT_EQ(profile.avatarUrl(), item.avatar) << item.card.toStdString();
        EXPECT_EQ(profile.accid(), QStringLiteral("ov9"));
    }
}

TEST_F(FriendProfileStateTest, TheOwnCardSaysSoAndAsksForNoOutgoingRequests)
{
    server.on(QStringLiteral("GET /api/v1/users/ov1/card"), cardReply(false, QStringLiteral("ov1")));
    // The spaces must not hide that this is the session's own account, ov1. It is recognised
    // before any card arrives, so the content shows at once.
    FriendOpening self(FriendInfo{QStringLiteral(" ov1 ")});
    FriendProfileState &profile = open(self);
    EXPECT_TRUE(profile.isSelf());
    EXPECT_TRUE(profile.contentShown());
    runTask(profile.loadCard());
    EXPECT_EQ(profile.title(), QStringLiteral("朋友信息"));
    EXPECT_EQ(FriendProfileState::kSelf, QStringLiteral("这是你自己"));
    EXPECT_FALSE(profile.showsAdd());
    EXPECT_FALSE(profile.showsSend());
    EXPECT_EQ(server.count(kOutgoing), 0);
    // The state itself refuses the request; hiding the add button is not the only barrier.
    runTask(profile.sendFriendRequest(QStringLiteral("嗨")));
    EXPECT_EQ(server.count(kCreate), 0);
}

TEST_F(FriendProfileStateTest, AnUnknownPersonShowsNotFoundAndSendsNothing)
{
    server.on(kCard, FakeReply::json(404, R"({"code":404,"msg":"not found"})"));
    FriendProfileState &profile = open(person());
    // A person not known as a friend stays hidden until the card answers, unlike the friend
    // opening.
    EXPECT_FALSE(profile.contentShown());
    runTask(profile.loadCard());
    EXPECT_TRUE(profile.loaded());
    EXPECT_TRUE(profile.notFound());
    // A 404 is a result of its own and not an error: the page says not found and no notice
    // appears.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(profile.showsAdd());
    EXPECT_FALSE(profile.showsSend());
    EXPECT_EQ(FriendProfileState::kNotFound, QStringLiteral("未找到该用户"));
    runTask(profile.sendFriendRequest(QStringLiteral("嗨")));
    EXPECT_EQ(server.count(kCreate), 0);
    EXPECT_EQ(server.count(kOutgoing), 0);
}

TEST_F(FriendProfileStateTest, OtherCardFailuresShowTheContentAndSayWhy)
{
    server.on(kCard, FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    FriendProfileState &profile = open(person());
    runTask(profile.loadCard());
    // After any failure other than a 404 the page falls back on the caller's data, so only the
    // notice tells the user that the card is missing.
    EXPECT_TRUE(profile.contentShown());
    EXPECT_FALSE(profile.notFound());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("服务器开小差了"))) << notices[0].toStdString();
}

TEST_F(FriendProfileStateTest, AFriendRequestCarriesTheMessageOnlyWhenOneWasWritten)
{
    // The message is trimmed, and a blank one leaves the key out of the body altogether; it is not
    // sent as null or as an empty string.
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral(" 我是小一 "), QStringLiteral("我是小一")},
    };
    server.on(kCard, cardReply(false));
    server.on(kCreate, FakeReply::ok(R"({"id":5,"to_accid":"ov9","status":"pending"})"));
    for (const auto &[typed, sent] : cases) {
        watched.clear();
        notices.clear();
        FriendProfileState &profile = open(person());
        runTask(profile.loadCard());
        runTask(profile.sendFriendRequest(typed));
        // This relies on the create request being the last one sent. Another request after it
        // would make the checks read the wrong body.
        const QJsonObject body = bodyOf(server.last());
        EXPECT_EQ(body.value("to_accid").toString(), QStringLiteral("ov9"));
        EXPECT_EQ(body.contains("message"), sent.has_value()) << typed.toStdString();
        if (sent)
            EXPECT_EQ(body.value("message").toString(), *sent);
        // While waiting, the add button stays visible but cannot be pressed, and the consent watch
        // has been started once for this account.
        EXPECT_TRUE(profile.waiting());
        EXPECT_TRUE(profile.showsAdd());
        EXPECT_FALSE(profile.canRequest()); // "等待同意", disabled
        EXPECT_EQ(notices, QStringList{FriendProfileState::kRequestSent});
        ASSERT_EQ(watched.size(), 1);
        EXPECT_EQ(watched[0].first, QStringLiteral("ov9"));
        // A second press while waiting sends nothing.
        const int sentSoFar = server.count(kCreate);
        runTask(profile.sendFriendRequest(typed));
        EXPECT_EQ(server.count(kCreate), sentSoFar);

        // The watch reports the consent: the page becomes a friend's.
        profile.consentAccepted();
        EXPECT_TRUE(profile.isFriend());
        EXPECT_FALSE(profile.waiting());
        EXPECT_TRUE(profile.showsRelation());
    }
}

TEST_F(FriendProfileStateTest, ARequestToAnUnknownAccountSaysSoAndKeepsTheButton)
{
    server.on(kCard, cardReply(false));
    server.on(kCreate, FakeReply::json(404, R"({"code":404,"msg":"user not found"})"));
    FriendProfileState &profile = open(person());
    runTask(profile.loadCard());
    runTask(profile.sendFriendRequest(QStringLiteral("嗨")));
    // A 404 here becomes a plain sentence instead of the exception text. As the state is not
    // waiting, the user can try again.
    EXPECT_EQ(notices, QStringList{QStringLiteral("未找到该用户")});
    EXPECT_FALSE(profile.waiting());
    EXPECT_TRUE(profile.canRequest());
}

TEST_F(FriendProfileStateTest, TheOutgoingRequestCheckFindsAcceptedAndPendingRequests)
{
    struct Case
    {
        QByteArray items;
        bool isFriend;
        bool waiting;
    };
    // The card says stranger in all three cases. An accepted request overrides that, a pending one
    // brings back the waiting state and its watch, and a request to another account, ov8, changes
    // nothing.
    const QList<Case> cases = {
        {R"([{"id":1,"to_accid":"ov9","status":"accepted"}])", true, false},
        {R"([{"id":1,"to_accid":"ov9","status":"pending"}])", false, true},
        {R"([{"id":1,"to_accid":"ov8","status":"pending"}])", false, false},
    };
    server.on(kCard, cardReply(false));
    for (const Case &item : cases) {
        server.on(kOutgoing, FakeReply::ok(R"({"items":)" + item.items + "}"));
        watched.clear();
        FriendProfileState &profile = open(person());
        runTask(profile.loadCard());
        EXPECT_EQ(profile.isFriend(), item.isFriend) << item.items.toStdString();
        EXPECT_EQ(profile.waiting(), item.waiting) << item.items.toStdString();
        EXPECT_EQ(watched.size(), item.waiting ? 1 : 0);
    }
    // The outgoing check follows the card, so it is the last request. Its box value limits the
    // answer to requests the user sent.
    EXPECT_EQ(server.last().query.queryItemValue("box"), QStringLiteral("out"));
}

TEST_F(FriendProfileStateTest, ABlankRemarkIsSentAsNullAndShowsUnset)
{
    server.on(kRemark, FakeReply::ok(R"({"starred":false,"remark":null})"));
    FriendProfileState &profile = loadedFriend();
    // Loading the card has already passed the person on once; clearing the list leaves only the
    // call made by the save.
    remembered.clear();
    runTask(profile.saveRemark(QStringLiteral("   ")));
    const QJsonObject body = bodyOf(server.last());
    ASSERT_TRUE(body.contains("remark"));
    // Null is what removes a remark. The page then shows 未设置, and the person is passed on again
    // without a remark.
    EXPECT_TRUE(body.value("remark").isNull());
    EXPECT_EQ(profile.remark(), std::nullopt);
    EXPECT_EQ(profile.remarkText(), QStringLiteral("未设置"));
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0].accid, QStringLiteral("ov9"));
    EXPECT_EQ(remembered[0].remark, std::nullopt);

    // Saving the same text again still asks the server.
    server.on(kRemark, FakeReply::ok(R"({"starred":false,"remark":"阿九"})"));
    runTask(profile.saveRemark(QStringLiteral(" 阿九 ")));
    runTask(profile.saveRemark(QStringLiteral("阿九")));
    // One blank save and two saves of 阿九 make three requests. The second and third are equal after
    // trimming, yet both are sent.
    EXPECT_EQ(server.count(kRemark), 3);
    EXPECT_EQ(bodyOf(server.last()).value("remark").toString(), QStringLiteral("阿九"));
    EXPECT_EQ(profile.remarkText(), QStringLiteral("阿九"));
}

TEST_F(FriendProfileStateTest, AStarWaitsForItsAnswerAndAFailureFlipsItBack)
{
    // The reply is held open until answerHeld(), which gives the test time to look at the state in
    // between.
    server.on(kStar, FakeReply::never());
    FriendProfileState &profile = loadedFriend();
    ASSERT_FALSE(profile.starred());
    // Unlike runTask(), this does not wait for the end, so the test can act while the request is
    // out.
    Started<void> first(profile.toggleStar());
    profilePump();
    EXPECT_TRUE(profile.starred()); // at once
    EXPECT_TRUE(profile.starring());
    EXPECT_FALSE(profile.canStar());
    Started<void> second(profile.toggleStar()); // ignored while the first is out
    // The second press ends at once and sends nothing, so the count stays at one.
    EXPECT_TRUE(second.done());
    EXPECT_EQ(server.count(kStar), 1);

    // A card answer meanwhile does not move the star.
    runTask(profile.loadCard());
    // The reloaded card still says "starred":false, so applying it would switch the star off while
    // its own request is unanswered.
    EXPECT_TRUE(profile.starred());

    server.answerHeld(FakeReply::json(500, R"({"code":500,"msg":"star failed"})"));
    // An answer needs several event rounds to arrive. The limit of 50 turns a lost answer into a
    // failed check instead of an endless loop.
    for (int i = 0; i < 50 && !first.done(); ++i)
        profilePump();
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(profile.starred());
    EXPECT_FALSE(profile.starring());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("CoreException(500"))) << notices[0].toStdString();

    server.on(kStar, FakeReply::ok(R"({"starred":true,"remark":"老九"})"));
    runTask(profile.toggleStar());
    EXPECT_TRUE(profile.starred());
    EXPECT_EQ(notices.last(), FriendProfileState::kStarred);
    // The body carries the wanted value and not a bare toggle, so true is expected after the
    // failed try left the star off.
    EXPECT_TRUE(bodyOf(server.last()).value("starred").toBool());
}

TEST_F(FriendProfileStateTest, AnOlderCardAnswerNeverUndoesANewerOne)
{
    // The first request is held and the second is answered at once, so the newer load finishes
    // before the older one.
    server.on(kCard, QList<FakeReply>{FakeReply::never(), cardReply(false)});
    FriendProfileState &profile = open(person(true));
    Started<void> older(profile.loadCard());
    // The older request must reach the server before the newer load starts, or the two would swap
    // replies.
    profilePump();
    runTask(profile.loadCard()); // the newer load: a stranger now
    ASSERT_FALSE(profile.isFriend());
    const int outgoing = server.count(kOutgoing);

    // The late answer differs in every way: friend, remark and star. None of it may show, and
    // neither follow-up request may be sent, which the counts below confirm.
    server.answerHeld(cardReply(true, QStringLiteral("ov9"), R"(,"remark":"旧备注","starred":true)"));
    for (int i = 0; i < 50 && !older.done(); ++i)
        profilePump();
    ASSERT_TRUE(older.done());
    EXPECT_FALSE(profile.isFriend());
    EXPECT_TRUE(profile.showsAdd());
    EXPECT_EQ(profile.remark(), std::nullopt);
    EXPECT_EQ(server.count(kTags), 0);
    EXPECT_EQ(server.count(kOutgoing), outgoing);
}

TEST_F(FriendProfileStateTest, AStateDestroyedMidLoadDropsTheAnswer)
{
    server.on(kCard, FakeReply::never());
    FriendProfileState &profile = open(person(true));
    Started<void> load(profile.loadCard());
    profilePump();
    // The load is still waiting on its reply here. The profile reference is invalid from now on,
    // so only the task, the server and the recording lists are checked.
    state.reset();
    server.answerHeld(cardReply(true));
    for (int i = 0; i < 50 && !load.done(); ++i)
        profilePump();
    // The task must still run to its end, but without passing the person on or asking for tags.
    EXPECT_TRUE(load.done());
    EXPECT_TRUE(remembered.isEmpty());
    EXPECT_EQ(server.count(kTags), 0);
}

TEST_F(FriendProfileStateTest, BlockAndDeleteClearTheHistoryFirstWhenAsked)
{
    server.on(kBlock, FakeReply::ok());
    server.on(kDelete, FakeReply::ok());
    FriendProfileState &profile = loadedFriend();

    // No conversation known: it says so and still blocks and deletes.
    runTask(profile.block(true));
    // The order shows that the missing conversation is reported first and the block follows. The
    // argument true stands for the ticked box that clears the history.
    EXPECT_EQ(notices, (QStringList{FriendProfileState::kNoConversation, FriendProfileState::kBlocked}));
    EXPECT_EQ(bodyOf(server.last()).value("accid").toString(), QStringLiteral("ov9"));
    EXPECT_FALSE(profile.busy());
    EXPECT_TRUE(profile.isFriend()); // the block-list event reloads the card later
    notices.clear();
    runTask(profile.deleteFriend(true));
    // A successful delete gives no notice of its own; closing the page is the sign of success.
    EXPECT_EQ(notices, QStringList{FriendProfileState::kNoConversation});
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(accountCallsWhenCleared.isEmpty());

    // With a conversation the clear runs before the request; an unticked box skips it.
    server.on(kBlock, FakeReply::never());
    ConversationSummary conversation;
    profile.setConversation(conversation);
    Started<void> blocking(profile.block(true));
    profilePump();
    // The 2 comes from the block and the delete above. Had this block been sent before the clear,
    // the count would be 3.
    EXPECT_EQ(accountCallsWhenCleared, QList<int>{2}); // not yet this block's request
    EXPECT_TRUE(profile.busy());
    EXPECT_FALSE(profile.canStar());
    EXPECT_FALSE(profile.canRequest());
    server.answerHeld(FakeReply::json(500, R"({"code":500,"msg":"block failed"})"));
    for (int i = 0; i < 50 && !blocking.done(); ++i)
        profilePump();
    ASSERT_TRUE(blocking.done());
    // A failure must release the busy state too, or the delete below could not be tried.
    EXPECT_FALSE(profile.busy());
    EXPECT_TRUE(notices.last().startsWith(QStringLiteral("CoreException(500"))) << notices.last().toStdString();

    runTask(profile.deleteFriend(false));
    // The conversation is still set, but with false nothing is cleared, so the single entry from
    // the block remains while the page closes a second time.
    EXPECT_EQ(accountCallsWhenCleared.size(), 1);
    EXPECT_EQ(closed, 2);
}

TEST_F(FriendProfileStateTest, AFailedDeleteKeepsThePageOpen)
{
    server.on(kDelete, FakeReply::json(500, R"({"code":500,"msg":"delete failed"})"));
    FriendProfileState &profile = loadedFriend();
    runTask(profile.deleteFriend(false));
    // The page closes only after a successful delete; on failure it stays and the notice carries
    // the server's text.
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("delete failed")));
}

TEST(RemarkLengthCounter, CountsAndTellsWhatIsLeft)
{
    // The hint gives maximum minus current: 64 - 3 leaves 61, and 64 - 64 leaves none, which
    // switches to the limit text. A missing maximum counts as 0, so even an empty remark reads 0/0
    // and is at its limit. The focus flag is passed through unchanged and does not affect the
    // texts.
    const QList<std::tuple<int, std::optional<int>, bool, RemarkLengthCounter>> cases = {
        {3, 64, true, {QStringLiteral("3/64"), QStringLiteral("还可输入61字"), true}},
        {63, 64, false, {QStringLiteral("63/64"), QStringLiteral("还可输入1字"), false}},
        {64, 64, true, {QStringLiteral("64/64"), QStringLiteral("已达字数上限"), true}},
        {0, std::nullopt, false, {QStringLiteral("0/0"), QStringLiteral("已达字数上限"), false}},
    };
    for (const auto &[current, maximum, focused, expected] : cases)
        EXPECT_EQ(remarkLengthCounter(current, maximum, focused), expected) << current;
}

} // namespace
} // namespace orvane::test
