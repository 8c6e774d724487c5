/*
 * Runs the team operations against the test SDK and checks the resulting service state, or the
 * exception the caller gets. Tests set up teams on the service, sign in as the account that is to
 * act, and then run the operation to its end. Loading the directory also draws on a fake HTTP
 * server, since an entry merges the IM team with its server profile. Scripted answers stand in for
 * an SDK call where a particular code or a thrown error is wanted. The avatar tests at the end
 * call plain functions and need no fixture.
 */
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/teams/team_ops.h"
#include "imsdk/nim_failure.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"
#include "team_sdk_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kOpsToken = QStringLiteral("session-token");

class TeamOpsTest : public TeamSdkTest
{
protected:
    // The sink captures this and DebugLog is a shared instance, so the destructor has to clear the
    // sink before log is destroyed. Otherwise a later log line would write into a dead fixture.
    TeamOpsTest() { DebugLog::instance().setSink([this](const QString &line) { log.append(line); }); }
    ~TeamOpsTest() override { DebugLog::instance().setSink({}); }

    // Creates the team directly on the service, because the tests need to choose type and avatar.
    // With the owner ov2 and the two invited accounts, a team has three members.
    void addTeam(const QString &teamId, const QString &name, NimTeamType type = NimTeamType::Normal,
                 std::optional<QString> avatar = std::nullopt)
    {
        NimTeam team;
        team.teamId = teamId;
        team.name = name;
        team.teamType = type;
        team.avatar = avatar;
        team.ownerAccountId = QStringLiteral("ov2");
        service->teams().create(team, {QStringLiteral("ov1"), QStringLiteral("ov3")});
    }

    // Turns both outcomes into a string, so a test can compare success and failure in the same
    // way. StateError is the one type caught; another exception leaves the helper and fails the
    // test.
    QString failureOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const StateError &e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    }

    NimTeamOps ops{sdk};
    FakeServer server;
    // Has to stay below server, whose address it reads while the fixture is being built.
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    QStringList log;
};

TEST_F(TeamOpsTest, DirectoryJoinsImTeamsWithTheirProfilesSortedByName)
{
    addTeam(QStringLiteral("tB"), QStringLiteral("B群"), NimTeamType::Super, QStringLiteral("https://cdn.example/b.png"));
    addTeam(QStringLiteral("t/A"), QStringLiteral("A群"), NimTeamType::Normal, QStringLiteral("  "));
    addTeam(QStringLiteral("tE"), QString());
    // The slash in the team id must be sent as %2F, or it would split the path into another
    // segment and miss this route. The profile's name differs from the IM name to show which of
    // the two is used.
    server.on(QStringLiteral("GET /api/v1/teams/t%2FA"),
              FakeReply::ok(R"({"team_id":"t/A","name":"服务器名","conversation_id":77,"avatar_url":"/p/a.640.jpg",
                  "members":[{"accid":"ov2","nickname":" 王五 ","avatar_url":"/u/2.640.jpg"},{"accid":"bob"}]})"));
    // Two ways to lose a profile, an error reply and a dropped connection. Both teams must still
    // be listed from their IM data.
    server.on(QStringLiteral("GET /api/v1/teams/tB"), FakeReply::json(500, R"({"code":"BOOM","message":"x"})"));
    server.on(QStringLiteral("GET /api/v1/teams/tE"), FakeReply::close());
    signIn(QStringLiteral("ov1"));

    const QList<TeamDirectoryEntry> entries = runTask(ops.loadJoinedTeamDirectory(kOpsToken, client));

    ASSERT_EQ(entries.size(), 3);
    const TeamDirectoryEntry &a = entries[0];
    EXPECT_EQ(a.teamId, QStringLiteral("t/A"));
    EXPECT_EQ(a.name, QStringLiteral("A群")) << "the IM name wins over the profile's";
    EXPECT_EQ(a.conversationType, 2);
    EXPECT_EQ(a.memberCount, 3);
    EXPECT_EQ(a.avatarUrl, QStringLiteral("/p/a.640.jpg")) << "a blank IM avatar gives way to the profile's";
    EXPECT_EQ(a.conversationId, 77);
    // The nickname is trimmed before its first character is taken, and bob, who has none, gets the
    // B from his account id. Face pictures are switched from the 640 to the 256 size and made
    // absolute, while the entry's own avatarUrl above keeps the path as the server sent it.
    EXPECT_EQ(a.faces, (QList<TeamAvatarFace>{{QStringLiteral("王"), server.baseUrl() + QStringLiteral("/u/2.256.jpg")},
                                               {QStringLiteral("B"), std::nullopt}}));

    const TeamDirectoryEntry &b = entries[1];
    EXPECT_EQ(b.name, QStringLiteral("B群"));
    // A Super team maps to conversation type 3, a Normal one to 2.
    EXPECT_EQ(b.conversationType, 3);
    EXPECT_EQ(b.avatarUrl, QStringLiteral("https://cdn.example/b.png"));
    // Without a profile no members are known, so a single face is made from the team name and
    // conversationId stays 0.
    EXPECT_EQ(b.faces, (QList<TeamAvatarFace>{{QStringLiteral("B"), std::nullopt}}));
    EXPECT_EQ(b.conversationId, 0);

    const TeamDirectoryEntry &e = entries[2];
    // A team without a name gets this fallback text, which then also supplies the mark of its
    // single face.
    EXPECT_EQ(e.name, QStringLiteral("群聊"));
    EXPECT_EQ(e.faces, (QList<TeamAvatarFace>{{QStringLiteral("群"), std::nullopt}}));
    EXPECT_EQ(e.avatarUrl, std::nullopt);
    EXPECT_EQ(e.conversationId, 0);

    for (const RecordedRequest &request : server.requests())
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer session-token"));
}

