/*
 * Gives the team-news tests a small server world that they can change while a page is open. serve
 * registers the routes of a team, and their handlers look the team up in the shared world at each
 * request, so a changed status or application shows on the next load. decideAsServer adds the
 * route that changes an application in that world. The ledger is bound in the constructor, and the
 * badge and page use that same ledger.
 */
#pragma once

#include "../friends/friends_fixture.h"
#include "manual_time.h"

#include "im/teams/team_exit_log.h"
#include "teams/news/team_news_badge.h"
#include "teams/news/team_news_page.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace orvane::test {

// One team as the loopback server keeps it for the team-news tests.
struct NewsTeam
{
    QString teamId;
    QString name;
    // The name in the joined list, kept apart from the profile's name so that the two can differ;
    // owned leaves it empty.
    QString listedName;
    QString owner = QStringLiteral("ov9");
    QList<std::pair<QString, QString>> members; // accid, role
    QList<QJsonObject> applications;
    // Any value but 200 turns the profile route into an error with that status; applicationsStatus
    // does the same for the applications alone.
    int profileStatus = 200;
    int applicationsStatus = 200;
    QString avatar;
};

// The joined teams of "ov1", their profiles, applications and decisions on the loopback
// server, a ledger and a badge of the test's own, on a manual clock.
class TeamNewsFixture : public FriendsFixture
{
protected:
    static inline const QString kJoinedRoute = QStringLiteral("GET /api/v1/accounts/ov1/joined-teams");

    static QJsonObject application(int id, const QString &accid, const QString &status = QStringLiteral("pending"),
                                   const QString &message = {})
    {
        return QJsonObject{{"id", id}, {"applicant_accid", accid}, {"status", status}, {"message", message}};
    }

    // For team "t1" and id 7 this gives "POST /api/v1/teams/t1/join-applications/7/decision".
    static QString decisionRoute(const QString &teamId, int id)
    {
        return QStringLiteral("POST /api/v1/teams/%1/join-applications/%2/decision").arg(teamId).arg(id);
    }

    TeamNewsFixture()
    {
        // Reads the world when asked, so teams served later are listed too.
        server.on(kJoinedRoute, [world = world](const RecordedRequest &) { return joinedReply(*world); });
        runTask(ledger.bind(QStringLiteral("ov1")));
    }

    ~TeamNewsFixture() override
    {
        // Stop the badge first, then fail the requests still held, and pump so that their ends run
        // while the members exist.
        badge.unbind();
        server.answerHeld(FakeReply::json(503, "{}"));
        friendsPump();
    }

    FakeReply joinedReply() const { return joinedReply(*world); }
    static FakeReply joinedReply(const QList<NewsTeam> &teams)
    {
        QJsonArray items;
        for (const NewsTeam &team : teams)
            items.append(QJsonObject{{"team_id", team.teamId}, {"name", team.listedName}});
        return FakeReply::ok(friendsJson(QJsonObject{{"items", items}, {"has_more", false}}));
    }

    // Serves a team's profile and applications. The handlers hold the served world, not the
    // fixture: a load a closed page left running may still ask while the fixture goes.
    void serve(NewsTeam team)
    {
        const QString path = QStringLiteral("/api/v1/teams/") + team.teamId;
        // Copied before the move below empties the team.
        const QString teamId = team.teamId;
        teams.append(std::move(team));
        server.on(QStringLiteral("GET ") + path, [world = world, teamId](const RecordedRequest &) {
            // Looked up anew because an append may move the list's items. The result is used
            // directly, so a served team has to stay in the world.
            const NewsTeam *team = find(*world, teamId);
            if (team->profileStatus != 200)
                return FakeReply::json(team->profileStatus, R"({"code":1,"msg":"没有找到"})");
            QJsonArray members;
            for (const auto &[accid, role] : team->members)
                members.append(QJsonObject{{"accid", accid}, {"role", role}});
            QJsonObject profile{{"team_id", team->teamId}, {"name", team->name}, {"owner_accid", team->owner},
                                {"members", members}};
            // Without an avatar the key is left out, not sent empty.
            if (!team->avatar.isEmpty())
                profile.insert("avatar_url", team->avatar);
            return FakeReply::ok(friendsJson(profile));
        });
        server.on(QStringLiteral("GET ") + path + QStringLiteral("/join-applications"),
                  [world = world, teamId](const RecordedRequest &) {
                      const NewsTeam *team = find(*world, teamId);
                      if (team->applicationsStatus != 200)
                          return FakeReply::json(team->applicationsStatus, R"({"code":1,"msg":"没有权限"})");
                      QJsonArray items;
                      for (const QJsonObject &item : team->applications)
                          items.append(item);
                      return FakeReply::ok(friendsJson(QJsonObject{{"items", items}}));
                  });
    }

