/*
 * Checks how a group chat is named and created. The table test calls the naming rules directly;
 * the others push the create page onto a stack and press its button, while the server's route
 * keeps the posted JSON and returns the scripted reply. Replies travel through the real event
 * loop, so tests spin until they show, but the page's time-out and cool-down move only when the
 * manual clock is ticked.
 */
#include "../friends/friends_fixture.h"

#include "manual_time.h"
#include "shot.h"
#include "teams/create/create_team_page.h"
#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

const QString kCreateRoute = QStringLiteral("POST /api/v1/teams");
const QByteArray kCreated = R"({"team_id":"t42","name":"群聊","member_count":1,"conversation_id":420})";

FriendInfo person(const QString &accid, std::optional<QString> nickname, std::optional<QString> remark = {})
{
    FriendInfo f;
    f.accid = accid;
    f.nickname = std::move(nickname);
    f.remark = std::move(remark);
    return f;
}

TEST(CreateTeamRules, TheNameTakesTheFirstThreeNamesAndFitsTheServersLimit)
{
    const QString a30 = QString(30, QChar(0x5F20)); // a 30-character name
    // The fixed text around the names, 与 and 的群聊, takes 4 code units, so a 30-unit name is cut to
    // 26 and the whole comes to 30. After 25 units the separator would be the 26th and last, so it
    // is dropped and the result is 29; an emoji there would need units 26 and 27, so it goes as a
    // whole. A nickname of spaces counts as no name, and a fourth friend is not named.
    const struct
    {
        QList<FriendInfo> picked;
        QString name;
    } cases[] = {
        {{}, QStringLiteral("群聊")},
        {{person(QStringLiteral("ov2"), QStringLiteral("小二")), person(QStringLiteral("ov3"), {}, QStringLiteral("老三")),
          person(QStringLiteral("ov4"), QStringLiteral("阿四")), person(QStringLiteral("ov5"), QStringLiteral("小五"))},
         QStringLiteral("与小二、老三、阿四的群聊")},
        {{person(QStringLiteral("ov2"), QStringLiteral("  "))}, QStringLiteral("与用户的群聊")},
        {{person(QStringLiteral("ov2"), a30)}, QStringLiteral("与") + QString(26, QChar(0x5F20)) + QStringLiteral("的群聊")},
        // A cut that would end on the separator drops it.
        {{person(QStringLiteral("ov2"), QString(25, QChar(0x5F20))), person(QStringLiteral("ov3"), QStringLiteral("李四"))},
         QStringLiteral("与") + QString(25, QChar(0x5F20)) + QStringLiteral("的群聊")},
        // Never half a character: an emoji is two code units.
        {{person(QStringLiteral("ov2"), QString(25, QChar(0x5F20)) + QStringLiteral("😀😀"))},
         QStringLiteral("与") + QString(25, QChar(0x5F20)) + QStringLiteral("的群聊")},
    };
    for (const auto &c : cases) {
        const QString name = autoTeamName(c.picked);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), kTeamNameLimit);
    }
    // The blank id and the creator's own are dropped. The id with a leading space comes out
    // unchanged: blankness is tested, but ids are not trimmed.
    EXPECT_EQ(createTeamMemberIds({QStringLiteral("ov2"), QStringLiteral(" "), QStringLiteral("ov1"),
                                   QStringLiteral(" ov3")},
                                  QStringLiteral("ov1")),
              (QStringList{QStringLiteral("ov2"), QStringLiteral(" ov3")}));
}

// The create page of "ov1" over the loopback product server, its timers on a manual clock.
class CreateTeamTest : public FriendsFixture
{
protected:
    CreateTeamTest()
    {
        friends = {{QStringLiteral("ov2"), QStringLiteral("小二")}, {QStringLiteral("ov3"), QStringLiteral("老三")}};
        // createReply is read when the request arrives, so a test may set it at any time before
        // the press.
        server.on(kCreateRoute, [this](const RecordedRequest &request) {
            posted = QJsonDocument::fromJson(request.body).object();
            return createReply;
        });
    }

    CreateTeamPage *open()
    {
        CreateTeamInputs inputs;
        inputs.screens = screens();
        inputs.timers = &time;
        inputs.enterChat = [this](const ConversationSummary &conversation) {
            // The error is noted at this moment because the page goes away once the chat opens,
            // and its state could not be asked later.
            opened.append(conversation);
            if (page)
                errorAtOpen = page->state()->error();
        };
        page = push(new CreateTeamPage(std::move(inputs)));
        friendsPump();
        return page;
    }

    QString button() const { return find<OvixButton>(QStringLiteral("createTeamSubmit"))->text(); }
    void press() { friendsClick(find(QStringLiteral("createTeamSubmit"))); }
    // Moves the clock first and pumps afterwards, so that the widgets already show what the fired
    // timers changed.
    void tick(int seconds = 1)
    {
        time.advance(std::chrono::seconds(seconds));
        friendsPump();
    }

