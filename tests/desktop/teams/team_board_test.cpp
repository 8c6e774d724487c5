/*
 * Tests the live team board: how it finds the opened team, which requests its actions send and
 * which short messages they show. The fixture plays the host, so the opened row, the friends, the
 * picked file and the dialog answers are plain members that a test sets, while requests go to a
 * loopback fake server. An action takes its team from the opened row, may ask a dialog, calls the
 * server and then reports through snacks. The last test uses the real host builder with a scripted
 * file dialog instead.
 */
#include "scripted_file_dialogs.h"
#include "core/transport/errors.h"
#include "core/base/json.h"
#include "core/api/io_core_client.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_live_team_board.h"
#include "desktop/ports/dsk_file_picker.h"
#include "desktop/ports/dsk_ports.h"
#include "media/files/file_dialog_port.h"
#include "../scoped_env.h"
#include "fake_server.h"
#include "im/send/nim_uploader.h"
#include "manual_time.h"
#include "run_task.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Method and path in one string, the form in which the fake server takes its scripted replies and
// counts its requests.
const QString kTeam55 = QStringLiteral("GET /api/v1/teams/55");
// The session of the fixture is ov1, who is the owner here, and ov2 is a plain member. The tests
// on ownership, invitations and owner sending rely on these two roles.
const QByteArray kTeam55Body = R"({"team_id":"55","name":"周末","owner_accid":"ov1","member_count":2,)"
                               R"("members":[{"accid":"ov1","nickname":"我","role":"owner"},)"
                               R"({"accid":"ov2","nickname":"二","role":"member"}]})";

// The storage of the IM service: answers with a fixed address and remembers the task keys.
class TeamBoardUploader final : public NimUploader
{
public:
    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool, QString key,
                                      NimUploadProgress) override
    {
        // Key and file name are kept in one string, so a test can check both with a single
        // comparison and see from an empty list that nothing was uploaded.
        keys.append(key + QLatin1Char('|') + fileName);
        NimUploadMeta meta;
        meta.url = url;
        meta.size = bytes.size();
        co_return meta;
    }
    QCoro::Task<NimUploadMeta> uploadFromPath(QString, QString, QString, NimUploadProgress) override
    {
        // The tests here upload from bytes, so a call to this one is an error. The co_return after
        // it makes the function a coroutine, and the exception comes out when the task is awaited.
        throw StateError(QStringLiteral("unused"));
        co_return NimUploadMeta{};
    }
    QCoro::Task<void> cancel(QString) override { co_return; }

    // The blanks around the address are deliberate: the request that changes the picture must
    // carry it trimmed.
    QString url = QStringLiteral(" https://cdn/icon.png ");
    QStringList keys;
};

// Builds a team row in which either id may be missing, since a team can be named by the peer, by
// the IM conversation id or by both.
ConversationSummary teamBoardRow(std::optional<QString> teamId, std::optional<QString> imId)
{
    ConversationSummary row;
    row.id = 9;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = std::move(teamId);
    row.peer.name = QStringLiteral("周末");
    row.nimConversationId = std::move(imId);
    return row;
}

FriendInfo teamBoardFriend(const QString &accid, const QString &nickname)
{
    FriendInfo person;
    person.accid = accid;
    person.nickname = nickname;
    return person;
}