TEST_F(TeamOpsTest, DirectoryFailsOnAnImFailureAndPassesThrownOnesThrough)
{
    signIn(QStringLiteral("ov1"));
    // An answer with an error code becomes a StateError whose text holds the code but not the
    // SDK's message. The throwing answer further down instead reaches the caller as the
    // NimSdkException it was.
    sdk.script().add(NimOp::GetJoinedTeamList, NimScriptedAnswer::failure(416, QStringLiteral("busy")));
    try {
        runTask(ops.loadJoinedTeamDirectory(kOpsToken, client));
        ADD_FAILURE() << "no failure";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("群列表失败 code=416"));
    }
    sdk.script().add(NimOp::GetJoinedTeamList, NimScriptedAnswer::throwing(500, QStringLiteral("bridge down")));
    EXPECT_THROW(runTask(ops.loadJoinedTeamDirectory(kOpsToken, client)), NimSdkException);
    // The team list is fetched before the profiles, so when it fails no HTTP request is sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TeamOpsTest, ApplyingToJoinLeavesAnApplicationWithItsPostscript)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov3")});
    signIn(QStringLiteral("ov1"));
    runTask(ops.applyJoinTeamOnCloud(QStringLiteral("t1"), QStringLiteral("申请加入")));
    const auto applications = service->teams().applications(QStringLiteral("t1"));
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications[0].fromAccountId, QStringLiteral("ov1"));
    EXPECT_EQ(applications[0].postscript, QStringLiteral("申请加入"));

    // The same call on an unknown team, this time without a postscript, to show that the service's
    // code ends up in the error text.
    EXPECT_EQ(failureOf(ops.applyJoinTeamOnCloud(QStringLiteral("nope"), std::nullopt)),
              QStringLiteral("申请入群失败 code=404"));
}

