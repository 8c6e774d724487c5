/*
 * Drives the console of team t77 through its widgets over the loopback server, and checks both
 * what the user sees and what is sent. The page tests follow one path: register replies, open the
 * console for a role, wait for the load, click widgets by object name, then compare toasts,
 * request counts and bodies. Replies have to be registered before the action that triggers the
 * request, and counts are mostly compared with a value taken just before that action. The clear
 * outcome text, the quota status line and the checks of the owner's send form are tested directly,
 * without opening the page.
 */
#include "team_console_fixture.h"

#include "shot.h"
#include "teams/console/team_console_rules.h"
#include "teams/console/team_quota_status.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QPlainTextEdit>
#include <QVariantAnimation>

namespace orvane::test {
namespace {

using TeamConsoleTest = TeamConsoleFixture;

// Each route is the method and path in one string. The same string registers a reply, counts
// requests and looks up a body, so a changed path needs changing just here.
const QString kClearRoute = QStringLiteral("POST /api/v1/teams/t77/clear-messages");
const QString kMuteRoute = QStringLiteral("PATCH /api/v1/teams/t77/chat-banned");
// Shared by the three switches and the team icon, so a test that counts patches has to take the
// count just before its own action.
const QString kPatchRoute = QStringLiteral("PATCH /api/v1/teams/t77");
const QString kWipeRoute = QStringLiteral("POST /api/v1/teams/t77/memory-wipe");
const QString kUpgradeRoute = QStringLiteral("POST /api/v1/teams/t77/upgrade-requests");

// Every item of the console, with whether the role shows it.
struct RoleItems
{
    // The role tables fill these flags by position, so a new flag must be added at the same place
    // in each table. Some flags stand for more than one widget: edit also covers the icon change,
    // joinRequests the upgrade application, and muteAll the owner's send entry.
    bool limit, quotaLine, overflow, edit, joinRequests, adminEntry, muteAll, speakTappable, switches, clear, wipe,
        resign, leave;
};

// Uses EXPECT throughout, so one run reports each wrong item of a role instead of stopping at the
// first. The console must have finished loading, because the count label and the speak row are
// dereferenced directly.
void expectItems(const QWidget &window, const RoleItems &want)
{
    // A widget that was not built and one that is hidden both count as not shown, so the console
    // is free to do either.
    const auto shows = [&window](const char *key) {
        const QWidget *widget = window.findChild<QWidget *>(QString::fromLatin1(key));
        return widget && widget->isVisible();
    };
    // The limit flag is no widget of its own but the form of this text. The team has the user and
    // four others, 5 in all, and the fixture sets the limit of 200: "5 / 200 人" with the limit, "5
    // 人" without.
    const QString count = window.findChild<QLabel *>(QStringLiteral("teamMemberCount"))->text();
    EXPECT_EQ(count, want.limit ? QStringLiteral("5 / 200 人") : QStringLiteral("5 人"));
    EXPECT_EQ(shows("teamQuotaStatus"), want.quotaLine);
    EXPECT_EQ(shows("teamQuotaOverflow"), want.overflow);
    EXPECT_EQ(shows("teamEdit"), want.edit);
    EXPECT_EQ(shows("teamChangeIcon"), want.edit);
    EXPECT_TRUE(shows("teamAllMembers"));
    EXPECT_EQ(shows("teamJoinRequests"), want.joinRequests);
    EXPECT_EQ(shows("teamQuotaApply"), want.joinRequests);
    EXPECT_EQ(shows("teamAdminEntry"), want.adminEntry);
    EXPECT_EQ(shows("teamMuteAll"), want.muteAll);
    EXPECT_EQ(shows("teamOwnerSend"), want.muteAll);
    EXPECT_TRUE(shows("teamSpeakWindow"));
    // The speak row is visible to each role; what differs is whether it has an action, so that is
    // checked apart from visibility.
    EXPECT_EQ(window.findChild<FriendTapRow *>(QStringLiteral("teamSpeakWindow"))->hasAction(), want.speakTappable);
    for (const char *key : {"teamCardDisabled", "teamShareMode", "teamInviteMode"})
        EXPECT_EQ(shows(key), want.switches) << key;
    EXPECT_EQ(shows("teamClearMessages"), want.clear);
    EXPECT_EQ(shows("teamMemoryWipe"), want.wipe);
    EXPECT_EQ(shows("teamResignManager"), want.resign);
    EXPECT_EQ(shows("teamLeave"), want.leave);
}

// Opens the console once per role with otherwise equal data, so a difference in the items comes
// from the role alone.
TEST_F(TeamConsoleTest, EachRoleSeesExactlyItsItems)
{
    struct Case
    {
        const char *role;
        RoleItems items;
    };
    // Read by position against RoleItems. For the manager, the third flag is false: no overflow
    // hint, although the team data carries one. The member has a single true flag, the last one,
    // which is leave.
    const Case cases[] = {
        {"owner", {true, true, true, true, true, true, true, true, true, true, true, false, false}},
        {"manager", {true, true, false, true, true, false, false, true, false, false, true, true, false}},
        {"member", {false, false, false, false, false, false, false, false, false, false, false, false, true}},
    };
    // A pending request of this team and an older rejected one, and one of another team.
    server.on(QStringLiteral("GET /api/v1/quota-requests"),
              FakeReply::ok(R"({"items":[{"id":4,"team_id":"t77","status":"rejected","decision_note":"x"},
                                          {"id":6,"team_id":"t77","status":"pending"},
                                          {"id":9,"team_id":"t88","status":"approved"}]})"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // The hint is sent for each role, which shows that a manager and a member do not get it
        // even when the server supplies it.
        openConsole(consoleTeam(QString::fromLatin1(c.role),
                                QJsonObject{{"quota_overflow_hint", "成员已超出上限 3 人"}}));
        ASSERT_TRUE(waitLoaded());
        friendsPump();
        EXPECT_EQ(text(QStringLiteral("teamProfile-title")), kTeamConsoleTitle);
        EXPECT_TRUE(shows(QStringLiteral("teamQrEntry")));
        expectItems(window, c.items);
        // Request 9 has the greatest id but belongs to t88, so it is passed over. Of 4 and 6,
        // which are t77's, the pending 6 decides the line.
        if (c.items.quotaLine)
            EXPECT_EQ(text(QStringLiteral("teamQuotaStatus")), QStringLiteral("付费升级申请审核中"));
        EXPECT_EQ(text(QStringLiteral("teamAllMembers-title")), QStringLiteral("全部成员（5人）"));
        ShotFont font;
        // The extra height is for the picture; the window goes back to 760 before the next role
        // opens.
        window.resize(420, 1100);
        stack->resize(window.size());
        // The switches slide to their values first.
        spinUntil([&] {
            // One animation still running is enough to keep waiting, so the picture does not catch
            // a switch halfway.
            for (const QVariantAnimation *motion : window.findChildren<QVariantAnimation *>())
                if (motion->state() == QAbstractAnimation::Running)
                    return false;
            return true;
        });
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_%1.png").arg(QString::fromLatin1(c.role))));
        // A switch's hint starts under its title.
        if (QWidget *toggle = find(QStringLiteral("teamInviteMode")); toggle && toggle->isVisible()) {
            auto *hint = find<QLabel>(QStringLiteral("teamInviteMode-hint"));
            ASSERT_TRUE(hint);
            // Positions are relative to each widget's own parent, so both left edges are mapped to
            // the window before they are compared.
            const int textLeft = hint->mapTo(&window, QPoint(0, 0)).x();
            EXPECT_EQ(textLeft, toggle->mapTo(&window, QPoint(0, 0)).x());
        }
        window.resize(420, 760);
        stack->resize(window.size());
        // Closes this role's console before the next one opens, so that lookups by object name do
        // not meet widgets of the previous round.
        stack->pop();
        friendsPump();
    }
}

