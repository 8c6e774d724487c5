/*
 * Tests the add-friend page, the search state behind it, and friendlyError(), which turns a
 * failure into the text shown to the user. A search asks the team lookup first, and a 404 there
 * passes the same text on to the account lookup. A found person is opened at once; a found team is
 * either opened, if the user is a member, or shown as a card with an application form. Replies are
 * often held back to look at the page in the middle of a call, so routes must be scripted before
 * the action that requests them. The request log proves the order and number of calls.
 */
#include "friends_fixture.h"

#include "core/base/ovix_qr.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "friends/add_friend_page.h"
#include "friends/add_friend_state.h"
#include "friends/friendly_error.h"
#include "shot.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/qr_code_card.h"

namespace orvane::test {
namespace {

// The placeholder takes the text that was searched, after trimming, whether it is a team number or
// an account.
const QString kLookupOf = QStringLiteral("GET /api/v1/teams/%1/lookup");
const QString kCardOf = QStringLiteral("GET /api/v1/users/%1/card");
// Names t77, the id in the reply of team(), while the tests search for numbers such as 10077: an
// application goes to the id the lookup returned, not to the number typed.
const QString kApply = QStringLiteral("POST /api/v1/teams/t77/join-applications");

TEST(FriendlyError, FixedTextsByStatusElseTheMaskedServerText)
{
    // Opens the text for 414, 416, 429 and 500, with the server's own text, if there is one, put
    // directly after it.
    const QString busy = QStringLiteral("请求过于频繁，请稍后再试。");
    const QString secret = QStringLiteral("token=abc123");
    // A 400 or 404 shows the server's text and falls back to a fixed one when it is blank or
    // empty. A 401 shows its fixed text whatever the server says. A status without a rule of its
    // own, such as 403, shows the server's text alone, and a StateError its description. Exception
    // pointers let both types share one table.
    const QList<std::tuple<std::exception_ptr, QString>> cases = {
        {std::make_exception_ptr(CoreException(400, QStringLiteral(" 账号格式不对 "))), QStringLiteral("账号格式不对")},
        {std::make_exception_ptr(CoreException(400, QStringLiteral("  "))), QStringLiteral("请求参数有误")},
        {std::make_exception_ptr(CoreException(401, QStringLiteral("unauthorized"))), QStringLiteral("登录已失效，请重新登录")},
        {std::make_exception_ptr(CoreException(404, QStringLiteral("群不存在"))), QStringLiteral("群不存在")},
        {std::make_exception_ptr(CoreException(404, QString())), QStringLiteral("用户或好友不存在")},
        {std::make_exception_ptr(CoreException(414, QStringLiteral("太长"))), busy + QStringLiteral("太长")},
        {std::make_exception_ptr(CoreException(416, QStringLiteral("x"))), busy + QStringLiteral("x")},
        {std::make_exception_ptr(CoreException(429, QString())), busy},
        {std::make_exception_ptr(CoreException(500, QStringLiteral("服务器开小差了"))), busy + QStringLiteral("服务器开小差了")},
        {std::make_exception_ptr(CoreException(403, QStringLiteral("没有权限"))), QStringLiteral("没有权限")},
        {std::make_exception_ptr(StateError(QStringLiteral("群列表失败 code=7"))), QStringLiteral("群列表失败 code=7")},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(friendlyError(failure), text) << text.toStdString();
    // Server texts and descriptions are masked; the fixed texts are not touched.
    for (const qint64 status : {400, 404, 500, 403}) {
        // 401 is not in this list because its fixed text drops the server's words. The marker is
        // checked besides the missing secret, so dropping the text altogether would not pass for
        // masking.
        const QString shown = friendlyError(std::make_exception_ptr(CoreException(status, secret)));
        EXPECT_FALSE(shown.contains(QStringLiteral("abc123"))) << status;
        EXPECT_TRUE(shown.contains(QStringLiteral("[已遮蔽]"))) << status;
    }
    EXPECT_FALSE(friendlyError(std::make_exception_ptr(StateError(secret))).contains(QStringLiteral("abc123")));
}

// The add-friend page over the loopback server: the own profile, a team lookup and a user card
// as scripted; found people and joined teams are recorded instead of opened.
class AddFriendTest : public FriendsFixture
{
protected:
    // Set before a page exists, because the page asks for the profile on opening. A test that
    // needs another answer scripts the route again before its push.
    AddFriendTest()
    {
        server.on(QStringLiteral("GET /api/v1/me/profile"),
                  FakeReply::ok(R"({"accid":"ov1","nickname":"一号","avatar_url":null})"));
    }

    // The e-mail given here is what the own card shows as the account. No openRadar is set, so a
    // test that wants the radar row adds it to the result.
    FriendScreens addScreens()
    {
        FriendScreens given = screens();
        given.session.email = QStringLiteral("one@example.com");
        given.openPerson = [this](const FriendOpening &opening) { opened.append(opening); };
        given.openJoinedTeam = [this](const QString &teamId, const QString &name) { joined.append({teamId, name}); };
        return given;
    }

    // The flag picks the path after the lookup: true opens the conversation, false leaves the team
    // card with its form. The name can be blank to try the fallback to the id.
    static FakeReply team(bool member, const QString &name = QStringLiteral("周末羽毛球"))
    {
        return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("team_id"), QStringLiteral("t77")},
                                                     {QStringLiteral("name"), name},
                                                     {QStringLiteral("member_count"), 12},
                                                     {QStringLiteral("already_member"), member}}));
    }

    // The accid is a parameter so that a test can put blanks around it and see them trimmed.
    static FakeReply card(const QString &accid)
    {
        return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("accid"), accid},
                                                     {QStringLiteral("nickname"), QStringLiteral("九")},
                                                     {QStringLiteral("avatar_url"), QStringLiteral("/a/9.png")},
                                                     {QStringLiteral("email"), QStringLiteral("nine@example.com")}}));
    }

    // Returns only after the profile has arrived, so it suits tests whose profile route succeeds;
    // with a failing one the wait would run out. Such tests push the page themselves.
    AddFriendPage *open()
    {
        auto *page = push(new AddFriendPage(addScreens()));
        EXPECT_TRUE(spinUntil([page] { return page->state()->profile().has_value(); }));
        friendsPump();
        return page;
    }

    // Types the query and presses "搜索".
    void searchFor(const QString &query)
    {
        auto *field = find<QLineEdit>(QStringLiteral("addSearch-query"));
        ASSERT_TRUE(field);
        // Replaces whatever an earlier search left in the field, so the helper can be used
        // repeatedly on one page.
        field->setText(query);
        friendsClick(find(QStringLiteral("addSearch-go")));
    }

    // The text of a shown label, in UTF-8 so that a failure names it.
    std::string text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        // A missing label and a hidden one give the same mark, so comparing with an expected text
        // also checks that the label can be seen.
        return label && label->isVisible() ? label->text().toStdString() : "<none>";
    }

    bool shown(const QString &key) const
    {
        const QWidget *widget = find(key);
        // isVisible() is also false when a parent is hidden, so a label inside a hidden area
        // counts as not shown.
        return widget && widget->isVisible();
    }

    // The face on the own card. The avatar has no meta-object of its own: findChild would take
    // any widget for one.
    const OvixAvatar *ownAvatar() const
    {
        // Hidden avatars are passed over, and null means the card shows none.
        for (const QWidget *child : find(QStringLiteral("addCard"))->findChildren<QWidget *>())
            if (const auto *avatar = dynamic_cast<const OvixAvatar *>(child); avatar && avatar->isVisible())
                return avatar;
        return nullptr;
    }

    QList<FriendOpening> opened;
    QList<std::pair<QString, QString>> joined;
};