    // Decisions on the team's applications take effect as the server's would.
    void decideAsServer(const QString &teamId, int id)
    {
        server.on(decisionRoute(teamId, id), [world = world, teamId, id](const RecordedRequest &request) {
            NewsTeam *team = find(*world, teamId);
            const QString action = QJsonDocument::fromJson(request.body).object().value("action").toString();
            for (QJsonObject &item : team->applications) {
                if (item.value("id").toInt() == id) {
                    // Changes the stored application, so the next applications request shows the
                    // new status. An action other than "accept" counts as a rejection.
                    item.insert("status", action == QLatin1String("accept") ? "accepted" : "rejected");
                    return FakeReply::ok(friendsJson(item));
                }
            }
            return FakeReply::json(404, "{}");
        });
    }

    // The pointer holds until the list grows. This name hides the widget lookup of the base class,
    // hence the FriendsFixture::find calls below.
    static NewsTeam *find(QList<NewsTeam> &teams, const QString &teamId)
    {
        for (NewsTeam &team : teams)
            if (team.teamId == teamId)
                return &team;
        return nullptr;
    }

    // A team "ov1" owns with the given applications.
    static NewsTeam owned(const QString &teamId, const QString &name, QList<QJsonObject> applications = {})
    {
        NewsTeam team;
        team.teamId = teamId;
        team.name = name;
        team.owner = QStringLiteral("ov1");
        team.members = {{QStringLiteral("ov1"), QStringLiteral("owner")}};
        team.applications = std::move(applications);
        return team;
    }

    // Adds a history line of the ledger, dated `minutes` after the clock's start.
    void addHistory(const QString &teamId, TeamExitKind kind, const QString &name, int minutes)
    {
        // Minutes become microseconds: 2 adds 120,000,000. The widening to qint64 comes before the
        // product, which would overflow a 32-bit int from 36 minutes on.
        const TeamHistoryEntry entry{teamId, kind, name, time.nowMicros() + qint64(minutes) * 60'000'000};
        // A kick or a dissolution ends the membership and goes in through retire; other kinds are
        // plain activity.
        if (kind == TeamExitKind::Kicked || kind == TeamExitKind::Dissolved) {
            runTask(ledger.reopen(teamId));
            runTask(ledger.retire(TeamExitNotice{teamId, kind, name, entry.time}));
        } else {
            runTask(ledger.noteActivity(entry));
        }
    }

    TeamNewsInputs newsInputs(TeamJoinCloudDecision cloud = {})
    {
        TeamNewsInputs inputs;
        inputs.screens = screens();
        inputs.decideOnCloud = std::move(cloud);
        inputs.ledger = &ledger;
        inputs.badge = &badge;
        // The constructor has already bound the ledger to "ov1".
        inputs.bindLedger = false;
        return inputs;
    }

    TeamNewsPage *openNews(TeamJoinCloudDecision cloud = {})
    {
        news = push(new TeamNewsPage(newsInputs(std::move(cloud))));
        // news turns null if the page is destroyed, so the wait checks it first. EXPECT is used
        // because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(spinUntil([this] { return news && !news->state().loading(); }));
        friendsPump();
        return news;
    }

    bool shows(const QString &key) const
    {
        // A widget that does not exist counts as not shown, just like a hidden one.
        const QWidget *widget = FriendsFixture::find(key);
        return widget && widget->isVisible();
    }

    QString text(const QString &key) const
    {
        const auto *label = FriendsFixture::find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // The clock, ledger and badge are declared in the order they depend on each other, so they are
    // destroyed in reverse.
    ManualTime time;
    TeamExitLog ledger{time};
    TeamNewsBadge badge{ledger};
    // Shared with the route handlers, which may outlive the fixture; teams is another name for the
    // same list and must come after it.
    std::shared_ptr<QList<NewsTeam>> world = std::make_shared<QList<NewsTeam>>();
    QList<NewsTeam> &teams = *world;
    QPointer<TeamNewsPage> news;
};

} // namespace orvane::test
