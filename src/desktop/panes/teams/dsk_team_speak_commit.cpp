#include "desktop/panes/teams/dsk_team_speak_commit.h"

#include "core/api/core_client.h"

namespace orvane {

QCoro::Task<QList<SpeakSpan>> dskCommitSpeakWindows(QString token, std::shared_ptr<CoreClient> client,
                                                    QString teamId, QList<SpeakSpan> windows)
{
    // The reply of the change is not trusted for the windows: the team read back is.
    QCoro::Task<TeamProfile> change = client->updateSpeakWindow(token, teamId, windows);
    co_await std::move(change);
    QCoro::Task<TeamProfile> read = client->getTeam(token, teamId);
    const TeamProfile team = co_await std::move(read);
    co_return team.effectiveSpeakWindows();
}

} // namespace orvane