TEST_F(AddFriendTest, BlankAndOverlongQueriesAreRefusedWithoutARequest)
{
    struct Case
    {
        QString query;
        std::optional<QString> error; // none: the text is searched
    };
    // One character that takes two code units in a QString, which tells a limit counted in
    // characters from one counted by size().
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 121 letters are refused with or without blanks around them and 120 go through, so the limit
    // is 120 inclusive, measured on the trimmed text.
    const QList<Case> cases = {
        {QStringLiteral("   "), QStringLiteral("请输入账号或群号")},
        {QString(), QStringLiteral("请输入账号或群号")},
        {QString(121, u'a'), QStringLiteral("输入过长，请缩短后再搜")},
        {QStringLiteral("  ") + QString(121, u'a') + QStringLiteral("  "), QStringLiteral("输入过长，请缩短后再搜")},
        {QString(120, u'a'), std::nullopt},
        {QStringLiteral(" ") + QString(120, u'b') + QStringLiteral(" "), std::nullopt}, // trimmed first
        {emoji.repeated(120), std::nullopt}, // 240 code units, 120 characters
    };
    for (const Case &c : cases) {
        // A state without a page and new for each case: no error carries over, and the log grows
        // by the search alone.
        AddFriendState state(addScreens());
        state.setQuery(c.query);
        // Requests of earlier cases stay in the log, so this is both the count to compare with and
        // the index of the first new request.
        const int before = int(server.requests().size());
        runTask(state.search());
        if (c.error) {
            EXPECT_EQ(state.error(), c.error) << c.query.size();
            EXPECT_EQ(int(server.requests().size()), before) << "nothing asked for " << c.query.size();
            EXPECT_FALSE(state.hint());
        } else {
            // No route is scripted for the accepted queries. How the search ends does not matter
            // here, only that its first request is the team lookup for the trimmed text.
            ASSERT_GT(int(server.requests().size()), before) << c.query.size();
            EXPECT_EQ(server.requests().at(before).path, QStringLiteral("/api/v1/teams/") + c.query.trimmed()
                                                             + QStringLiteral("/lookup"));
        }
    }
}

