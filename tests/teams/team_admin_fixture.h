#pragma once

#include "team_profile_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvane::test {

// The administration pages over the loopback server, as "ov1", for team "t77".
class TeamAdminFixture : public TeamProfileFixture
{
protected:
    static inline const QString kTeamPath = QStringLiteral("/api/v1/teams/t77");

    // A team "t77" whose members have the given roles, in that order.
    static QByteArray rolesTeamJson(const QList<std::pair<QString, QString>> &roles)
    {
        QJsonArray members;
        for (const auto &[accid, role] : roles)
            members.append(QJsonObject{{"accid", accid}, {"role", role}, {"nickname", QStringLiteral("昵称") + accid}});
        return friendsJson(QJsonObject{{"team_id", "t77"}, {"name", "周末徒步"}, {"members", members}});
    }

    // The routes and bodies the client sent to the team's paths, in order.
    QStringList teamCalls() const
    {
        QStringList calls;
        for (const RecordedRequest &request : server.requests())
            if (request.path.startsWith(kTeamPath))
                calls.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.mid(kTeamPath.size()));
        return calls;
    }

    QByteArray lastBody(const QString &route) const
    {
        QByteArray body;
        for (const RecordedRequest &request : server.requests())
            if (QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path == route)
                body = QJsonDocument::fromJson(request.body).toJson(QJsonDocument::Compact);
        return body;
    }

    // The top page, once it is the given one.
    bool isTop(const QWidget *widget) const { return widget && top() == widget; }
};

} // namespace orvane::test
