#pragma once

#include "core/base/json.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_reply.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/team_locks.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_store.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

struct DevContext;
class ImServiceSide;

// Refuses the request (a DevRefusal, which the router answers): the checks read top to
// bottom instead of threading replies through every helper.
[[noreturn]] void teamRefuse(int status, const QString &message);

// Body readers: a missing member gives none (or the fallback), a member of another type is
// refused with 400, since the client would not send it.
std::optional<QString> teamBodyText(const DevRequest &request, const char *key);
QString teamRequiredText(const DevRequest &request, const char *key);
std::optional<qint64> teamBodyInt(const DevRequest &request, const char *key);
std::optional<bool> teamBodyBool(const DevRequest &request, const char *key);
QStringList teamBodyAccids(const DevRequest &request, const char *key);
// A decimal path argument, refused with 400 otherwise.
qint64 teamPathNumber(const QString &text);

QString teamIsoTime(qint64 ms);

// What every team route works with: the IM service's teams and the product's side tables.
class TeamDesk
{
public:
    explicit TeamDesk(DevContext &context);

    DevContext &context;
    ImServiceSide &im() const;
    qint64 nowMs() const;

    // The team in effect; 404 for an unknown or dismissed one.
    NimTeam liveTeam(const QString &teamId) const;
    // The account's membership; 403 for anyone outside the team.
    NimTeamMember memberOf(const QString &teamId, const QString &accid) const;
    // The administrator's lock on the team now.
    DevTeamLock lockOf(const QString &teamId) const;
    // The rules every door asks (ImServiceSide::rules()).
    ServiceRules &rules() const;
    // Refuses with the rules' status and text unless `actor` may make the change (role, lock).
    void requireChange(const QString &actor, const QString &teamId, ServiceTeamChange change) const;
    // Refuses with 400 and the text table's words unless the text fits the field.
    void requireText(ServiceTextField field, const QString &text) const;
    // Refuses with the status and text of a failed status (its code as the HTTP status).
    static void requireOk(const NimStatus &status);
    static bool isStaff(const NimTeamMember &member);
    static void requireStaff(const NimTeamMember &member);
    static QString roleText(NimTeamMemberRole role);
    // The team's conversation id as `viewer` sees it in the IM service.
    static QString conversationIdFor(const QString &viewer, const NimTeam &team);

    // The side record of a team (made with defaults on first use).
    struct Side
    {
        int chatBannedMode = 0;
        int inviteMode = 1;
        int shareMode = 1;
        int cardDisabled = 0;
        Json speakWindows = Json::array();
        qint64 levelId = 1;
    };
    Side side(const QString &teamId) const;
    void saveSide(const QString &teamId, const Side &side) const;
    static QString extensionOf(const Side &side);
    // Keeps the IM team's server extension in step with the switches, so IM clients read them too.
    void syncExtension(const QString &teamId, const QString &operatorId, const Side &side) const;
    bool memberChatBanned(const QString &teamId, const QString &accid) const;

    Json memberJson(const NimTeamMember &member) const;
    Json profileJson(const QString &teamId, const QString &viewer) const;

private:
    void ensureTables() const;
};

// One request's writes: the product's tables and the IM service's store, both committed
// before the reply leaves; dropped uncommitted, the product's part rolls back.
class TeamWrite
{
public:
    explicit TeamWrite(TeamDesk &desk);
    void commit();

private:
    DevDatabase::Transaction transaction_;
    ServiceStore::Batch batch_;
};

using TeamDeskPtr = std::shared_ptr<TeamDesk>;

// Blanks the texts of the team's owner-send and owner-edit records made until now (a wipe or a
// clear of the team's history); who, whom, which message and when stay.
void devForgetTeamAuditTexts(TeamDesk &desk, const QString &teamId);

// The route sets of the team group, one file each.
void addTeamProfileRoutes(DevRouter &router, const TeamDeskPtr &desk);
void addTeamAdminRoutes(DevRouter &router, const TeamDeskPtr &desk);
void addTeamContentRoutes(DevRouter &router, const TeamDeskPtr &desk);
void addTeamRequestRoutes(DevRouter &router, const TeamDeskPtr &desk);

} // namespace orvane