TEST_F(AddFriendTest, ATeamLookupFailureOtherThan404ShowsItsTextAndTriesNoAccount)
{
    server.on(kLookupOf.arg(QStringLiteral("10086")), FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    // The account lookup would succeed if it were made, so the empty list of opened people below
    // shows that the search stopped at the team lookup.
    server.on(kCardOf.arg(QStringLiteral("10086")), card(QStringLiteral("ov10086")));
    open();
    searchFor(QStringLiteral("10086"));
    ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addSearch-error")); }));
    // This is the busy sentence followed by the server's message, the form friendlyError() gives
    // to a 500.
    EXPECT_EQ(text(QStringLiteral("addSearch-error")), "请求过于频繁，请稍后再试。服务器开小差了");
    EXPECT_EQ(requests(kCardOf.arg(QStringLiteral("10086"))), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("addSearch-opening")));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-hit")));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-guide")));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-loading")));
    // The own card, which is hidden while a lookup runs, is back beside the error.
    EXPECT_TRUE(shown(QStringLiteral("addCard")));
}

TEST_F(AddFriendTest, AnUnknownTeamNumberIsLookedUpAsAnAccountAndThePersonOpensAsFoundBySearch)
{
    const QString mail = QStringLiteral("nine@example.com");
    server.on(kLookupOf.arg(mail), FakeReply::json(404, R"({"code":404,"msg":"群不存在"})"));
    // The blanks around the accid must be gone when the person is opened, or the same account
    // would be known under two ids.
    server.on(kCardOf.arg(mail), card(QStringLiteral(" ov9 ")));
    open();
    searchFor(QStringLiteral("  ") + mail);
    ASSERT_TRUE(spinUntil([this] { return !opened.isEmpty(); }));
    ASSERT_EQ(opened.size(), 1);
    const FriendOpening &nine = opened.first();
    EXPECT_EQ(nine.person.accid, QStringLiteral("ov9"));
    EXPECT_EQ(nine.person.nickname, QStringLiteral("九"));
    EXPECT_EQ(nine.person.avatarUrl, QStringLiteral("/a/9.png"));
    // The card reply says nothing about a star or a friendship, so a person found by search starts
    // with neither.
    EXPECT_FALSE(nine.person.starred);
    EXPECT_FALSE(nine.initiallyFriend);
    EXPECT_TRUE(nine.shareCard);
    EXPECT_EQ(nine.accountEmail, mail);
    EXPECT_EQ(nine.sourceLabel, QStringLiteral("对方通过搜索添加"));
    // The team lookup came first, and the account only after it answered 404.
    QStringList order;
    // The profile request belongs to opening the page, not to the search, and is left out of the
    // order.
    for (const RecordedRequest &request : server.requests())
        if (!request.path.startsWith(QStringLiteral("/api/v1/me")))
            order.append(request.path);
    EXPECT_EQ(order, (QStringList{QStringLiteral("/api/v1/teams/") + mail + QStringLiteral("/lookup"),
                                  QStringLiteral("/api/v1/users/") + mail + QStringLiteral("/card")}));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-error")));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-opening")));
    EXPECT_TRUE(shown(QStringLiteral("addSearch-guide")));
}

