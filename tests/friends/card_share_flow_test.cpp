/*
 * Drives the card sharing flow from its sheet to the message request, with a loopback server and a
 * scripted team picker. start() launches the flow without waiting for its end; the test then
 * clicks through the sheet and picker, waits for the flow to finish and reads the reported texts
 * and the server's request record. Choosing a friend opens a conversation with them, while
 * choosing a team looks for an existing one in the conversation list. Cancels and a caller deleted
 * midway must end without a report or a message.
 */
#include "friends_fixture.h"

#include "core/transport/core_failures.h"
#include "friends/card_share_flow.h"
#include "friends/friend_picker_page.h"
#include "friends/friend_picker_state.h"
#include "shot.h"

#include <QRegularExpression>

namespace orvane::test {
namespace {

ChatCard contactCard()
{
    ChatCard card;
    card.type = QStringLiteral("contact");
    card.accid = QStringLiteral("ov3");
    card.name = QStringLiteral("周原");
    card.avatar = QStringLiteral("https://cdn.example.test/a/ov3.png");
    return card;
}

ChatCard teamCard()
{
    // The avatar stays unset, and the expected message body has no such key: unset fields are left
    // out, not sent empty.
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t7");
    card.name = QStringLiteral("周末骑行");
    return card;
}

QJsonObject teamRow(qint64 id, const QString &teamId)
{
    // Id 0 is used below for a row known only to IM, which gives no conversation to post to.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("conv_type"), QStringLiteral("team")},
                       {QStringLiteral("peer"), QJsonObject{{QStringLiteral("team_id"), teamId},
                                                            {QStringLiteral("name"), QStringLiteral("群")}}}};
}

QJsonObject personRow(qint64 id, const QString &accid)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("conv_type"), QStringLiteral("p2p")},
                       {QStringLiteral("peer"), QJsonObject{{QStringLiteral("accid"), accid}}}};
}

// A caller's screen on the window's stack that starts the flow, with a server that opens
// one-to-one conversations (id 40 + the account's number) and takes messages into any of them.
class CardShareFlowTest : public FriendsFixture
{
protected:
    CardShareFlowTest()
    {
        // ov1 is the signed-in user, put among the friends so that the picker has someone to leave
        // out.
        friends = {{QStringLiteral("ov1"), QStringLiteral("我自己")},
                   {QStringLiteral("ov2"), QStringLiteral("林晓")},
                   {QStringLiteral("ov4"), QStringLiteral("Anna")}};
        server.on(QStringLiteral("POST /api/v1/conversations"), [](const RecordedRequest &request) {
            const QString peer = QJsonDocument::fromJson(request.body).object().value("peer_accid").toString();
            // The id follows from the account: ov2 has the number 2 and gets 42, ov4 gets 44, and
            // both are among the ids that take messages.
            return FakeReply::ok(friendsJson(personRow(40 + peer.mid(2).toInt(), peer)));
        });
        server.on(QStringLiteral("GET /api/v1/conversations"), [this](const RecordedRequest &) {
            return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("items"), rows}}));
        });
        // 5 and 11 are ids of the team rows below, 42 and 44 those of the friends' conversations.
        // Ids that must not be chosen are answered as well, so a wrong choice shows up as a sent
        // message.
        for (const int id : {5, 11, 42, 44})
            server.on(QStringLiteral("POST /api/v1/conversations/%1/messages").arg(id), [](const RecordedRequest &request) {
                QJsonObject sent = QJsonDocument::fromJson(request.body).object();
                sent.insert(QStringLiteral("id"), 900);
                return FakeReply::ok(friendsJson(sent));
            });
        caller = push(new QWidget);
    }

    void start(ChatCard card, CardSharePickTeam pickTeam = {})
    {
        // Replacing the pointer destroys the previous flow, so tests wait for it to finish before
        // starting another. The callback appends to the fixture's list, which goes on collecting
        // until a test clears it.
        flow = std::make_unique<Started<void>>(recommendShareCard(
            std::move(card), caller, screens(), [this](const QString &text) { reports.append(text); },
            std::move(pickTeam)));
        friendsPump();
    }

    // Clicks a row of the "发送到" sheet.
    void choose(const QString &key)
    {
        ASSERT_TRUE(spinUntil([&] { return find(key); }));
        friendsClick(find(key));
    }

    FriendPickerPage *openPicker()
    {
        choose(QStringLiteral("cardShare-contact"));
        // EXPECT is used because ASSERT cannot return from a function with a result; when the
        // picker does not open the result is null, and callers assert on it.
        EXPECT_TRUE(spinUntil([&] { return top() && top()->objectName() == QStringLiteral("friendPickerPage"); }));
        auto *picker = dynamic_cast<FriendPickerPage *>(top());
        EXPECT_TRUE(picker && spinUntil([picker] { return !picker->state()->loading(); }));
        return picker;
    }

    int messagesSent() const
    {
        int sent = 0;
        // Each match adds 1. The total runs over all flows of a test, so a single flow's share is
        // the difference before and after it.
        for (const RecordedRequest &request : server.requests())
            sent += request.method == "POST" && request.path.endsWith(QStringLiteral("/messages"));
        return sent;
    }

    QJsonObject lastMessage() const
    {
        // Goes from the newest request back, so requests that came after the message do not
        // matter; with no message sent the result is an empty object.
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests()[i].path.endsWith(QStringLiteral("/messages")))
                return QJsonDocument::fromJson(server.requests()[i].body).object();
        return {};
    }

    // Scripted team picking: the team it gives, and whether the caller goes meanwhile.
    CardSharePickTeam teamPicker(std::optional<JoinedTeamItem> team, bool callerLeaves = false)
    {
        // The lambda is a plain function that returns the task of a coroutine. The team is passed
        // by value into that coroutine's frame, so the task does not lean on the lambda's captures
        // while suspended.
        return [this, team, callerLeaves](QWidget *from) -> QCoro::Task<std::optional<JoinedTeamItem>> {
            teamPickedFrom = from;
            // The deletion happens before the task is returned, so the flow gets a valid team when
            // its caller is already gone.
            if (callerLeaves)
                delete caller.data();
            return pickedTeam(team);
        };
    }

    static QCoro::Task<std::optional<JoinedTeamItem>> pickedTeam(std::optional<JoinedTeamItem> team)
    {
        co_return team;
    }

    QPointer<QWidget> caller;
    QJsonArray rows;
    QStringList reports;
    // A plain pointer that is not cleared when the widget dies, so it is fit for comparing only.
    QWidget *teamPickedFrom = nullptr;
    // Declared last so that it is destroyed first: its callback writes to reports.
    std::unique_ptr<Started<void>> flow;
};

