/*
 * Caches the member faces behind team avatars and tracks which teams still have to be fetched. The
 * cycle is claim, dskFetchTeamFaces with the claimed ids, then settle with the resulting batch.
 * Each batch must be settled, because its ids stay in flight until then and claim skips them.
 */
#include "desktop/live/dsk_team_faces.h"

#include "core/api/core_client.h"

namespace orvane {
namespace {

QString dskTeamIdOf(const ConversationSummary &row)
{
    return row.peer.isTeam() ? row.peer.teamId.value_or(QString()).trimmed() : QString();
}

} // namespace

QStringList DskTeamFaces::claim(const DskRows &rows)
{
    QStringList ids;
    for (const DskRow &row : rows) {
        const QString id = dskTeamIdOf(*row);
        // Failed ids are skipped too, so a refresh does not repeat a fetch that failed.
        if (id.isEmpty() || cache_.contains(id) || failed_.contains(id) || inFlight_.contains(id))
            continue;
        // Marked inside the loop, so two rows of one team yield a single id.
        inFlight_.insert(id);
        ids.append(id);
    }
    return ids;
}

void DskTeamFaces::settle(const DskTeamFaceBatch &batch)
{
    for (const QString &id : batch.ids)
        inFlight_.remove(id);
    failed_.unite(batch.failed);
    for (auto it = batch.faces.cbegin(); it != batch.faces.cend(); ++it)
        cache_.insert(it.key(), it.value());
}

QList<TeamAvatarFace> DskTeamFaces::facesFor(const ConversationSummary &row) const
{
    const QString id = dskTeamIdOf(row);
    return id.isEmpty() ? QList<TeamAvatarFace>() : cache_.value(id);
}

QCoro::Task<DskTeamFaceBatch> dskFetchTeamFaces(std::shared_ptr<CoreClient> core, QString token, QStringList ids,
                                                std::function<QString(const QString &)> titleOf)
{
    DskTeamFaceBatch batch;
    batch.ids = ids;
    for (const QString &id : ids) {
        // Caught per team: if the second of three ids fails, the third is still fetched.
        try {
            const TeamProfile team = co_await core->getTeam(token, id);
            const AddressResolver absolute = [core](const QString &path) { return core->absoluteUrl(path); };
            batch.faces.insert(id, teamAvatarFaces(absolute, titleOf(id), team.members));
        } catch (const std::exception &) {
            batch.failed.insert(id);
        }
    }
    co_return batch;
}

} // namespace orvane