// A refresh event alone must turn the open console from a manager's into a member's, with no
// reopening.
TEST_F(TeamConsoleTest, AManagerWhoseRoleChangedWhileItWasOpenSeesTheMembersItems)
{
    openConsole(consoleTeam(QStringLiteral("manager")));
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(shows(QStringLiteral("teamResignManager")));
    // The count is taken and the new reply registered before the event goes out; otherwise the
    // reload could still fetch the manager's team.
    const int loads = server.count(kTeamRoute);
    server.on(kTeamRoute, FakeReply::ok(consoleTeam(QStringLiteral("member"))));
    Q_EMIT events.events(TeamRefresh{QStringLiteral("t77"), std::nullopt, {}});
    // Wait for the request first: the page is already loaded at this point, so waitLoaded alone
    // could return with the old role still on screen.
    ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == loads + 1; }));
    ASSERT_TRUE(waitLoaded());
    friendsPump();
    expectItems(window, {false, false, false, false, false, false, false, false, false, false, false, false, true});
    // The row no longer acts on a tap for a member, but it must still have its child widgets after
    // the change of role.
    EXPECT_FALSE(find<FriendTapRow>(QStringLiteral("teamSpeakWindow"))->findChildren<QWidget *>().isEmpty());
}

// Follows the mode through three picks: from an unknown mode to 0, from 0 to 0, and from 0 to 3.
// The middle one must not reach the server.
TEST_F(TeamConsoleTest, TheMuteModePickerSendsOnlyAChange)
{
    server.on(kMuteRoute, FakeReply::ok());
    // Mode 2 is none of the offered ones: it reads as no mute and nothing is checked.
    openConsole(consoleTeam(QStringLiteral("owner"), QJsonObject{{"chat_banned_mode", 2}}));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(text(QStringLiteral("teamMuteAllValue")), QStringLiteral("不禁言"));
    friendsClick(find(QStringLiteral("teamMuteAll")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamMuteMode-0")); }));
    // Adds one for each visible check mark in the whole window, so 0 means that no offered mode is
    // marked as current.
    int checks = 0;
    for (const QLabel *label : window.findChildren<QLabel *>())
        checks += label->isVisible() && label->text() == QStringLiteral("✓");
    EXPECT_EQ(checks, 0);
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_mute.png")));
    // Must come before the click: the team fetched after the change then has mode 0, which the
    // next step relies on as the current mode.
    server.on(kTeamRoute, FakeReply::ok(consoleTeam(QStringLiteral("owner"), QJsonObject{{"chat_banned_mode", 0}})));
    friendsClick(find(QStringLiteral("teamMuteMode-0")));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("已关闭全员禁言")); }));
    EXPECT_EQ(bodyOf(kMuteRoute), (QJsonObject{{"mode", 0}}));

    // Now mode 0 is current: picking it again sends nothing.
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamMuteAll")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamMuteMode-0")); }));
    friendsClick(find(QStringLiteral("teamMuteMode-0")));
    // There is no event to wait for when nothing is sent, so a few pumps give an unwanted request
    // time to arrive.
    for (int i = 0; i < 6; ++i)
        friendsPump();
    // Still the single request from the first pick.
    EXPECT_EQ(server.count(kMuteRoute), 1);

    // Mode 3 differs from the current 0, so this pick goes through and its toast names the new
    // mode.
    friendsClick(find(QStringLiteral("teamMuteAll")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamMuteMode-3")); }));
    friendsClick(find(QStringLiteral("teamMuteMode-3")));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("已设为「禁言全体（含群主）」")); }));
}

