/*
 * Checks how a page's team avatars move from a first look, built from the name and picture the
 * caller passes, to the look built from the server's answer. Each test installs a reply for the
 * team's route on a fake server, opens a page object over a real core client, and asks for a look
 * or paints rows, which starts the fetch. The answer arrives later, so tests spin until the
 * request count or the changed signal shows it. Page, widget and painted rows share one look and
 * one fetch per team; a failed fetch leaves the first look in place.
 */
#include "ui/kit/team_share_avatar.h"
#include "ui/theme/ovix_theme.h"

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "network_threads.h"
#include "run_task.h"
#include "shot.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::test {
namespace {

const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/t1");

// A team of `count` members m0, m1, …; the first has a nickname and a stored avatar.
QByteArray shareTeam(int count, const QString &avatar = {})
{
    QByteArray members;
    for (int i = 0; i < count; ++i) {
        // The arg and toUtf8 calls bind before the plus, so the comma stays outside the template
        // and precedes every member but the first. For count 2 the text is m0 with nickname and
        // avatar, a comma, then m1 with neither.
        members += (i ? "," : "") + QStringLiteral(R"({"accid":"m%1","role":"member"%2})")
                                        .arg(i)
                                        .arg(i == 0 ? QStringLiteral(R"(,"nickname":" 张三 ","avatar_url":"/f/a.640.jpg")")
                                                    : QString())
                                        .toUtf8();
    }
    // An empty avatar leaves the field out of the JSON altogether instead of sending an empty
    // string.
    const QByteArray picture = avatar.isEmpty() ? QByteArray() : R"(,"avatar_url":")" + avatar.toUtf8() + "\"";
    return R"({"team_id":"t1","name":"产品群","owner_accid":"m0")" + picture + R"(,"members":[)" + members + "]}";
}

class TeamShareAvatarTest : public ::testing::Test
{
protected:
    // The destructor body runs before the members are destroyed, so calls are ended while both
    // core and server still exist.
    ~TeamShareAvatarTest() override { endCallsInFlight(*core); }

    std::unique_ptr<TeamShareAvatars> page()
    {
        return std::make_unique<TeamShareAvatars>(core, SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok"), {}});
    }

    // Waits for the team's fetch to be answered and its answer handled.
    void settle(int requests = 1)
    {
        // The server's count runs on across pages, so a test that opens several pages must pass
        // the total it expects, not the number of new requests.
        ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) >= requests; }));
        ASSERT_TRUE(waitNetworkThreadsGone());
    }

    // Must stay above core: core's initialiser reads the server's address, and reverse destruction
    // lets core go first.
    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
};

TEST_F(TeamShareAvatarTest, AFetchedTeamShowsNineOfItsTwelveMembers)
{
    server.on(kTeamRoute, FakeReply::ok(shareTeam(12)));
    auto teams = page();
    // Connected before the first lookOf, because that call starts the fetch whose signal is
    // counted.
    QSignalSpy changed(teams.get(), &TeamShareAvatars::changed);
    const TeamShareLook first = teams->lookOf(QStringLiteral("t1"), QStringLiteral("旧群名"), QStringLiteral("/t/1.640.jpg"));
    ASSERT_EQ(first.faces.size(), 1);
    EXPECT_EQ(first.faces[0].text, QStringLiteral("旧群名"));
    EXPECT_EQ(first.imageUrl, server.baseUrl() + QStringLiteral("/t/1.256.jpg")) << "the display size, made absolute";

    ASSERT_TRUE(spinUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("t1"));
    const TeamShareLook look = teams->lookOf(QStringLiteral("t1"), QStringLiteral("旧群名"), QStringLiteral("/t/1.640.jpg"));
    ASSERT_EQ(look.faces.size(), 9);
    // The nickname is stored with blanks around it, so the face text shows that it is trimmed
    // before its first character is taken. The picture goes from /f/a.640.jpg to the 256 size
    // under the server's address.
    EXPECT_EQ(look.faces[0], (TeamAvatarFace{QStringLiteral("张"), server.baseUrl() + QStringLiteral("/f/a.256.jpg")}));
    // The ninth member, m8, has no nickname, so its face falls back to the account id's first
    // letter in upper case.
    EXPECT_EQ(look.faces[8].text, QStringLiteral("M"));
    EXPECT_EQ(look.imageUrl, QStringLiteral("/t/1.640.jpg")) << "a team without a picture keeps the caller's, as given";
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer tok"));

    // The widget of the same team on the same page shows that look and asks nothing more.
    TeamShareAvatar avatar(*teams, QStringLiteral("t1"), QStringLiteral("旧群名"), std::nullopt, ovixSnowTheme());
    EXPECT_EQ(avatar.objectName(), QStringLiteral("teamCardAvatar-t1"));
    EXPECT_EQ(avatar.size(), QSize(40, 40));
    EXPECT_EQ(avatar.look().faces.size(), 9);
    EXPECT_TRUE(shotShowsContent(avatar, QStringLiteral("team_share_avatar.png")));
    EXPECT_EQ(server.count(kTeamRoute), 1);
}