TEST_F(CardShareFlowTest, AFriendWithoutAConversationGetsOneAndTheCardWithoutOfferingTheSignedInUser)
{
    start(contactCard());
    {
        ShotFont font;
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("cardShare-team")); }));
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_card_share_sheet.png")));
    }
    FriendPickerPage *picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->state()->args().title, QStringLiteral("选择联络人"));
    EXPECT_TRUE(picker->state()->args().singlePick);
    QStringList offered;
    for (const FriendInfo &person : picker->state()->shown())
        offered.append(person.accid);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("ov2"), QStringLiteral("ov4")}));

    picker->clickFriend(QStringLiteral("ov2"));
    ASSERT_TRUE(flow->waitDone());
    EXPECT_EQ(reports, QStringList{kCardShareSent});
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 1);
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations/42/messages")), 1);

    const QJsonObject body = lastMessage();
    QStringList keys = body.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("card"), QStringLiteral("client_msg_id"), QStringLiteral("kind")}));
    EXPECT_EQ(body.value("kind").toString(), QStringLiteral("card"));
    const QString id = body.value("client_msg_id").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^card-[0-9a-f]+$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_LE(id.size(), 64);
    EXPECT_EQ(body.value("card").toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("contact")},
                           {QStringLiteral("accid"), QStringLiteral("ov3")},
                           {QStringLiteral("name"), QStringLiteral("周原")},
                           {QStringLiteral("avatar"), QStringLiteral("https://cdn.example.test/a/ov3.png")}}));
}