// First checks how stored settings map to switch positions, then flips each switch once and checks
// that the patch carries that setting and no other.
TEST_F(TeamConsoleTest, SwitchesReadTheExtensionAndWriteOneKey)
{
    struct Case
    {
        const char *extension;
        // Expected switch positions. The share switch is inverted: on means that sharing is
        // forbidden, which the number 0 stands for. The card switch accepts a text "0" as off,
        // whereas the share switch ignores a text value.
        bool card, share;
    };
    const Case cases[] = {
        {"", true, false},                                  // no extension: cards disabled, sharing allowed
        {R"({"share_mode":"0"})", true, false},            // a text "0" is no share mode
        {R"({"card_disabled":"0","share_mode":0})", false, true},
    };
    server.on(kPatchRoute, FakeReply::ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        openConsole(consoleTeam(QStringLiteral("owner"), QJsonObject{{"server_extension", c.extension}, {"invite_mode", 1}}));
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(find<DskSwitch>(QStringLiteral("teamCardDisabled"))->value(), c.card);
        EXPECT_EQ(find<DskSwitch>(QStringLiteral("teamShareMode"))->value(), c.share);
        EXPECT_TRUE(find<DskSwitch>(QStringLiteral("teamInviteMode"))->value());
        stack->pop();
        friendsPump();
    }
    struct Flip
    {
        const char *key;
        // The complete expected body, so an extra key fails the comparison.
        QJsonObject body;
        QString done;
    };
    // The card and invite switches start on and go off, while the share switch starts off and goes
    // on. Still, each of the three sends 0, because of the inverted share switch.
    const Flip flips[] = {
        {"teamCardDisabled", {{"card_disabled", 0}}, QStringLiteral("已允许打开成员名片")},
        {"teamShareMode", {{"share_mode", 0}}, QStringLiteral("已禁止分享群卡片")},
        {"teamInviteMode", {{"invite_mode", 0}}, QStringLiteral("已关闭成员邀请")},
    };
    openConsole(consoleTeam(QStringLiteral("owner"), QJsonObject{{"invite_mode", 1}}));
    ASSERT_TRUE(waitLoaded());
    for (const Flip &flip : flips) {
        SCOPED_TRACE(flip.key);
        const int patches = server.count(kPatchRoute);
        friendsClick(find(QString::fromLatin1(flip.key)));
        ASSERT_TRUE(spinUntil([&] { return toasts().contains(flip.done); }));
        EXPECT_EQ(server.count(kPatchRoute), patches + 1);
        // Read before waitLoaded, since the last request is the patch just as long as no later
        // request has been recorded.
        EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object(), flip.body);
        ASSERT_TRUE(waitLoaded());
    }
}