// The team board over a host whose opened row, roster and dialogs the test sets; the product
// server is the loopback fake.
class TeamBoardTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the server already has its address and the clock
    // and uploader exist when the arguments are filled in.
    TeamBoardTest()
    {
        args.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.uploader = uploader;
    }

    // Makes a new board over the fixture. The callbacks capture the fixture and read its members
    // when they are called, so a test may change the opened row or an answer after the board was
    // made. A coroutine lambda reads its captures from the stored function and not from its own
    // frame, so these functions must live as long as a task made from them.
    DskTeamBoard board()
    {
        DskLiveTeamHost host;
        host.openedRow = [this] { return opened; };
        host.args = [this] { return args; };
        host.friends = [this] { return friends; };
        host.mounted = [] { return true; };
        host.clock = &time;
        host.snack = [this](const QString &text) { snacks.append(text); };
        // Only records the name, so a test can tell whether the title of the opened row would have
        // changed.
        host.applyOpenedTeamName = [this](const QString &name) { renamed.append(name); };
        host.muteOpened = [this](bool muted) -> QCoro::Task<void> {
            mutes.append(muted);
            co_return;
        };
        // Copies: QCoro's co_return moves from a member.
        host.pickImage = [this]() -> QCoro::Task<std::optional<DskPickedFile>> {
            co_return std::optional<DskPickedFile>(picked);
        };
        host.readBytes = [this](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(bytes); };
        host.showInvite = [this](QList<DskPerson> candidates) -> QCoro::Task<std::optional<QStringList>> {
            // The candidates are noted before the answer is given, so they can be checked even
            // when the dialog is dismissed.
            offered = candidates;
            ++invitesShown;
            // Changes the opened row while the action is waiting for its answer, which is the
            // moment at which an action reading the row a second time would hit the wrong team.
            if (switchWhileShown)
                opened = teamBoardRow(QStringLiteral("77"), std::nullopt);
            co_return std::optional<QStringList>(inviteAnswer);
        };
        // Plays the owner's dialog. Without a draft it closes with no result; with one it sends
        // through the given function, waits for the end and returns the name that the final
        // message uses.
        host.showOwnerSend = [this](QString self, QList<DskPerson> members,
                                    DskOwnerSendDeps deps) -> QCoro::Task<std::optional<QString>> {
            ownerSendSelf = self;
            ownerSendMembers = members;
            if (!ownerSendDraft)
                co_return std::nullopt;
            QCoro::Task<void> sent = deps.send(*ownerSendDraft);
            co_await std::move(sent);
            co_return QStringLiteral("二");
        };
        return dskLiveTeamBoard(host, DskTeamBoard{});
    }

    // The failure text of a call, empty when it succeeded.
    template <typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        // Only Failure is turned into text. Other exceptions pass through and fail the test, and a
        // Failure with an empty message would look like success.
        try {
            runTask(std::move(task));
        } catch (const Failure &failure) {
            return failure.message();
        }
        return {};
    }

    FakeServer server;
    ManualTime time;
    LiveHomeArgs args;
    std::shared_ptr<TeamBoardUploader> uploader = std::make_shared<TeamBoardUploader>();
    // Team 55 is open unless a test says otherwise, named by the peer alone.
    std::optional<ConversationSummary> opened = teamBoardRow(QStringLiteral("55"), std::nullopt);
    QList<FriendInfo> friends;
    // Empty means that the user picked nothing.
    std::optional<DskPickedFile> picked;
    QByteArray bytes;
    // Empty means that the dialog was dismissed, while an empty list means that it was confirmed
    // with nobody chosen. Both must send nothing.
    std::optional<QStringList> inviteAnswer;
    QList<DskPerson> offered;
    int invitesShown = 0;
    bool switchWhileShown = false; // another conversation is opened while the invite dialog is up
    std::optional<DskOwnerSendDraft> ownerSendDraft;
    // Written only when the owner's dialog is opened, so an empty value shows that it never was.
    QString ownerSendSelf;
    QList<DskPerson> ownerSendMembers;
    QStringList snacks;
    QStringList renamed;
    QList<bool> mutes;
};