TEST_F(AddFriendTest, AnAccountThatCannotBeFoundSaysWhy)
{
    // Here a 404 gets a text of its own, not the server's "user not found", which friendlyError()
    // would show. A successful reply with a blank accid counts as not found too, as there would be
    // nobody to open. The other failures read as in friendlyError().
    const QList<std::pair<FakeReply, QString>> cases = {
        {FakeReply::json(404, R"({"code":404,"msg":"user not found"})"), QStringLiteral("未找到该用户")},
        {FakeReply::json(401, R"({"code":401,"msg":"unauthorized"})"), QStringLiteral("登录已失效，请重新登录")},
        {FakeReply::ok(R"({"accid":"  ","nickname":"空"})"), QStringLiteral("未找到该用户")},
        {FakeReply::json(400, R"({"code":400,"msg":"账号格式不对"})"), QStringLiteral("账号格式不对")},
    };
    // Stays the same for all cases, so each search passes the team step and its outcome depends on
    // the card reply alone.
    server.on(kLookupOf.arg(QStringLiteral("who")), FakeReply::json(404, "{}"));
    open();
    for (const auto &[reply, error] : cases) {
        // Scripting the same route again replaces its reply, so one page can go through all cases.
        server.on(kCardOf.arg(QStringLiteral("who")), reply);
        searchFor(QStringLiteral("who"));
        ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addSearch-error")); })) << error.toStdString();
        EXPECT_EQ(text(QStringLiteral("addSearch-error")), error.toStdString());
        EXPECT_FALSE(shown(QStringLiteral("addResult-team")));
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AddFriendTest, AFoundTeamIsAppliedForOnceWhilePressedTwice)
{
    // Both calls are held, so the page can be examined first during the lookup and later during
    // the application.
    server.on(kLookupOf.arg(QStringLiteral("10077")), FakeReply::never());
    server.on(kApply, FakeReply::never());
    open();
    searchFor(QStringLiteral("10077"));
    ASSERT_TRUE(spinUntil([this] { return requests(kLookupOf.arg(QStringLiteral("10077"))) == 1; }));
    // While the lookup runs the area shows the indicator alone.
    EXPECT_TRUE(shown(QStringLiteral("addSearch-loading")));
    EXPECT_EQ(text(QStringLiteral("addSearch-opening")), "打开中");
    EXPECT_FALSE(shown(QStringLiteral("addSearch-guide")));
    EXPECT_FALSE(shown(QStringLiteral("addCard")));
    // Without an action the button cannot start a second search while the first one runs.
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("addSearch-go"))->hasAction());
    // The lookup is the one waiting at this point; the application has not been sent yet, so it is
    // not answered by this.
    server.answerHeld(team(false));
    ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addResult-team")); }));
    EXPECT_FALSE(shown(QStringLiteral("addSearch-loading")));
    EXPECT_EQ(text(QStringLiteral("addSearch-hit")), "已找到群聊");
    EXPECT_EQ(text(QStringLiteral("addResult-team-name")), "周末羽毛球");
    EXPECT_EQ(text(QStringLiteral("addResult-team-count")), "12 人");
    EXPECT_FALSE(shown(QStringLiteral("addSearch-guide")));
    // The user is no member of this team, so nothing may be opened on its own.
    EXPECT_TRUE(joined.isEmpty());
    {
        // The block ends the font with the picture, before the test goes on.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("add_friend_team.png")));
    }

    auto *message = find<QLineEdit>(QStringLiteral("addSearch-message"));
    ASSERT_TRUE(message);
    message->setFocus();
    // Typed with blanks at both ends: the request must carry the trimmed message, while the field
    // keeps what was typed.
    friendsType(message, QStringLiteral("  我是一号  "));
    auto *apply = find<OvixButton>(QStringLiteral("addTeam-apply"));
    ASSERT_TRUE(apply);
    // The two clicks follow each other directly, with no pumping between them, so the second must
    // be stopped by state that the first one set at once.
    QTest::mouseClick(apply, Qt::LeftButton);
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([this] { return requests(kApply) == 1; }));
    // Gives a second application time to reach the server before the count is taken again.
    friendsPump();
    EXPECT_EQ(requests(kApply), 1);
    EXPECT_EQ(apply->text(), QStringLiteral("提交中"));
    EXPECT_FALSE(apply->hasAction());
    EXPECT_FALSE(find<OvixButton>(QStringLiteral("addSearch-go"))->hasAction()) << "no search while submitting";
    // The log's last request is the application, since no search can start while it is being
    // submitted.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("message").toString(), QStringLiteral("我是一号"));

    server.answerHeld(FakeReply::ok(R"({"id":5,"team_id":"t77","status":"pending"})"));
    ASSERT_TRUE(spinUntil([this] { return toasts().contains(QStringLiteral("入群申请已发送")); }));
    // The card and the message stay for another try.
    EXPECT_TRUE(shown(QStringLiteral("addResult-team")));
    EXPECT_EQ(message->text(), QStringLiteral("  我是一号  "));
    EXPECT_EQ(apply->text(), QStringLiteral("申请入群"));
    // With the reply handled, both buttons work again; the guard holds for the running call only
    // and does not forbid a later application.
    EXPECT_TRUE(apply->hasAction());
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("addSearch-go"))->hasAction());
}