// Walks through both questions, stopping at the first, then at the second, then confirming both,
// and checks the report of a clear that worked for some members and not for others.
TEST_F(TeamConsoleTest, ClearingForEveryoneAsksTwiceAndReportsPartialResults)
{
    server.on(kClearRoute, FakeReply::ok(R"({"cleared":3,"failed":2,"failed_accids":["ov102","ov103"]})"));
    openConsole(consoleTeam(QStringLiteral("owner")));
    ASSERT_TRUE(waitLoaded());
    // Dismissing either question sends nothing.
    for (const char *stop : {"teamClearMessagesContinue-cancel", "teamClearMessagesConfirm-cancel"}) {
        SCOPED_TRACE(stop);
        friendsClick(find(QStringLiteral("teamClearMessages")));
        // The first round cancels at the first question. The second has to pass that question to
        // reach the one it cancels.
        if (QString::fromLatin1(stop).startsWith(QStringLiteral("teamClearMessagesConfirm")))
            tapWhenShown(QStringLiteral("teamClearMessagesContinue"));
        tapWhenShown(QString::fromLatin1(stop));
        for (int i = 0; i < 6; ++i)
            friendsPump();
        EXPECT_EQ(server.count(kClearRoute), 0);
        // A cancelled question must not leave the console marked as busy with clearing.
        EXPECT_FALSE(page->console()->clearing());
    }
    const int loads = server.count(kTeamRoute);
    friendsClick(find(QStringLiteral("teamClearMessages")));
    tapWhenShown(QStringLiteral("teamClearMessagesContinue"));
    ShotFont font;
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamClearMessagesConfirm")); }));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_clear_confirm.png")));
    tapWhenShown(QStringLiteral("teamClearMessagesConfirm"));
    // No IM session, so no conversation type: this device's copy stays.
    const QString expected = QStringLiteral("已清空 3 人，2 人失败：ov102、ov103。本机记录没有清掉");
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(expected); })) << toasts().join('|').toStdString();
    // Both cancelled rounds sent nothing, so this one request belongs to the confirmed round.
    EXPECT_EQ(server.count(kClearRoute), 1);
    EXPECT_FALSE(page->console()->clearing());
    EXPECT_EQ(server.count(kTeamRoute), loads) << "the team is not reloaded";
}

TEST_F(TeamConsoleTest, TheClearOutcomeText)
{
    struct Case
    {
        TeamClearMessagesResult result;
        // Whether this device's own copy was cleared as well; false appends a closing sentence
        // that says it was not.
        bool local;
        QString text;
    };
    // With failures the text gives both numbers, and the failed ids after a colon if the server
    // named them. Without failures the number is left out: 5 cleared and 0 failed reads just as
    // cleared.
    const Case cases[] = {
        {{3, 2, {QStringLiteral("a"), QStringLiteral("b")}}, false, QStringLiteral("已清空 3 人，2 人失败：a、b。本机记录没有清掉")},
        {{3, 2, {}}, true, QStringLiteral("已清空 3 人，2 人失败")},
        {{5, 0, {}}, true, QStringLiteral("已清空群聊记录")},
        {{5, 0, {}}, false, QStringLiteral("已清空群聊记录。本机记录没有清掉")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(teamClearOutcomeText(c.result, c.local), c.text);
}

// Runs picked files through the check of type and size, then the upload, then the patch of the
// team. A refused file must stop before the upload.
TEST_F(TeamConsoleTest, TheIconIsCheckedBeforeItIsUploaded)
{
    struct Case
    {
        const char *name;
        qint64 size;
        QString toast;
        // True expects one upload and one patch, false neither of them.
        bool uploaded;
    };
    // The extension is compared without regard to case, and "d.png." is refused because nothing
    // follows its last dot. The size of e.png is 5 × 1024 × 1024 + 1, one byte over 5 MiB.
    const Case cases[] = {
        {"a.PNG", 4, QStringLiteral("已更新群头像"), true},
        {"C:\\pics\\b.JpEg", 4, QStringLiteral("已更新群头像"), true},
        {"c.gif", 4, kTeamImageBadType, false},
        {"d.png.", 4, kTeamImageBadType, false},
        {"e.png", 5'242'881, kTeamImageTooLarge, false},
        {"f.png", 0, kTeamImageEmpty, false},
    };
    server.on(kPatchRoute, FakeReply::ok());
    openConsole(consoleTeam(QStringLiteral("manager")));
    ASSERT_TRUE(waitLoaded());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uploader->uploads.clear();
        const int patches = server.count(kPatchRoute);
        // The stated size and the bytes are set apart: e.png claims 5,242,881 bytes but holds 4,
        // so the size check has to go by the stated size. For f.png both are 0.
        picked = PickedLocalFile{QString::fromLatin1(c.name), QString(), c.size, QByteArray(int(qMin<qint64>(c.size, 4)), 'x')};
        friendsClick(find(QStringLiteral("teamChangeIcon")));
        ASSERT_TRUE(spinUntil([&] { return toasts().contains(c.toast); })) << toasts().join('|').toStdString();
        EXPECT_EQ(uploader->uploads.size(), c.uploaded ? 1 : 0);
        EXPECT_EQ(server.count(kPatchRoute), patches + (c.uploaded ? 1 : 0));
        if (c.uploaded) {
            EXPECT_TRUE(uploader->uploads[0].key.startsWith(QStringLiteral("team-icon-t77-")));
            // The patch names the icon alone, so the other team fields are left untouched by it.
            EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object().keys(), QStringList{"icon"});
        }
        // The uploading mark must be gone after a refusal as well as after a success.
        EXPECT_FALSE(page->console()->iconUploading());
        ASSERT_TRUE(waitLoaded());
        for (int i = 0; i < 4; ++i)
            friendsPump();
    }
    EXPECT_EQ(accepts.value(0), kTeamImageAccept);
    // A failed upload says so and sends nothing.
    uploader->fails = true;
    // A webp file passes the type check, so the failure below comes from the uploader and not from
    // the check.
    picked = PickedLocalFile{QStringLiteral("g.webp"), QString(), 4, QByteArray("webp")};
    const int patches = server.count(kPatchRoute);
    friendsClick(find(QStringLiteral("teamChangeIcon")));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("上传失败，请重试")); }));
    // The patch needs the address that the upload returns, so a failed upload must end the work
    // before it.
    EXPECT_EQ(server.count(kPatchRoute), patches);
}