TEST_F(TeamOpsTest, DecidingAcceptsOrRejectsWithThePostscript)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    // The application is filed on the service as ov3, so the SDK session can belong to ov2, who
    // decides on it.
    service->teams().apply(QStringLiteral("ov3"), QStringLiteral("t1"), NimTeamType::Normal, QStringLiteral("hi"));
    signIn(QStringLiteral("ov2"));

    runTask(ops.decideJoinOnCloud(QStringLiteral("t1"), QStringLiteral("ov3"), QStringLiteral("accept"),
                                  QStringLiteral("unused")));
    EXPECT_TRUE(service->teams().member(QStringLiteral("t1"), QStringLiteral("ov3")).has_value());

    // ov4 is registered as an account before it applies. A second applicant is needed because ov3
    // is a member by now.
    service->accounts().add(QStringLiteral("ov4"), QStringLiteral("tok-ov4"));
    service->teams().apply(QStringLiteral("ov4"), QStringLiteral("t1"), NimTeamType::Normal, QStringLiteral("me too"));
    runTask(ops.decideJoinOnCloud(QStringLiteral("t1"), QStringLiteral("ov4"), QStringLiteral("reject"),
                                  QStringLiteral("人满了")));
    EXPECT_FALSE(service->teams().member(QStringLiteral("t1"), QStringLiteral("ov4")).has_value());
    EXPECT_EQ(service->teams().rejectionPostscript(QStringLiteral("t1"), QStringLiteral("ov4")),
              QStringLiteral("人满了"));
    EXPECT_EQ(service->teams().applications(QStringLiteral("t1")).last().actionStatus,
              NimTeamJoinActionStatus::Rejected);

    // The rejection used up the application, so accepting it afterwards finds nothing to decide
    // and reports 404.
    EXPECT_EQ(failureOf(ops.decideJoinOnCloud(QStringLiteral("t1"), QStringLiteral("ov4"), QStringLiteral("accept"),
                                              std::nullopt)),
              QStringLiteral("审批入群失败 code=404"))
        << "the application was already decided";
}

TEST_F(TeamOpsTest, SuccessCodesOfTheImSideAreZeroAnd200)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    signIn(QStringLiteral("ov2"));
    const struct
    {
        int code;
        bool ok;
    } cases[] = {{0, true}, {200, true}, {416, false}};
    for (const auto &c : cases) {
        service->teams().apply(QStringLiteral("ov3"), QStringLiteral("t1"), NimTeamType::Normal, std::nullopt);
        // Here failure() just sets the code of the answer. With 0 and 200 the operation must
        // complete normally, while 416 must show up in the error text.
        sdk.script().add(NimOp::RejectJoinApplication, NimScriptedAnswer::failure(c.code));
        const QString failure = failureOf(ops.decideJoinOnCloud(QStringLiteral("t1"), QStringLiteral("ov3"),
                                                                QStringLiteral("reject"), std::nullopt));
        EXPECT_EQ(failure, c.ok ? QStringLiteral("no failure") : QStringLiteral("审批入群失败 code=416")) << c.code;
    }
}

TEST_F(TeamOpsTest, TeamNickChangesOnTheImSide)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    signIn(QStringLiteral("ov1"));
    runTask(ops.updateSelfTeamNickOnCloud(QStringLiteral("t1"), QStringLiteral("小明")));
    // Read back from the service, so the check covers what was stored and not just that the call
    // returned.
    EXPECT_EQ(service->teams().member(QStringLiteral("t1"), QStringLiteral("ov1"))->teamNick, QStringLiteral("小明"));
}

TEST_F(TeamOpsTest, TeamNickFailuresAreCoreExceptionsWithUserTexts)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    signIn(QStringLiteral("ov1"));

    // This code has its own user text. The SDK's wording is dropped, but the code stays on the
    // exception as a number for callers to test.
    sdk.script().add(NimOp::UpdateSelfTeamMemberInfo, NimScriptedAnswer::failure(109432, QStringLiteral("no right")));
    try {
        runTask(ops.updateSelfTeamNickOnCloud(QStringLiteral("t1"), QStringLiteral("x")));
        ADD_FAILURE() << "no failure";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.message(), QStringLiteral("只有群主或管理员可以修改群昵称"));
        EXPECT_EQ(e.code(), Json(109432));
    }

    // Unlike the directory load, this operation does not let a thrown SDK error through. It
    // becomes a CoreException with the general text and no code, and the 500 is kept in the log
    // line checked below.
    sdk.script().add(NimOp::UpdateSelfTeamMemberInfo, NimScriptedAnswer::throwing(500, QStringLiteral("bridge gone")));
    try {
        runTask(ops.updateSelfTeamNickOnCloud(QStringLiteral("t1"), QStringLiteral("x")));
        ADD_FAILURE() << "no failure";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("修改群昵称失败"));
        EXPECT_EQ(e.code(), std::nullopt);
    }
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("self team nick failed: code=500"))) << log.last().toStdString();
}