    ManualTime time;
    FakeReply createReply = FakeReply::ok(kCreated);
    QJsonObject posted;
    QList<ConversationSummary> opened;
    // Starts as a text of its own, so that nullopt proves the chat was opened while the page was
    // alive and had no error.
    std::optional<QString> errorAtOpen = QStringLiteral("unset");
    // Becomes null by itself when the page is deleted, which is how tests see that it went.
    QPointer<CreateTeamPage> page;
};

TEST_F(CreateTeamTest, NobodyPickedMakesAGroupNamedGroupAndOpensItsChat)
{
    open();
    EXPECT_EQ(button(), QStringLiteral("完成(0)"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_create.png")));
    press();
    ASSERT_TRUE(spinUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(posted.value("name").toString(), QStringLiteral("群聊"));
    EXPECT_EQ(posted.value("member_accids").toArray(), QJsonArray());
    EXPECT_EQ(opened[0].id, 420);
    EXPECT_EQ(opened[0].peer.teamId, QStringLiteral("t42"));
    EXPECT_TRUE(opened[0].peer.isTeam());
    // The page is still to be removed when the chat opens; the loop has to run before the pointer
    // is looked at.
    friendsPump();
    EXPECT_FALSE(page) << "the chat took the page's place";
}

TEST_F(CreateTeamTest, PickedFriendsNameTheTeamAndTheOwnIdIsNeverSent)
{
    open();
    // The own id ov1 is put straight into the state. It still counts in the button's 3 and appears
    // in the name as 我; only the posted member list leaves it out.
    page->state()->setPicked({person(QStringLiteral("ov2"), QStringLiteral("小二")),
                              person(QStringLiteral("ov1"), QStringLiteral("我")),
                              person(QStringLiteral("ov3"), QStringLiteral("老三"))});
    friendsPump();
    EXPECT_EQ(button(), QStringLiteral("完成(3)"));
    press();
    ASSERT_TRUE(spinUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(posted.value("name").toString(), QStringLiteral("与小二、我、老三的群聊"));
    EXPECT_EQ(posted.value("member_accids").toArray(), (QJsonArray{QStringLiteral("ov2"), QStringLiteral("ov3")}));
}

TEST_F(CreateTeamTest, A414PutsThePrefixFirstAndTheButtonWaitsTenTicks)
{
    createReply = FakeReply::json(414, R"({"code":414,"msg":"操作太快了"})");
    open();
    press();
    ASSERT_TRUE(spinUntil([this] { return page->state()->error().has_value(); }));
    friendsPump();
    // The server's own msg follows the page's fixed prefix; startsWith leaves open what comes
    // after both.
    const QString error = find<QLabel>(QStringLiteral("createTeamError"))->text();
    EXPECT_TRUE(error.startsWith(QStringLiteral("请求过于频繁，请稍后再试。操作太快了"))) << error.toStdString();
    EXPECT_EQ(button(), QStringLiteral("请 10 秒后再试"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_create_cooldown.png")));
    press();
    EXPECT_EQ(requests(kCreateRoute), 1) << "the button does nothing during the cool-down";
    // Nine ticks count from 9 down to 1, and the tenth, after the loop, brings the normal label
    // back.
    for (int left = 9; left >= 1; --left) {
        tick();
        EXPECT_EQ(button(), QStringLiteral("请 ") + QString::number(left) + QStringLiteral(" 秒后再试"));
    }
    tick();
    EXPECT_EQ(button(), QStringLiteral("完成(0)"));
    EXPECT_FALSE(time.nextDueIn().has_value()) << "the ticker stopped";
}

TEST_F(CreateTeamTest, NoAnswerIn35SecondsTimesOutAndALateTeamStillOpens)
{
    createReply = FakeReply::never();
    open();
    press();
    EXPECT_EQ(button(), QStringLiteral("创建中…"));
    // 34 seconds without an error and one at the 35th pin the limit from both sides.
    tick(34);
    EXPECT_FALSE(page->state()->error());
    tick(1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("createTeamError"))->text(), QStringLiteral("建群超时，请稍后再试"));
    EXPECT_EQ(button(), QStringLiteral("请 10 秒后再试"));
    // The late reply comes 3 seconds into the ten-second cool-down, which must not keep the team
    // from opening.
    tick(3);
    server.answerHeld(FakeReply::ok(kCreated));
    ASSERT_TRUE(spinUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened[0].id, 420);
    EXPECT_EQ(errorAtOpen, std::nullopt) << "the time-out's text went with the late answer";
    // Still one request: the team that opened came from the first call, not from a second try.
    EXPECT_EQ(requests(kCreateRoute), 1);
}

TEST_F(CreateTeamTest, APageClosedMidCreationChangesNothing)
{
    createReply = FakeReply::never();
    open();
    press();
    QPointer<CreateTeamState> state(page->state());
    // The page goes while its request is still held. The late reply and then 40 seconds of clock,
    // past the 35-second limit, must find nothing left that opens a chat.
    stack->pop();
    friendsPump();
    EXPECT_FALSE(state);
    server.answerHeld(FakeReply::ok(kCreated));
    friendsPump();
    tick(40);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace orvane::test