// Tests the form on its own, without page or dialog: what it sends lands in a list instead of at
// the server.
TEST_F(TeamConsoleTest, TheOwnerSendFormChecksTheTextAndThePicture)
{
    QList<OwnerSendDraft> sent;
    // Builds a fresh form for each check, so no text, target or error carries over. The forms
    // share the list of sent drafts, which each case clears first.
    const auto form = [&](QList<TeamMemberInfo> members) {
        TeamOwnerSendInputs inputs;
        inputs.members = std::move(members);
        inputs.selfAccid = QStringLiteral("ov1");
        inputs.label = [](const TeamMemberInfo &member) { return member.nickname.value_or(member.accid); };
        inputs.send = [&sent](OwnerSendDraft draft) -> QCoro::Task<void> {
            sent.append(draft);
            co_return;
        };
        inputs.uploader = uploader;
        inputs.pickImage = [this](QString) -> QCoro::Task<std::optional<PickedLocalFile>> { co_return picked; };
        return std::make_unique<TeamOwnerSendForm>(std::move(inputs));
    };
    const TeamMemberInfo owner{QStringLiteral("ov1"), QStringLiteral("群主甲"), QStringLiteral("owner")};
    const TeamMemberInfo member{QStringLiteral("ov2"), QStringLiteral("成员乙")};
    // The owner stands second in this list, so the default target is not simply the first entry.
    EXPECT_EQ(form({member, owner})->target(), QStringLiteral("ov1")) << "the owner when listed";
    EXPECT_EQ(form({member})->target(), QStringLiteral("ov2")) << "else the first member";
    // The choice text marks the owner, while the name reported after sending, checked further
    // down, is the plain nickname.
    EXPECT_EQ(form({member, owner})->memberChoiceText(owner), QStringLiteral("群主甲（群主）"));

    struct TextCase
    {
        QString text;
        std::optional<QString> error;
    };
    // Both checks apply to the trimmed text. Three spaces become empty and are refused; the last
    // text has 2 + 5000 + 1 = 5003 characters, trims to exactly 5000 and passes.
    const TextCase texts[] = {
        {QStringLiteral("   "), QStringLiteral("正文不能为空")},
        {QString(5001, QLatin1Char('a')), QStringLiteral("文本消息上限 5000 字符")},
        {QStringLiteral("  ") + QString(5000, QChar(u'好')) + QStringLiteral(" "), std::nullopt},
    };
    for (const TextCase &c : texts) {
        sent.clear();
        auto made = form({member, owner});
        QString name;
        // Connected before submit, because the signal is emitted while submit runs.
        QObject::connect(made.get(), &TeamOwnerSendForm::sent, [&name](const QString &who) { name = who; });
        made->setText(c.text);
        runTask(made->submit());
        EXPECT_EQ(made->error(), c.error);
        EXPECT_FALSE(made->busy());
        if (c.error) {
            EXPECT_TRUE(sent.isEmpty());
        } else {
            ASSERT_EQ(sent.size(), 1);
            // The draft holds the trimmed text, without the spaces around it.
            EXPECT_EQ(sent[0], (OwnerSendDraft{QStringLiteral("ov1"), QStringLiteral("text"), QString(5000, QChar(u'好'))}));
            EXPECT_EQ(name, QStringLiteral("群主甲"));
        }
    }

    // A picture carries its size only when the upload measured it.
    for (const bool measured : {true, false}) {
        SCOPED_TRACE(measured);
        sent.clear();
        uploader->width = measured ? std::optional<int>(640) : std::nullopt;
        uploader->height = measured ? std::optional<int>(480) : std::nullopt;
        picked = PickedLocalFile{QStringLiteral("p.JPG"), QString(), 3, QByteArray("jpg")};
        auto made = form({member, owner});
        // Replaces the default target ov1, so the draft below proves that the chosen member is
        // used.
        made->setTarget(QStringLiteral("ov2"));
        made->setImageMode(true);
        runTask(made->submit());
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].kind, QStringLiteral("image"));
        EXPECT_EQ(sent[0].targetAccid, QStringLiteral("ov2"));
        // The fake storage builds its address from the file name, so this shows that the draft
        // uses the uploaded address and not a local path.
        EXPECT_EQ(sent[0].imageUrl, QStringLiteral("https://img.example.test/p.JPG"));
        EXPECT_EQ(sent[0].width, uploader->width);
        EXPECT_EQ(sent[0].height, uploader->height);
        EXPECT_FALSE(sent[0].text);
    }
    // Leaving the picker leaves the dialog usable and quiet.
    sent.clear();
    // An empty pick stands for a picker closed without a choice. It counts neither as a send nor
    // as an error.
    picked.reset();
    auto made = form({member, owner});
    made->setImageMode(true);
    runTask(made->submit());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(made->busy());
    EXPECT_FALSE(made->error());
}