TEST_F(AddFriendTest, AFailedApplicationKeepsTheTeamAndShowsTheErrorAndABlankMessageSendsEmpty)
{
    // A name of blanks, to show that the card then falls back to the team id.
    server.on(kLookupOf.arg(QStringLiteral("10077")), team(false, QStringLiteral("  ")));
    server.on(kApply, FakeReply::json(403, R"({"code":403,"msg":"该群不接受申请"})"));
    open();
    searchFor(QStringLiteral("10077"));
    ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addResult-team")); }));
    EXPECT_EQ(text(QStringLiteral("addResult-team-name")), "t77") << "a blank name shows the id";
    find<QLineEdit>(QStringLiteral("addSearch-message"))->setText(QStringLiteral("   "));
    friendsClick(find(QStringLiteral("addTeam-apply")));
    ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addSearch-error")); }));
    EXPECT_EQ(text(QStringLiteral("addSearch-error")), "该群不接受申请");
    EXPECT_TRUE(shown(QStringLiteral("addResult-team")));
    // The default differs from an empty string, so this tells a message sent empty from a key that
    // was left out: toString() returns the default when there is no string.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("message").toString(QStringLiteral("<absent>")),
              QString());
}

TEST_F(AddFriendTest, ATeamTheUserBelongsToOpensItsConversation)
{
    server.on(kLookupOf.arg(QStringLiteral("10077")), team(true));
    open();
    searchFor(QStringLiteral("10077"));
    ASSERT_TRUE(spinUntil([this] { return !joined.isEmpty(); }));
    EXPECT_EQ(joined, (QList<std::pair<QString, QString>>{{QStringLiteral("t77"), QStringLiteral("周末羽毛球")}}));
    EXPECT_EQ(text(QStringLiteral("addSearch-hit")), "已跳转");
    // The card stays after the jump, so the result is still there when the user comes back.
    EXPECT_TRUE(shown(QStringLiteral("addResult-team")));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AddFriendTest, TheRadarRowAndTheOwnCardOpenThroughTheScreens)
{
    QList<QWidget *> radarFrom;
    QList<std::tuple<QWidget *, QString, std::optional<QString>>> qrOpened;
    FriendScreens given = addScreens();
    given.openRadar = [&radarFrom](QWidget *from) { radarFrom.append(from); };
    given.openMyQr = [&qrOpened](QWidget *from, const QString &name, const std::optional<QString> &line) {
        qrOpened.append({from, name, line});
    };
    // open() builds its own screens, so a page with extra openings is pushed by hand with the same
    // wait for the profile.
    auto *page = push(new AddFriendPage(std::move(given)));
    ASSERT_TRUE(spinUntil([page] { return page->state()->profile().has_value(); }));
    friendsPump();
    ASSERT_TRUE(shown(QStringLiteral("addRadar")));
    friendsClick(find(QStringLiteral("addRadar")));
    // The page passes itself as the starting widget, as it does for the code page below.
    EXPECT_EQ(radarFrom, QList<QWidget *>{page});
    friendsClick(find(QStringLiteral("addCard")));
    ASSERT_EQ(qrOpened.size(), 1);
    EXPECT_EQ(std::get<0>(qrOpened[0]), page);
    EXPECT_EQ(std::get<1>(qrOpened[0]), QStringLiteral("一号"));
    // The opening receives the bare address, whereas the card puts the label "账号：" in front of it.
    EXPECT_EQ(std::get<2>(qrOpened[0]), std::optional<QString>(QStringLiteral("one@example.com")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("add_friend_page_radar_row.png")));
    }
}