TEST_F(TeamShareAvatarTest, AFailedFetchKeepsTheFirstFace)
{
    const struct
    {
        const char *name;
        FakeReply reply;
    } cases[] = {
        {"not found", FakeReply::json(404, R"({"code":404,"message":"群不存在"})")},
        {"server error", FakeReply::json(500, "")},
        {"connection dropped", FakeReply::close()},
        {"a broken body", FakeReply::json(200, "{\"code\":0,\"data\":")},
    };
    for (const auto &c : cases) {
        server.on(kTeamRoute, c.reply);
        // One server serves all the cases, so each measures from the count it starts with.
        const int before = server.count(kTeamRoute);
        // A fresh page for each case: a page does not retry a team whose fetch failed, so a reused
        // one would send nothing for the next reply.
        auto teams = page();
        QSignalSpy changed(teams.get(), &TeamShareAvatars::changed);
        const TeamShareLook first = teams->lookOf(QStringLiteral("t1"), QStringLiteral("产品群"), std::nullopt);
        settle(before + 1);
        EXPECT_EQ(changed.count(), 0) << c.name;
        EXPECT_EQ(teams->lookOf(QStringLiteral("t1"), QStringLiteral("产品群"), std::nullopt), first) << c.name;
        EXPECT_EQ(server.count(kTeamRoute), before + 1) << c.name << ": no second try on this page";
    }
}

TEST_F(TeamShareAvatarTest, ManyPaintsOfManyRowsFetchEachTeamOnce)
{
    server.on(kTeamRoute, FakeReply::ok(shareTeam(3, QStringLiteral("/t/own.640.jpg"))));
    server.on(QStringLiteral("GET /api/v1/teams/t2"), FakeReply::ok(shareTeam(2)));
    auto teams = page();
    QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    QStringList asked;
    // Records each address asked for and never has a picture, so painting has to go on without
    // one.
    const TeamShareAvatars::PictureLookup pictures = [&asked](const QString &url) -> std::optional<QPixmap> {
        asked.append(url);
        return std::nullopt;
    };
    const auto paintRows = [&] {
        // The painter ends with the lambda, which frees the canvas for the next round; an image
        // takes one active painter at a time.
        QPainter painter(&canvas);
        // Odd rows are t1 and even rows t2, ten each. Three rounds make 30 paints per team against
        // one fetch per team.
        for (int row = 0; row < 20; ++row) {
            const QString id = row % 2 ? QStringLiteral("t1") : QStringLiteral("t2");
            teams->paint(painter, QRectF(0, row * 20, 40, 40), id, QStringLiteral("群"), std::nullopt, ovixSnowTheme(),
                         pictures);
        }
    };
    QSignalSpy arrived(teams.get(), &TeamShareAvatars::changed);
    paintRows();
    paintRows();
    // Both teams answered and were taken in, not just asked for.
    ASSERT_TRUE(spinUntil([&] { return arrived.count() == 2; }));
    // The rows pass no picture of their own, so t1's address can only come from the answer, and
    // only this round is sure to be painted after it.
    paintRows();
    EXPECT_EQ(server.count(kTeamRoute), 1);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/t2")), 1);
    EXPECT_EQ(teams->fetchesStarted(), 2);
    EXPECT_TRUE(asked.contains(server.baseUrl() + QStringLiteral("/t/own.256.jpg")))
        << "the team's own picture is asked for once it is known";
}

TEST_F(TeamShareAvatarTest, AnAnswerAfterThePageClosedIsDropped)
{
    // The request is held open, so the test decides when the answer comes.
    server.on(kTeamRoute, FakeReply::never());
    auto teams = page();
    QSignalSpy destroyed(teams.get(), &QObject::destroyed);
    teams->lookOf(QStringLiteral("t1"), QStringLiteral("产品群"), std::nullopt);
    // The request must have reached the server before the page goes, otherwise there would be no
    // held call to answer.
    ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == 1; }));
    teams.reset();
    ASSERT_EQ(destroyed.count(), 1);
    server.answerHeld(FakeReply::ok(shareTeam(12)));
    EXPECT_TRUE(waitNetworkThreadsGone()) << "the late answer was read and let go";
}

} // namespace
} // namespace orvane::test