// The same form in its real dialog, followed to the request body and the closing of the dialog.
TEST_F(TeamConsoleTest, TheOwnerSendsTextAsAMemberThroughTheDialog)
{
    server.on(QStringLiteral("POST /api/v1/teams/t77/owner-send"), FakeReply::ok(R"({"message_id":1})"));
    openConsole(consoleTeam(QStringLiteral("owner")));
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamOwnerSend")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamOwnerSendText")); }));
    auto *field = find<QPlainTextEdit>(QStringLiteral("teamOwnerSendText"));
    // Sets 5002 characters; the last two, "yz", must be cut off. This limit belongs to the field
    // and comes before the form's own check.
    field->setPlainText(QString(5000, QLatin1Char('x')) + QStringLiteral("yz"));
    EXPECT_EQ(field->toPlainText().size(), 5000) << "the field keeps 5000";
    field->setPlainText(QStringLiteral("大家好"));
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_owner_send.png")));
    friendsClick(find(QStringLiteral("teamOwnerSendSubmit")));
    // No target is chosen, so it stays the owner, ov1, who is also the user; the toast therefore
    // says "myself" and not a nickname.
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("已以 我自己 代发")); }))
        << toasts().join('|').toStdString();
    const QJsonObject body = bodyOf(QStringLiteral("POST /api/v1/teams/t77/owner-send"));
    EXPECT_EQ(body.value("target_accid").toString(), QStringLiteral("ov1"));
    EXPECT_EQ(body.value("kind").toString(), QStringLiteral("text"));
    EXPECT_EQ(body.value("text").toString(), QStringLiteral("大家好"));
    // The id is made by the client and differs between sends, so the test requires just that there
    // is one.
    EXPECT_FALSE(body.value("client_msg_id").toString().isEmpty());
    // For a text the picture keys must be absent, not present with an empty value.
    for (const char *key : {"image_url", "width", "height"})
        EXPECT_FALSE(body.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(shows(QStringLiteral("teamOwnerSendText"))) << "the dialog closed";
}