TEST(TeamBoardIds, CandidatesComeFromThePeerThenTheImIdWithoutRepeats)
{
    struct Case
    {
        const char *name;
        std::optional<QString> teamId;
        std::optional<QString> imId;
        QStringList ids;
    };
    // In "ov1|2|55" the middle part marks a team and the last part is the team id. " 55 " is
    // trimmed before the comparison, so it and the IM id give one candidate; 54 and 55 differ and
    // both stay, with the peer's first. Blank ids give none.
    const QList<Case> cases = {
        {"type-2 IM id, no team id", std::nullopt, QStringLiteral("ov1|2|55"), {QStringLiteral("55")}},
        {"both the same team", QStringLiteral(" 55 "), QStringLiteral("ov1|2|55"), {QStringLiteral("55")}},
        {"two teams, peer first", QStringLiteral("54"), QStringLiteral("ov1|2|55"),
         {QStringLiteral("54"), QStringLiteral("55")}},
        {"blank ids", QStringLiteral("  "), QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskOpenedTeamIds(teamBoardRow(c.teamId, c.imId), QStringLiteral("ov1")), c.ids) << c.name;
    // With no row opened at all the list is empty too.
    EXPECT_TRUE(dskOpenedTeamIds(std::nullopt, QStringLiteral("ov1")).isEmpty());
}

TEST_F(TeamBoardTest, ATeamRowWithoutTeamIdIsTargetedByItsImConversationId)
{
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    opened = teamBoardRow(std::nullopt, QStringLiteral("ov1|2|55"));
    // The board has no team id to go by except the last part of the IM id.
    const DskTeamSnapshot team = runTask(board().loadOpened());
    EXPECT_EQ(team.teamId, QStringLiteral("55"));
    // The session's accid is the owner_accid of the reply.
    EXPECT_TRUE(team.viewerIsOwner);
    EXPECT_EQ(server.count(kTeam55), 1);
}

TEST_F(TeamBoardTest, EqualCandidatesAreFetchedOnceAndAFailingOneFallsThrough)
{
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    opened = teamBoardRow(QStringLiteral("55"), QStringLiteral("ov1|2|55"));
    runTask(board().loadOpened());
    // Both ids name team 55, and a repeated candidate must not cost a second request.
    EXPECT_EQ(server.requests().size(), 1);

    // Team 54 comes first and answers with an error, so the name below can only come from the
    // second candidate, 55.
    server.on(QStringLiteral("GET /api/v1/teams/54"), FakeReply::json(500, "{}"));
    opened = teamBoardRow(QStringLiteral("54"), QStringLiteral("ov1|2|55"));
    EXPECT_EQ(runTask(board().loadOpened()).name, QStringLiteral("周末"));

    // Every candidate failing gives the last failure.
    server.on(kTeam55, FakeReply::json(404, R"({"code":"E_NOT_FOUND","msg":"群不存在"})"));
    // Team 54 still answers 500 and now 55 answers 404, so no candidate is left to try.
    EXPECT_THROW(runTask(board().loadOpened()), std::exception);
}

TEST_F(TeamBoardTest, WithoutAnOpenedTeamActionsFailAndLoadingGivesTheEmptySnapshot)
{
    // A person's row has an accid and no team id, so a conversation is open but no team is.
    ConversationSummary person;
    person.id = 3;
    person.peer.accid = QStringLiteral("ov2");
    opened = person;
    DskTeamBoard teams = board();
    // Loading is the exception among these calls: it gives an empty snapshot and does not fail.
    // Its invite mode is 1 and not 0.
    EXPECT_EQ(runTask(teams.loadOpened()), DskTeamSnapshot{});
    EXPECT_EQ(runTask(teams.loadOpened()).inviteMode, 1);
    EXPECT_EQ(failureOf(teams.setChatBannedMode(1)), kDskNoTeamText);
    EXPECT_EQ(failureOf(teams.invite()), kDskNoTeamText);
    EXPECT_EQ(failureOf(teams.leaveTeam()), kDskNoTeamText);
    // A blank id counts as no team, even when it is passed in directly.
    EXPECT_EQ(failureOf(teams.loadById(QStringLiteral("  "))), kDskNoTeamText);
    runTask(teams.ownerSend()); // does nothing
    runTask(teams.muteConversation(true)); // a person's row is muted like any other
    // From here not even a conversation is open, which matters for muting: it needs a row but not
    // a team.
    opened = std::nullopt;
    EXPECT_EQ(failureOf(board().removeMember(DskPerson{})), kDskNoTeamText);
    runTask(board().muteConversation(false)); // nothing opened: nothing to mute
    // One entry, from the person's row; the later call with nothing opened left no trace.
    EXPECT_EQ(mutes, QList<bool>{true});
    // All the refusals above have to come before a request goes out.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(TeamBoardTest, RenamingToBlanksSendsNoNameAndLeavesTheRowTitle)
{
    server.on(QStringLiteral("PATCH /api/v1/teams/55"), FakeReply::ok("{}"));
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    DskTeamBoard teams = board();

    // A name of blanks is left out of the body, so only the announcement is sent and the title of
    // the row is not touched.
    runTask(teams.editTeam(QStringLiteral("   "), QStringLiteral("周六见")));
    EXPECT_EQ(server.requests().at(0).body, QByteArray(R"({"announcement":"周六见"})"));
    EXPECT_TRUE(renamed.isEmpty());

    const DskTeamSnapshot team = runTask(teams.editTeam(QStringLiteral(" 周日 "), std::nullopt));
    // Each edit makes two requests, the change and then the reload. Index 0 is the first change, 1
    // its reload, and 2 the second change. The name is sent trimmed, and an announcement that was
    // not given is left out.
    EXPECT_EQ(server.requests().at(2).body, QByteArray(R"({"name":"周日"})"));
    EXPECT_EQ(renamed, QStringList{QStringLiteral("周日")});
    EXPECT_EQ(team.teamId, QStringLiteral("55")); // answered by a reload
}

TEST_F(TeamBoardTest, TheTeamPictureIsCheckedBeforeAnyUpload)
{
    server.on(QStringLiteral("PATCH /api/v1/teams/55"), FakeReply::ok("{}"));
    // The size is what the picker reports and bytesRead is what reading the file really gives.
    // They differ where the file cannot be read.
    struct Case
    {
        QString name;
        qint64 size;
        qint64 bytesRead;
        QString failure; // empty: accepted
    };
    // The limit is 5 x 1024 x 1024 = 5242880 bytes: exactly that many pass and one more is
    // refused. The ending is compared without regard to case, so "A.JPG" passes. The name "png"
    // has no ending and "a." has an empty one, so both are refused as a wrong type.
    const QList<Case> cases = {
        {QStringLiteral("a.png"), 5'242'880, 5'242'880, QString()},
        {QStringLiteral("a.png"), 5'242'881, 5'242'881, QStringLiteral("图片不能超过 5MB")},
        {QStringLiteral("A.JPG"), 10, 10, QString()},
        {QStringLiteral("a.webp"), 10, 10, QString()},
        {QStringLiteral("a.gif"), 10, 10, QStringLiteral("图片仅支持 jpg、png、webp")},
        {QStringLiteral("a.gif"), 6'000'000, 0, QStringLiteral("图片仅支持 jpg、png、webp")}, // type first
        {QStringLiteral("png"), 10, 10, QStringLiteral("图片仅支持 jpg、png、webp")},
        {QStringLiteral("a."), 10, 10, QStringLiteral("图片仅支持 jpg、png、webp")},
        {QStringLiteral("a.png"), 0, 0, QStringLiteral("文件为空")},
        {QStringLiteral("a.png"), 10, 0, QStringLiteral("文件为空")}, // nothing could be read
    };
    for (const Case &c : cases) {
        // The records grow over the whole test, so each case starts with empty ones.
        uploader->keys.clear();
        snacks.clear();
        picked = DskPickedFile{c.name, QStringLiteral("/tmp/") + c.name, c.size};
        bytes = QByteArray(c.bytesRead, 'x');
        EXPECT_EQ(failureOf(board().changeAvatar()), c.failure) << c.name.toStdString() << " " << c.size;
        // The key holds the team id and a number that is the same in every case, because the
        // manual clock is not advanced here. A refused picture must leave no upload behind.
        const QStringList uploaded =
            c.failure.isEmpty() ? QStringList{QStringLiteral("team-icon-55-1700000000000000|") + c.name} : QStringList{};
        EXPECT_EQ(uploader->keys, uploaded) << c.name.toStdString() << " " << c.size;
        EXPECT_EQ(snacks, c.failure.isEmpty() ? QStringList{QStringLiteral("已更新群头像")} : QStringList{});
    }
    // The uploader's address had blanks around it, and the request carries it without them.
    EXPECT_EQ(server.last().body, QByteArray(R"({"icon":"https://cdn/icon.png"})"));

    // Nothing picked ends quietly; an address that is not https is refused before the change.
    const qsizetype changes = server.count(QStringLiteral("PATCH /api/v1/teams/55"));
    picked = std::nullopt;
    EXPECT_EQ(failureOf(board().changeAvatar()), QString());
    picked = DskPickedFile{QStringLiteral("a.png"), QStringLiteral("/tmp/a.png"), 10};
    bytes = QByteArray("png");
    // The address is known only once the upload has ended, so this refusal comes after the upload
    // and stops just the change of the team.
    uploader->url = QStringLiteral("http://cdn/icon.png");
    EXPECT_EQ(failureOf(board().changeAvatar()), kDskBadTeamIconText);
    EXPECT_EQ(server.count(QStringLiteral("PATCH /api/v1/teams/55")), changes);
}

TEST_F(TeamBoardTest, InvitingOffersFriendsWhoAreNotMembersAndSendsOnlyAChoice)
{
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    server.on(QStringLiteral("POST /api/v1/teams/55/members"), FakeReply::ok(R"({"added":["ov5"]})"));

    // Every friend is a member already: the dialog opens with nobody, choosing nobody sends nothing.
    friends = {teamBoardFriend(QStringLiteral(" ov2 "), QStringLiteral("二"))};
    // The blanks in " ov2 " are ignored when friends are compared with members, so this friend is
    // not offered. No answer is set yet, so the dialog counts as dismissed.
    runTask(board().invite());
    EXPECT_EQ(invitesShown, 1);
    EXPECT_TRUE(offered.isEmpty());
    // Now the dialog is confirmed, but with an empty choice.
    inviteAnswer = QStringList{};
    runTask(board().invite());
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/teams/55/members")), 0);
    EXPECT_TRUE(snacks.isEmpty());

    friends.append(teamBoardFriend(QStringLiteral("ov5"), QStringLiteral("五")));
    inviteAnswer = QStringList{QStringLiteral("ov5")};
    switchWhileShown = true; // the action keeps the team it started with
    // By the time the answer arrives the opened row names team 77, yet the request below still
    // goes to team 55.
    runTask(board().invite());
    // Two friends exist and only ov5 is no member, so one candidate is left. The assertion guards
    // the reads of the first element.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().accid, QStringLiteral("ov5"));
    EXPECT_EQ(offered.first().name, QStringLiteral("五"));
    EXPECT_EQ(server.last().path, QStringLiteral("/api/v1/teams/55/members"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"accids":["ov5"]})"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("已邀请 1 人")});
}

TEST_F(TeamBoardTest, OwnerSendPostsEachDraftWithANewClientIdAndNamesTheMember)
{
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    server.on(QStringLiteral("POST /api/v1/teams/55/owner-send"), FakeReply::ok("{}"));
    // A text draft; the last three fields are not needed for this kind and stay empty.
    ownerSendDraft = DskOwnerSendDraft{QStringLiteral("ov2"), QStringLiteral("text"), QStringLiteral("代发"),
                                       std::nullopt, std::nullopt, std::nullopt};
    runTask(board().ownerSend());
    EXPECT_EQ(ownerSendSelf, QStringLiteral("ov1"));
    // Both members are handed to the dialog, the owner included, together with the viewer's own
    // accid.
    EXPECT_EQ(ownerSendMembers.size(), 2);
    // The client id is not the same on every run, so the body is parsed and checked field by field
    // and not compared as text.
    const Json body = Json::parse(server.last().body.toStdString());
    EXPECT_EQ(jsonText(body["target_accid"]), QStringLiteral("ov2"));
    EXPECT_EQ(jsonText(body["text"]), QStringLiteral("代发"));
    // A letter, the reading of the manual clock and six more digits. Only the form of those digits
    // can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^c1700000000000000\\d{6}$"))
                    .match(jsonText(body["client_msg_id"]))
                    .hasMatch())
        << body.dump();
    // The name is the one that the dialog returned, not the accid of the draft.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("已以 二 代发")});
}

TEST_F(TeamBoardTest, OwnerSendOpensNothingForANonOwnerAndSnacksALoadFailure)
{
    server.on(kTeam55, FakeReply::ok(kTeam55Body));
    // In the scripted reply ov2 is a plain member. The host reads the arguments when called, so
    // changing them here is enough.
    args.session.accid = QStringLiteral("ov2");
    runTask(board().ownerSend());
    // The team was loaded, but the dialog must not open and no message may explain why.
    EXPECT_TRUE(ownerSendSelf.isEmpty());
    EXPECT_TRUE(snacks.isEmpty());

    // A failed load ends the call normally and shows the server's own message, unlike the actions
    // that let their failure out to the caller.
    server.on(kTeam55, FakeReply::json(403, R"({"code":"E_FORBIDDEN","msg":"不是群成员"})"));
    runTask(board().ownerSend());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("不是群成员")});
}

TEST_F(TeamBoardTest, ChatBannedModesSnackTheirLabels)
{
    server.on(QStringLiteral("PATCH /api/v1/teams/55/chat-banned"), FakeReply::ok("{}"));
    // Modes 0 and 2 have labels of their own, so they must not be treated as one. The request
    // carries the mode number unchanged.
    const QList<std::pair<int, QString>> cases = {
        {0, QStringLiteral("已关闭全员禁言")},
        {1, QStringLiteral("已设为「仅禁言普通成员」")},
        {3, QStringLiteral("已设为「禁言全体（含群主）」")},
        {2, QStringLiteral("已设为「不禁言」")},
    };
    for (const auto &[mode, text] : cases) {
        snacks.clear();
        runTask(board().setChatBannedMode(mode));
        EXPECT_EQ(snacks, QStringList{text}) << mode;
        EXPECT_EQ(server.last().body, QByteArray(R"({"mode":)") + QByteArray::number(mode) + "}");
    }
}

TEST_F(TeamBoardTest, MemberAndOwnActionsCallTheirRoutesAndSnack)
{
    DskPerson two;
    two.accid = QStringLiteral("ov2");
    two.name = QStringLiteral("二");
    // The board is passed in when the case runs, so the table can be built before any board
    // exists.
    struct Case
    {
        std::function<QCoro::Task<void>(DskTeamBoard &)> run;
        QString route;
        QString snack;
    };
    // Making a manager posts to the list of managers, while undoing it deletes the entry named by
    // the accid. Resigning uses that same delete route with the viewer's own accid, ov1. Muting
    // and unmuting a member share one route, so here only their messages tell them apart.
    const QList<Case> cases = {
        {[&](DskTeamBoard &b) { return b.setManager(two, true); }, QStringLiteral("POST /api/v1/teams/55/managers"),
         QStringLiteral("已设为管理员")},
        {[&](DskTeamBoard &b) { return b.setManager(two, false); },
         QStringLiteral("DELETE /api/v1/teams/55/managers/ov2"), QStringLiteral("已取消管理员")},
        {[&](DskTeamBoard &b) { return b.removeMember(two); }, QStringLiteral("DELETE /api/v1/teams/55/members/ov2"),
         QStringLiteral("已移出 二")},
        {[&](DskTeamBoard &b) { return b.muteMember(two, true); },
         QStringLiteral("POST /api/v1/teams/55/members/ov2/chat-banned"), QStringLiteral("已禁言 二")},
        {[&](DskTeamBoard &b) { return b.muteMember(two, false); },
         QStringLiteral("POST /api/v1/teams/55/members/ov2/chat-banned"), QStringLiteral("已解除禁言")},
        {[&](DskTeamBoard &b) { return b.transferOwner(two); }, QStringLiteral("POST /api/v1/teams/55/transfer"),
         QStringLiteral("已转让群主")},
        {[](DskTeamBoard &b) { return b.leaveTeam(); }, QStringLiteral("POST /api/v1/teams/55/leave"),
         QStringLiteral("已退出群聊")},
        {[](DskTeamBoard &b) { return b.dismissTeam(); }, QStringLiteral("POST /api/v1/teams/55/actions/cloud-release"),
         QStringLiteral("已解散此群")},
        {[](DskTeamBoard &b) { return b.resignManager(); }, QStringLiteral("DELETE /api/v1/teams/55/managers/ov1"),
         QStringLiteral("已卸任管理")},
    };
    for (const Case &c : cases) {
        server.on(c.route, FakeReply::ok("{}"));
        snacks.clear();
        // Kept in a local variable, so the board outlives the task that its function returns.
        DskTeamBoard teams = board();
        runTask(c.run(teams));
        // The last request has to be the action itself, so none of these actions is followed by a
        // reload.
        EXPECT_EQ(QString::fromLatin1(server.last().method) + QLatin1Char(' ') + server.last().path, c.route);
        EXPECT_EQ(snacks, QStringList{c.snack}) << c.route.toStdString();
    }
}

TEST(TeamBoardPicture, TheAvatarAndOwnerSendPickAsksTheDialogForImagesOnly)
{
    ScopedEnv host("ORVANE_TEST_HARNESS", std::nullopt);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile photo(folder.filePath(QStringLiteral("icon.png")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    // Eight bytes, the size expected of the picked file below. The content is not a full picture,
    // as picking goes by the file and does not need to decode it.
    photo.write("\x89PNG....");
    photo.close();

    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    dialogs->chosen = {photo.fileName()};
    DskPorts ports;
    // The scripted dialogs take the place of the system's, so the request made to them can be read
    // afterwards.
    ports.filePicker = std::make_shared<DskDesktopFilePicker>(DskDesktopFilePicker::Dialog{}, dialogs);
    DskLiveBoardSources sources;
    sources.ports = ports;
    // The host is built from the ports alone; picking an image needs no other source.
    const DskLiveTeamHost teamHost = dskLiveTeamHost(sources);
    ASSERT_TRUE(teamHost.pickImage);

    const std::optional<DskPickedFile> picked = runTask(teamHost.pickImage());
    EXPECT_EQ(picked, (DskPickedFile{QStringLiteral("icon.png"), photo.fileName(), 8}));
    ASSERT_EQ(dialogs->requests.size(), 1);
    const FileDialogRequest &asked = dialogs->requests.first();
    // A team has one picture, so the dialog must not let several files be chosen.
    EXPECT_FALSE(asked.allowMultiple);
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("图片 ("))) << asked.filter.toStdString();
    for (const char *glob : {"*.jpg", "*.jpeg", "*.png", "*.webp"})
        EXPECT_TRUE(asked.filter.contains(QLatin1String(glob))) << asked.filter.toStdString();
    EXPECT_FALSE(asked.filter.contains(QLatin1String("(*)"))) << "no longer every file";

    // An empty choice is how the scripted dialog plays a cancel, and the picker must turn it into
    // no file and not into a failure.
    dialogs->chosen.clear();
    EXPECT_EQ(runTask(teamHost.pickImage()), std::nullopt) << "cancelled";
}

} // namespace
} // namespace orvane::test
