#pragma once

#include "desktop/live/dsk_live_rows.h"
#include "core/records/team_directory_faces.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;

// What one fetch of team faces brought.
struct DskTeamFaceBatch
{
    QStringList ids; // every id the fetch was started for
    QHash<QString, QList<TeamAvatarFace>> faces;
    QSet<QString> failed;
};

// The composite team avatars of the live home: each team id is fetched once during its life,
// a failed id is not tried again, and an id in flight is not fetched twice.
class DskTeamFaces
{
public:
    // The trimmed team ids of team rows neither cached, failed nor in flight, in row order;
    // they are in flight from now on.
    QStringList claim(const DskRows &rows);
    void settle(const DskTeamFaceBatch &batch);

    // A team row's cached faces; none for a person or an id not fetched.
    QList<TeamAvatarFace> facesFor(const ConversationSummary &row) const;
    bool inFlight(const QString &teamId) const { return inFlight_.contains(teamId); }
    bool anyInFlight() const { return !inFlight_.isEmpty(); }
    bool failed(const QString &teamId) const { return failed_.contains(teamId); }

private:
    QHash<QString, QList<TeamAvatarFace>> cache_;
    QSet<QString> failed_;
    QSet<QString> inFlight_;
};

// Fetches the teams one after another; `titleOf` names a team by its id when it is asked.
// Never fails: a failing id lands in the batch's failed set.
QCoro::Task<DskTeamFaceBatch> dskFetchTeamFaces(std::shared_ptr<CoreClient> core, QString token, QStringList ids,
                                                std::function<QString(const QString &)> titleOf);

} // namespace orvane