TEST_F(TeamConsoleTest, TheUpgradeDialogListsLevelsByRankThenIdAndNeedsAChoice)
{
    // Rank decides before id: 3 and 9 share rank 1 and come before 5 with rank 2. Sorting by id
    // alone would put 5 in the middle.
    server.on(QStringLiteral("GET /api/v1/team-levels"),
              FakeReply::ok(R"({"items":[{"id":5,"name":"黄金","rank":2,"member_limit":1000},
                                          {"id":9,"name":"白银","rank":1,"member_limit":500},
                                          {"id":3,"name":"普通","rank":1,"member_limit":200}]})"));
    server.on(kUpgradeRoute, FakeReply::ok(R"({"id":12,"team_id":"t77","status":"pending"})"));
    openConsole(consoleTeam(QStringLiteral("manager"), QJsonObject{{"level_id", 3}}));
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamQuotaApply")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamQuotaSubmit")); }));
    // The rows have no meta-object of their own: found as widgets, then by their type.
    QList<FriendTapRow *> rows;
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (auto *row = dynamic_cast<FriendTapRow *>(widget); row && row->objectName().startsWith(QStringLiteral("teamLevel-")))
            rows.append(row);
    // The order that counts is the one on screen, so the rows are sorted by their vertical
    // position instead of relying on the order in which they were found.
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList order;
    for (const FriendTapRow *row : rows)
        order.append(row->objectName());
    EXPECT_EQ(order, (QStringList{"teamLevel-3", "teamLevel-9", "teamLevel-5"}));
    EXPECT_EQ(text(QStringLiteral("teamLevelLimit-3")), QStringLiteral("200 人 · 当前"));
    EXPECT_EQ(text(QStringLiteral("teamLevelLimit-9")), QStringLiteral("500 人"));
    EXPECT_FALSE(find(QStringLiteral("teamLevel-3"))->isEnabled()) << "the current level cannot be chosen";
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_upgrade.png")));
    // Clicking the disabled current level chooses nothing, so the submit that follows reports a
    // missing choice and sends no request.
    friendsClick(find(QStringLiteral("teamLevel-3")));
    friendsClick(find(QStringLiteral("teamQuotaSubmit")));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(kUpgradeNoChoiceText); }));
    EXPECT_EQ(server.count(kUpgradeRoute), 0);

    const int loads = server.count(kTeamRoute);
    // The dialog is opened again for the second attempt, this time with a level that can be
    // chosen.
    friendsClick(find(QStringLiteral("teamQuotaApply")));
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamLevel-9")); }));
    friendsClick(find(QStringLiteral("teamLevel-9")));
    friendsType(find(QStringLiteral("teamQuotaReason")), QStringLiteral("  人多了 "));
    friendsClick(find(QStringLiteral("teamQuotaSubmit")));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(kUpgradeSubmittedText); }));
    // The reason is sent without the spaces typed around it, and the level goes as its id.
    EXPECT_EQ(bodyOf(kUpgradeRoute), (QJsonObject{{"target_level_id", 9}, {"reason", "人多了"}}));
    EXPECT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == loads + 1; })) << "filed: the team reloads";
}