TEST_F(CardShareFlowTest, ATeamCardGoesToTheFirstServerRowOfThePickedTeamOrReportsThatThereIsNone)
{
    struct Case
    {
        const char *name;
        QJsonArray rows;
        QString report;
        QString postedTo; // empty: nothing is sent
    };
    // An account that happens to read t7 must not pass for the team. In the last case row 0 is
    // skipped and 11 wins over 5 because it comes first, not by size.
    const Case cases[] = {
        {"only an IM row", {teamRow(0, QStringLiteral("t7"))}, kCardShareNoTeamConversation, {}},
        {"another team and a person", {teamRow(5, QStringLiteral("t8")), personRow(44, QStringLiteral("t7"))},
         kCardShareNoTeamConversation, {}},
        {"first server row", {teamRow(0, QStringLiteral("t7")), teamRow(11, QStringLiteral("t7")), teamRow(5, QStringLiteral("t7"))},
         kCardShareSent, QStringLiteral("POST /api/v1/conversations/11/messages")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rows = c.rows;
        reports.clear();
        const int sentBefore = messagesSent();
        // The picked id has blanks around it and still has to match t7 in the rows.
        start(teamCard(), teamPicker(JoinedTeamItem{QStringLiteral(" t7 "), QStringLiteral("周末骑行"), 3, {}}));
        choose(QStringLiteral("cardShare-team"));
        ASSERT_TRUE(flow->waitDone());
        EXPECT_EQ(teamPickedFrom, caller.data());
        EXPECT_EQ(reports, QStringList{c.report});
        EXPECT_EQ(messagesSent() - sentBefore, c.postedTo.isEmpty() ? 0 : 1);
        if (!c.postedTo.isEmpty()) {
            EXPECT_EQ(server.count(c.postedTo), 1);
            EXPECT_EQ(lastMessage().value("card").toObject(),
                      (QJsonObject{{QStringLiteral("type"), QStringLiteral("team")},
                                   {QStringLiteral("team_id"), QStringLiteral("t7")},
                                   {QStringLiteral("name"), QStringLiteral("周末骑行")}}));
        }
    }
}

TEST_F(CardShareFlowTest, ServerFailuresAreReportedAsTheirUserText)
{
    // Replaces the handler that opens conversations, so the flow fails before it has an id to post
    // to.
    server.on(QStringLiteral("POST /api/v1/conversations"), failure());
    start(contactCard());
    FriendPickerPage *picker = openPicker();
    ASSERT_TRUE(picker);
    picker->clickFriend(QStringLiteral("ov4"));
    ASSERT_TRUE(flow->waitDone());
    EXPECT_EQ(reports, QStringList{QStringLiteral("服务器开小差了")});
    EXPECT_EQ(messagesSent(), 0);

    reports.clear();
    server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::close());
    start(teamCard(), teamPicker(JoinedTeamItem{QStringLiteral("t7"), {}, 0, {}}));
    choose(QStringLiteral("cardShare-team"));
    ASSERT_TRUE(flow->waitDone());
    EXPECT_EQ(reports, QStringList{kNetworkUnavailableText});
    EXPECT_EQ(messagesSent(), 0);
}

TEST_F(CardShareFlowTest, EveryCancelEndsSilently)
{
    // With a matching row in place, a flow that went on after a cancel would find a conversation
    // and send.
    rows = {teamRow(11, QStringLiteral("t7"))};
    const std::function<void()> cancels[] = {
        // The sheet closed without a choice.
        [this] {
            start(contactCard());
            ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("cardShare-contact")); }));
            TwinShower::popNearest(find(QStringLiteral("cardShare-contact")), {});
            friendsPump();
        },
        // The friend picker left with its back control.
        [this] {
            start(contactCard());
            ASSERT_TRUE(openPicker());
            stack->maybePop();
            friendsPump();
        },
        // No team picked.
        [this] {
            start(teamCard(), teamPicker(std::nullopt));
            choose(QStringLiteral("cardShare-team"));
        },
        // Nothing to pick teams with.
        [this] {
            start(teamCard());
            choose(QStringLiteral("cardShare-team"));
        },
    };
    int index = 0;
    // Each entry starts its own flow and takes it to the cancel; the checks after it are shared.
    // The server counts can stay absolute since none of the flows may send anything.
    for (const auto &cancel : cancels) {
        SCOPED_TRACE(index++);
        cancel();
        ASSERT_TRUE(flow->waitDone());
        EXPECT_FALSE(flow->error());
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 0);
        EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/conversations")), 0);
        EXPECT_EQ(messagesSent(), 0);
        EXPECT_EQ(top(), caller.data());
    }
}

TEST_F(CardShareFlowTest, TheCallerGoneMidFlowEndsWithoutSending)
{
    rows = {teamRow(11, QStringLiteral("t7"))};
    // Gone while the friend picker is open: the pick that follows sends nothing.
    start(contactCard());
    FriendPickerPage *picker = openPicker();
    ASSERT_TRUE(picker);
    // Deleting the caller may take the picker with it, so the pick is made only if the picker is
    // still there; the flow has to finish either way.
    QPointer<FriendPickerPage> open(picker);
    delete caller.data();
    friendsPump();
    if (open)
        open->clickFriend(QStringLiteral("ov2"));
    ASSERT_TRUE(flow->waitDone());

    // Gone while the team is picked.
    caller = push(new QWidget);
    start(teamCard(), teamPicker(JoinedTeamItem{QStringLiteral("t7"), {}, 0, {}}, true));
    choose(QStringLiteral("cardShare-team"));
    ASSERT_TRUE(flow->waitDone());

    // Gone with the sheet open.
    caller = push(new QWidget);
    start(contactCard());
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("cardShare-contact")); }));
    delete caller.data();
    friendsPump();
    // The sheet may have closed with its caller. If it is still up, it is answered with a real
    // choice, which the flow must not act on.
    if (QWidget *row = find(QStringLiteral("cardShare-contact")))
        TwinShower::popNearest(row, QVariant(kCardShareToContact));
    ASSERT_TRUE(flow->waitDone());

    // Nothing is cleared between the three parts, so these checks cover all of them.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 0);
    EXPECT_EQ(messagesSent(), 0);
}

} // namespace
} // namespace orvane::test