TEST_F(TeamOpsTest, OwnershipMovesAndTheFormerOwnerStays)
{
    createTeam(QStringLiteral("t1"), {QStringLiteral("ov1")});
    signIn(QStringLiteral("ov2"));
    // The account comes first and the team second, the reverse of decideJoinOnCloud. Both are
    // strings, so swapping them would still compile.
    runTask(ops.transferTeamOwnerOnCloud(QStringLiteral("ov1"), QStringLiteral("t1")));
    EXPECT_EQ(service->teams().team(QStringLiteral("t1"))->ownerAccountId, QStringLiteral("ov1"));
    EXPECT_TRUE(service->teams().member(QStringLiteral("t1"), QStringLiteral("ov2")).has_value());

    // ov2 is still signed in but handed the team over above, so the same call is now refused.
    EXPECT_EQ(failureOf(ops.transferTeamOwnerOnCloud(QStringLiteral("ov1"), QStringLiteral("t1"))),
              QStringLiteral("转让群主失败 code=403"))
        << "no longer the owner";
}

TEST(TeamAvatarFaces, MarksFollowTheLetterRule)
{
    // Leading blanks are skipped, then the first character decides: a Chinese character is kept,
    // an unaccented Latin letter is put in upper case, and a digit, an accented letter or an emoji
    // falls back to the question mark. Empty and blank names do the same.
    const struct
    {
        const char *name;
        const char *mark;
    } cases[] = {{"  王五", "王"}, {"alice", "A"}, {"Zed", "Z"}, {"9lives", "?"}, {"élan", "?"},
                 {"\xF0\x9F\x98\x80 smile", "?"}, {"   ", "?"}, {"", "?"}};
    for (const auto &c : cases)
        EXPECT_EQ(avatarMark(QString::fromUtf8(c.name)), QString::fromUtf8(c.mark)) << c.name;
    // The second argument replaces the question mark as the fallback.
    EXPECT_EQ(avatarMark(QString(), QStringLiteral("·")), QStringLiteral("·"));
}

TEST(TeamAvatarFaces, NineMembersAtMostWithDisplaySizePictures)
{
    // Twelve members, three more than are shown, with ids u0 to u11 and no nickname unless one is
    // set below.
    QList<TeamMemberInfo> members;
    for (int i = 0; i < 12; ++i)
        members.append(TeamMemberInfo{QStringLiteral("u%1").arg(i)});
    // A blank nickname counts as missing, so the mark comes from the id: u0 gives U.
    members[0].nickname = QStringLiteral("  ");
    members[0].avatarUrl = QStringLiteral(" /a/0.640.webp ");
    // The scheme is recognised in upper case too, so the picture keeps its 640 size. This test's
    // resolver puts its host in front of whatever it is given, which makes the doubled address
    // expected below a sign that the value arrived unchanged.
    members[1].avatarUrl = QStringLiteral("HTTPS://cdn.example/x.640.jpg");
    const AddressResolver absolute = [](const QString &path) { return QStringLiteral("https://api.example") + path; };

    const QList<TeamAvatarFace> faces = teamAvatarFaces(absolute, QStringLiteral("群"), members);
    ASSERT_EQ(faces.size(), 9);
    EXPECT_EQ(faces[0], (TeamAvatarFace{QStringLiteral("U"), QStringLiteral("https://api.example/a/0.256.webp")}));
    EXPECT_EQ(faces[1].imageUrl, QStringLiteral("https://api.exampleHTTPS://cdn.example/x.640.jpg"))
        << "an absolute address reaches the resolver unrewritten";
    EXPECT_EQ(faces[2].imageUrl, std::nullopt);
    // With no members the title provides the one face, without a picture.
    EXPECT_EQ(teamAvatarFaces(absolute, QStringLiteral("周末"), {}),
              (QList<TeamAvatarFace>{{QStringLiteral("周"), std::nullopt}}));
}

} // namespace
} // namespace orvane::test