// Covers the choice of the request that counts and its wording together, on plain lists without a
// server.
TEST_F(TeamConsoleTest, TheStatusLineFollowsTheGreatestRequestId)
{
    const auto request = [](qint64 id, const char *team, const char *status, const char *note) {
        // The note holds Chinese text and so is read as UTF-8; the other fields are plain ASCII.
        return TeamQuotaRequest{id, QString::fromLatin1(team), QString::fromLatin1(status), QString::fromUtf8(note)};
    };
    struct Case
    {
        QList<TeamQuotaRequest> requests;
        QString line;
    };
    // The greatest id wins wherever it stands, and of two entries with id 7 the later one wins.
    // Request 8 belongs to t78 and is skipped, which leaves a cancelled one, and that has no text.
    // A note is trimmed, and a blank note drops the colon as well.
    const Case cases[] = {
        {{request(7, "t77", "rejected", " 请先付款 "), request(4, "t77", "approved", "")},
         QStringLiteral("付费升级申请已驳回：请先付款")},
        {{request(7, "t77", "rejected", "  ")}, QStringLiteral("付费升级申请已驳回")},
        {{request(7, "t77", "pending", ""), request(7, "t77", "approved", "")}, QStringLiteral("付费升级申请已通过")},
        {{request(8, "t78", "pending", ""), request(2, "t77", "cancelled", "")}, QString()},
        {{}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quotaStatusText(teamQuotaOf(c.requests, QStringLiteral("t77"))), c.line);
}

// Unlike the upgrade reason, the password must not be trimmed, since spaces can be part of it.
TEST_F(TeamConsoleTest, TheWipePasswordIsSentAsTyped)
{
    server.on(kWipeRoute, FakeReply::ok(R"({"task_id":"w1"})"));
    openConsole(consoleTeam(QStringLiteral("manager")));
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamMemoryWipe")));
    // Confirming an empty field shows an error in the dialog and sends nothing; the dialog stays
    // open for the typing below.
    tapWhenShown(QStringLiteral("teamMemoryWipeConfirm"));
    EXPECT_EQ(text(QStringLiteral("teamMemoryWipeError")), QStringLiteral("请填写登录密码"));
    EXPECT_EQ(server.count(kWipeRoute), 0);
    // Three spaces tell the two rules apart: they are not empty, so they pass the check, and they
    // must arrive as three spaces.
    friendsType(find(QStringLiteral("teamMemoryWipePassword")), QStringLiteral("   "));
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_console_wipe.png")));
    friendsClick(find(QStringLiteral("teamMemoryWipeConfirm")));
    ASSERT_TRUE(spinUntil([&] {
        return toasts().contains(QStringLiteral("已提交销毁群记忆。完成后各端会清除本地记录，不可恢复"));
    }));
    EXPECT_EQ(bodyOf(kWipeRoute), (QJsonObject{{"password", "   "}}));
}

TEST_F(TeamConsoleTest, AManagerResignsAndTheConsoleCloses)
{
    // The last part of the path is the user's own id, since resigning means removing oneself from
    // the managers.
    server.on(QStringLiteral("DELETE /api/v1/teams/t77/managers/ov1"), FakeReply::ok());
    openConsole(consoleTeam(QStringLiteral("manager")));
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamResignManager")));
    tapWhenShown(QStringLiteral("teamResignConfirm"));
    // Completes when the console page closes, so this waits for the close and not just for the
    // server's answer.
    ASSERT_TRUE(spinUntil([&] { return pushed->done(); }));
    EXPECT_FALSE(pushed->value().value_or(QVariant()).isValid()) << "closed without a result";
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/teams/t77/managers/ov1")), 1);
}

// A console closed while its call runs changes nothing when the answer comes.
TEST_F(TeamConsoleTest, AConsoleClosedDuringItsWorkChangesNothing)
{
    // One entry for each kind of call that can still be running when the console closes.
    enum class Work { Clear, Wipe, Mute, Icon, Levels };
    for (const Work work : {Work::Clear, Work::Wipe, Work::Mute, Work::Icon, Work::Levels}) {
        SCOPED_TRACE(int(work));
        // These replies are held back, so the request stays open until answerHeld is called after
        // the close.
        for (const QString &route : {kClearRoute, kWipeRoute, kMuteRoute, kPatchRoute,
                                     QStringLiteral("GET /api/v1/team-levels")})
            server.on(route, FakeReply::never());
        // The owner's role is needed because clearing and muting are not shown to a manager.
        openConsole(consoleTeam(QStringLiteral("owner")));
        ASSERT_TRUE(waitLoaded());
        QString route;
        switch (work) {
        case Work::Clear:
            route = kClearRoute;
            friendsClick(find(QStringLiteral("teamClearMessages")));
            tapWhenShown(QStringLiteral("teamClearMessagesContinue"));
            tapWhenShown(QStringLiteral("teamClearMessagesConfirm"));
            break;
        case Work::Wipe:
            route = kWipeRoute;
            friendsClick(find(QStringLiteral("teamMemoryWipe")));
            ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamMemoryWipePassword")); }));
            friendsType(find(QStringLiteral("teamMemoryWipePassword")), QStringLiteral("pw"));
            friendsClick(find(QStringLiteral("teamMemoryWipeConfirm")));
            break;
        case Work::Mute:
            route = kMuteRoute;
            friendsClick(find(QStringLiteral("teamMuteAll")));
            // Mode 1 has to differ from the team's current mode, because picking the current one
            // sends nothing and the wait below would fail.
            tapWhenShown(QStringLiteral("teamMuteMode-1"));
            break;
        case Work::Icon:
            route = kPatchRoute;
            picked = PickedLocalFile{QStringLiteral("a.png"), QString(), 3, QByteArray("png")};
            friendsClick(find(QStringLiteral("teamChangeIcon")));
            break;
        case Work::Levels:
            route = QStringLiteral("GET /api/v1/team-levels");
            friendsClick(find(QStringLiteral("teamQuotaApply")));
            break;
        }
        // The request must have reached the server before the pop; otherwise the console would be
        // closed before its work and not during it.
        ASSERT_TRUE(spinUntil([&] { return server.count(route) >= 1; })) << route.toStdString();
        const int loads = server.count(kTeamRoute);
        const qsizetype toastCount = toasts().size();
        stack->pop();
        friendsPump();
        // The page is gone by now, so the answer below arrives for a console that no longer
        // exists.
        EXPECT_FALSE(page);
        // Each answer has the shape its call expects: counts for a clear, an item list for the
        // levels, and a plain success for the rest. This way the late result is a success and not
        // an error.
        server.answerHeld(work == Work::Clear ? FakeReply::ok(R"({"cleared":1,"failed":0})")
                                              : work == Work::Levels ? FakeReply::ok(R"({"items":[]})")
                                                                     : FakeReply::ok());
        // Gives the late answer time to be handled; without this the checks below could pass
        // before it arrives.
        for (int i = 0; i < 10; ++i)
            friendsPump();
        EXPECT_EQ(server.count(kTeamRoute), loads) << "no reload after the console went";
        // The number of toasts may drop in the meantime but must not grow.
        EXPECT_LE(toasts().size(), toastCount) << toasts().join('|').toStdString();
        // Matters for the levels: their late arrival must not open the upgrade dialog.
        EXPECT_FALSE(find(QStringLiteral("teamQuotaSubmit")));
        server.requests();
    }
}

} // namespace
} // namespace orvane::test
