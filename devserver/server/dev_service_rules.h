#pragma once

#include "imsdk_service/service_rules.h"

#include <QString>
#include <QStringList>

namespace orvane {

class DevDatabase;
class ImServiceSide;

// The development server's rules, once, over its database: friendship and blocks, team roles,
// mutes, speaking windows (minutes of the day in UTC+8, as the client counts them), the
// administrator's team locks, the team-card switch, and the product's join applications
// that every join settles. The IM service asks them for its clients; the product routes ask
// the same object (ImServiceSide::rules()).
//
// Made before the IM service that holds it and attached to the database once the route groups
// have made their tables; until then, and after detach(), it refuses everything.
class DevServiceRules final : public ServiceRules
{
public:
    void attach(DevDatabase &db, ImServiceSide &im);
    void detach();

    NimStatus mayMessage(const QString &sender, const QString &receiver, const NimMessage *message) const override;
    QStringList addableToTeam(const QString &actor, const QString &teamId, const QStringList &accounts) const override;
    NimStatus mayPost(const QString &sender, const QString &teamId, ServicePost post,
                      const NimMessage *message) const override;
    NimStatus mayChangeTeam(const QString &actor, const QString &teamId, ServiceTeamChange change) const override;
    void joined(const QString &teamId, const QStringList &accounts) override;

private:
    bool attached() const { return db_ && im_; }
    // A team card in the message that its sender may not share; ok otherwise.
    NimStatus cardRefusal(const QString &sender, const NimMessage &message) const;
    NimStatus lockRefusal(const QString &teamId, bool speaking) const;
    NimStatus muteRefusal(const QString &sender, const QString &teamId, const QString &role) const;

    DevDatabase *db_ = nullptr;
    ImServiceSide *im_ = nullptr;
};

} // namespace orvane