TEST_F(AddFriendTest, TheOwnCardCarriesTheAddCodeOfTheAccountAndItsFallbacks)
{
    // Replaces the reply set in the constructor. open() is not used, because it waits for a
    // profile that will not come here.
    server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::json(500, "{}"));
    auto *page = push(new AddFriendPage(addScreens()));
    // No profile will appear, so the request itself is awaited and its failure is then pumped
    // through.
    ASSERT_TRUE(spinUntil([this] { return requests(QStringLiteral("GET /api/v1/me/profile")) == 1; }));
    friendsPump();
    // Without a profile: "用户" with its first character.
    EXPECT_EQ(text(QStringLiteral("addCardName")), "用户");
    const OvixAvatar *avatar = ownAvatar();
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->spec().name.toStdString(), "用");
    EXPECT_EQ(avatar->spec().size, 40);
    EXPECT_EQ(text(QStringLiteral("addCardAccount")), "账号：one@example.com");
    auto *qr = find<QrCodeCard>(QStringLiteral("addCardQr"));
    ASSERT_TRUE(qr);
    // The code is complete although the profile failed, so it must not depend on that reply.
    EXPECT_EQ(qr->payload().toStdString(), ovixAddQrData(QStringLiteral("ov1")).toStdString());
    EXPECT_EQ(qr->code().size(), QSize(128, 128));
    EXPECT_TRUE(shown(QStringLiteral("addSearch-guide")));
    EXPECT_EQ(text(QStringLiteral("addSearch-guide")), "输入账号加朋友，或输入群号申请入群。对方同意后才会加上。");
    // Screens without a radar leave its row out rather than show it dead.
    EXPECT_FALSE(shown(QStringLiteral("addRadar")));

    // A profile that arrives later names the card.
    server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1","nickname":"一号"})"));
    // Loads again on the state of the page already shown, so the card has to update in place.
    // runTask() lets the call end before the checks.
    runTask(page->state()->loadProfile());
    friendsPump();
    EXPECT_EQ(text(QStringLiteral("addCardName")), "一号");
    // Looked up again instead of using the pointer from above, since the card may have replaced
    // its avatar.
    ASSERT_TRUE(ownAvatar());
    EXPECT_EQ(ownAvatar()->spec().name.toStdString(), "一");
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("add_friend_page.png")));
    }

    // Without an e-mail there is no account line; signed out the card says "未登录".
    FriendScreens bare = addScreens();
    // An empty session has neither an account nor an e-mail, which covers both fallbacks with one
    // state and no page.
    bare.session = SessionInfo{};
    AddFriendState out(bare);
    EXPECT_EQ(out.displayName().toStdString(), "未登录");
    EXPECT_FALSE(out.accountLine());
}

