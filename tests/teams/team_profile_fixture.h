#pragma once

#include "../friends/friends_fixture.h"

#include "im/teams/team_events.h"
#include "teams/profile/team_member_grid.h"
#include "teams/profile/team_profile_page.h"
#include "teams/profile/team_profile_state.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvane::test {

// One member of a served team.
struct ServedMember
{
    QString accid;
    QString role = QStringLiteral("member");
    QString nickname;
};

// The team profile page over the loopback server, pushed on a window's page stack, as "ov1".
class TeamProfileFixture : public FriendsFixture
{
protected:
    static inline const QString kTeamRoute = QStringLiteral("GET /api/v1/teams/t77");

    // A team "t77" named `name` whose members are `selfRole` "ov1" and then `others` members
    // (ov100, ov101, …); the first other member is the owner unless the user is.
    static QByteArray teamJson(const QString &name, const QString &selfRole, int others, int inviteMode = 1,
                               const QString &extension = {})
    {
        QJsonArray members;
        members.append(QJsonObject{{"accid", "ov1"}, {"role", selfRole}, {"nickname", "我自己"}});
        for (int i = 0; i < others; ++i) {
            const bool owner = i == 0 && selfRole != QLatin1String("owner");
            members.append(QJsonObject{{"accid", QStringLiteral("ov%1").arg(100 + i)},
                                       {"role", owner ? "owner" : "member"},
                                       {"nickname", QStringLiteral("成员%1").arg(i)}});
        }
        QJsonObject team{{"team_id", "t77"},      {"name", name},           {"owner_accid", "ov100"},
                         {"member_count", int(members.size())}, {"conversation_id", 501}, {"members", members},
                         {"invite_mode", inviteMode}, {"announcement", "周六上午九点集合，带好水。"}};
        if (!extension.isEmpty())
            team.insert("server_extension", extension);
        return friendsJson(team);
    }

    TeamProfileInputs inputs()
    {
        TeamProfileInputs made;
        made.screens = screens();
        made.teamId = QStringLiteral("t77");
        made.teamEvents = &events;
        made.noteExit = [this](const TeamExitNotice &notice) { exits.append(notice); };
        // The console is the next page's; here it only has to be there to be offered.
        made.openConsole = [](QWidget *, QString) -> QCoro::Task<bool> { co_return false; };
        return made;
    }

    TeamProfilePage *open(TeamProfileInputs given)
    {
        page = push(new TeamProfilePage(std::move(given)));
        return page;
    }
    TeamProfilePage *open() { return open(inputs()); }

    bool loaded() const { return page && !page->state().loading(); }
    bool waitLoaded()
    {
        const bool done = spinUntil([this] { return loaded(); });
        friendsPump();
        return done;
    }

    bool shows(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    QString text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    void tapWhenShown(const QString &key)
    {
        ASSERT_TRUE(spinUntil([&] { return shows(key); })) << key.toStdString();
        friendsClick(find(key));
    }

    QJsonObject bodyOf(const QString &route) const
    {
        for (const RecordedRequest &request : server.requests())
            if (QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path == route)
                return QJsonDocument::fromJson(request.body).object();
        return {};
    }

    TeamEventSource events;
    QList<TeamExitNotice> exits;
    QPointer<TeamProfilePage> page;
};

} // namespace orvane::test