TEST_F(AddFriendTest, TheKeyboardsSearchActionSearchesAndTheMessageStopsAt150Characters)
{
    server.on(kLookupOf.arg(QStringLiteral("10077")), team(false));
    open();
    auto *field = find<QLineEdit>(QStringLiteral("addSearch-query"));
    field->setFocus();
    friendsType(field, QStringLiteral("10077"));
    // The search button is not touched in this test, so the result can come only from the Return
    // key.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addResult-team")); }));
    auto *message = find<QLineEdit>(QStringLiteral("addSearch-message"));
    message->setFocus();
    friendsType(message, QString(149, u'字'));
    // Typed at 149 characters, two more meet a limit of 150: the first fits and the second is
    // dropped, rather than both being refused.
    friendsType(message, QStringLiteral("尾巴"));
    EXPECT_EQ(message->text(), QString(149, u'字') + QStringLiteral("尾"));
}

// The page goes while each of its calls runs: nothing lands on it afterwards.
TEST_F(AddFriendTest, APageClosedWhileItsCallsRunIsLeftAlone)
{
    // Each pass stalls one of these calls and lets those before it succeed, so the page is closed
    // at a different point each time.
    const QList<QString> stalled = {QStringLiteral("GET /api/v1/me/profile"), kLookupOf.arg(QStringLiteral("q1")),
                                    kCardOf.arg(QStringLiteral("q1")), kApply};
    for (const QString &route : stalled) {
        // The working replies are set anew in each pass because the pass before replaced one of
        // them. The stalled route must come last, or its working reply would win.
        server.on(QStringLiteral("GET /api/v1/me/profile"), FakeReply::ok(R"({"accid":"ov1"})"));
        server.on(kLookupOf.arg(QStringLiteral("q1")), FakeReply::json(404, "{}"));
        server.on(kLookupOf.arg(QStringLiteral("10077")), team(false));
        server.on(kCardOf.arg(QStringLiteral("q1")), card(QStringLiteral("ov9")));
        server.on(kApply, FakeReply::ok("{}"));
        server.on(route, FakeReply::never());
        // Earlier passes may have used the same route, so the wait below looks for one request
        // more than before.
        const int before = requests(route);
        // A QPointer turns null when the page is deleted, so the test can tell that it is really
        // gone and not just off the stack.
        QPointer<AddFriendPage> page = push(new AddFriendPage(addScreens()));
        // An application needs a found team first. The profile needs no action, as the page asks
        // for it on opening, and the other two calls start with a search for q1, whose 404 leads
        // on to the account.
        if (route == kApply) {
            searchFor(QStringLiteral("10077"));
            ASSERT_TRUE(spinUntil([this] { return shown(QStringLiteral("addResult-team")); }));
            friendsClick(find(QStringLiteral("addTeam-apply")));
        } else if (route != QStringLiteral("GET /api/v1/me/profile")) {
            searchFor(QStringLiteral("q1"));
        }
        ASSERT_TRUE(spinUntil([&] { return requests(route) == before + 1; })) << route.toStdString();
        stack->maybePop();
        friendsPump();
        // Must hold before the reply is released; otherwise the late answer would meet a living
        // page and prove nothing.
        ASSERT_FALSE(page) << route.toStdString();
        // A card for ov9 would open a person if the stalled account lookup still acted on it, and
        // a successful application would show a toast. Both lists must therefore stay empty.
        server.answerHeld(route == kApply ? FakeReply::ok("{}") : card(QStringLiteral("ov9")));
        friendsPump();
        EXPECT_TRUE(opened.isEmpty()) << route.toStdString();
        EXPECT_TRUE(toasts().isEmpty()) << route.toStdString();
    }
}

} // namespace
} // namespace orvane::test
