/*
 * Keeps the teams in memory, each with its members, applications, rejection notes, departure times
 * and wipe, and stores a team as one record. Changes to membership, roles or team info alter that
 * record, save it and then send events to the online connections; many also post a notification
 * message into the team. After creation, invitations, free entry and accepted applications all
 * enter through join(), while kicks and departures go through remove(). A dismissed team keeps its
 * record with isValidTeam off, so reading lookups can still answer while membership and info
 * changes no longer apply.
 */
#include "imsdk_service/service_teams.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_store.h"
#include "imsdk_wire/wire_codec.h"

#include <limits>

namespace orvane {

namespace {
// Super teams have notification types of their own, in the same order as normal teams'.
NimNotificationType serviceTeamsNotice(bool super, NimNotificationType normal)
{
    // One offset can only serve if both ranges line up. Comparing the distance at the invite and
    // at the mute types catches a type added between them on one side only.
    static_assert(static_cast<int>(NimNotificationType::SuperTeamInvite) - static_cast<int>(NimNotificationType::TeamInvite)
                  == static_cast<int>(NimNotificationType::SuperTeamMuteMember)
                         - static_cast<int>(NimNotificationType::TeamMuteMember));
    if (!super)
        return normal;
    const int offset = static_cast<int>(NimNotificationType::SuperTeamInvite) - static_cast<int>(NimNotificationType::TeamInvite);
    // If TeamInvite were 5 and SuperTeamInvite 20, the offset would be 15 and a normal type 7
    // would become 22.
    return static_cast<NimNotificationType>(static_cast<int>(normal) + offset);
}
} // namespace

ServiceTeams::ServiceTeams(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (store_)
        load();
}

void ServiceTeams::load()
{
    for (const ServiceStore::Record &stored : store_->load(StoreKind::Team)) {
        Record record;
        QList<NimTeamMember> members;
        const Json &body = stored.body;
        const auto rejections = body.find("rejections");
        const auto departures = body.find("departures");
        const auto wipe = body.find("wipe");
        // The team's own id must equal the id it is stored under. Rejections and departures may be
        // absent, but when present they must be arrays.
        bool ok = wireMember(body, "team", record.team) && wireMember(body, "members", members)
                  && wireMember(body, "applications", record.applications) && record.team.teamId == stored.id
                  && (rejections == body.end() || rejections->is_array())
                  && (departures == body.end() || departures->is_array());
        // A member naming another team spoils the whole record. Failures gather in ok, so that the
        // refusal happens at one place below.
        for (const NimTeamMember &member : std::as_const(members)) {
            ok = ok && member.teamId == stored.id;
            record.members[member.accountId] = member;
        }
        if (ok && rejections != body.end()) {
            for (const Json &rejection : *rejections) {
                QString applicant;
                std::optional<QString> postscript;
                ok = ok && wireMember(rejection, "applicant", applicant)
                     && wireMember(rejection, "postscript", postscript);
                record.rejectionPostscripts[applicant] = postscript;
            }
        }
        // Files from before departures were kept have none: their former members read nothing.
        if (ok && departures != body.end()) {
            for (const Json &departure : *departures) {
                QString account;
                qint64 at = 0;
                ok = ok && wireMember(departure, "account", account) && wireMember(departure, "at", at);
                record.departures[account] = at;
            }
        }
        // Files from before wipes were kept on the team have none.
        if (ok && wipe != body.end()) {
            ServiceTeamWipe kept;
            ok = wireMember(*wipe, "mark", kept.mark) && wireMember(*wipe, "by", kept.orderedBy);
            record.wipe = kept;
        }
        // Throws, so one unreadable team stops the loading rather than going missing from the map.
        if (!ok)
            store_->refuse(StoreKind::Team, stored.id);
        teams_[stored.id] = std::move(record);
    }
}

// Writes the whole team under its id, replacing the earlier body. Changes to a record are lost on
// a restart unless this follows them; without a store it does nothing.
void ServiceTeams::save(const Record &record)
{
    if (!store_)
        return;
    QList<NimTeamMember> members;
    for (const auto &entry : record.members)
        members.append(entry.second);
    Json rejections = Json::array();
    for (const auto &[applicant, postscript] : record.rejectionPostscripts) {
        Json rejection = Json::object();
        rejection["applicant"] = utf8(applicant);
        // A rejection without a text is kept with a null postscript, so the applicant's entry
        // survives the round trip through load().
        rejection["postscript"] = postscript ? Json(utf8(*postscript)) : Json();
        rejections.push_back(std::move(rejection));
    }
    Json departures = Json::array();
    for (const auto &[account, at] : record.departures) {
        Json departure = Json::object();
        departure["account"] = utf8(account);
        departure["at"] = at;
        departures.push_back(std::move(departure));
    }
    Json body = Json::object();
    body["team"] = toWire(record.team);
    body["members"] = toWire(members);
    body["applications"] = toWire(record.applications);
    body["rejections"] = std::move(rejections);
    body["departures"] = std::move(departures);
    // The key is left out when there is no wipe, which load() reads as none.
    if (record.wipe)
        body["wipe"] = Json{{"mark", record.wipe->mark}, {"by", utf8(record.wipe->orderedBy)}};
    store_->put(StoreKind::Team, record.team.teamId, body);
}

// The pointer leads into teams_, so a change made through it is at once visible to all lookups,
// but reaches the store only with save().
ServiceTeams::Record *ServiceTeams::find(const QString &teamId)
{
    auto it = teams_.find(teamId);
    return it == teams_.end() ? nullptr : &it->second;
}

const ServiceTeams::Record *ServiceTeams::find(const QString &teamId) const
{
    auto it = teams_.find(teamId);
    return it == teams_.end() ? nullptr : &it->second;
}

// memberCount is worked out here from the member map; the number inside record.team is not kept up
// to date. Teams handed out or put into events should therefore come from this method.
NimTeam ServiceTeams::snapshot(const Record &record) const
{
    NimTeam team = record.team;
    team.memberCount = static_cast<int>(record.members.size());
    return team;
}

std::optional<NimTeam> ServiceTeams::team(const QString &teamId) const
{
    const Record *record = find(teamId);
    if (!record)
        return std::nullopt;
    return snapshot(*record);
}

// Answers nothing for a dismissed team, although members() and memberIds() still list its people.
std::optional<NimTeamMember> ServiceTeams::member(const QString &teamId, const QString &account) const
{
    const Record *record = find(teamId);
    if (!record || !record->team.isValidTeam)
        return std::nullopt;
    auto it = record->members.find(account);
    if (it == record->members.end())
        return std::nullopt;
    return it->second;
}

// A current member has no limit, a former one may read up to the stored time, and anyone else gets
// no value. Dismissal is not looked at, so the members of a dismissed team keep their access.
std::optional<qint64> ServiceTeams::readableUntil(const QString &teamId, const QString &account) const
{
    const Record *record = find(teamId);
    if (!record)
        return std::nullopt;
    if (record->members.count(account))
        return std::numeric_limits<qint64>::max();
    auto departed = record->departures.find(account);
    if (departed == record->departures.end())
        return std::nullopt;
    return departed->second;
}

QList<NimTeamMember> ServiceTeams::members(const QString &teamId) const
{
    QList<NimTeamMember> out;
    if (const Record *record = find(teamId)) {
        for (const auto &entry : record->members)
            out.append(entry.second);
    }
    return out;
}

// Does not check isValidTeam; dismiss() depends on that to reach the members after switching it
// off.
QStringList ServiceTeams::memberIds(const QString &teamId) const
{
    QStringList out;
    if (const Record *record = find(teamId)) {
        for (const auto &entry : record->members)
            out.append(entry.first);
    }
    return out;
}

// Dismissed teams are left out, even though their member lists remain.
QList<NimTeam> ServiceTeams::joinedTeams(const QString &account) const
{
    QList<NimTeam> out;
    for (const auto &entry : teams_) {
        if (entry.second.team.isValidTeam && entry.second.members.count(account))
            out.append(snapshot(entry.second));
    }
    return out;
}

QList<NimTeamJoinAction> ServiceTeams::applications(const QString &teamId) const
{
    const Record *record = find(teamId);
    return record ? record->applications : QList<NimTeamJoinAction>();
}

// Changes memory only, so the caller must save. An existing entry would be overwritten, role and
// nickname included, which is why callers first check that the account is not a member.
void ServiceTeams::addMember(Record &record, const QString &account, NimTeamMemberRole role)
{
    NimTeamMember member;
    member.teamId = record.team.teamId;
    member.teamType = record.team.teamType;
    member.accountId = account;
    member.memberRole = role;
    member.joinTime = side_.nowMs();
    record.members[account] = member;
    // A returning member loses the old departure time, so nobody is recorded as present and
    // departed at once.
    record.departures.erase(account);
}

// Only connections open now are reached; an account without one gets no event, and nothing is
// queued here.
void ServiceTeams::publish(const QString &account, const ServiceTeamEvent &event)
{
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverTeamEvent(event);
}

// The recipients are the members at the time of the call: people erased from the record beforehand
// are not told.
void ServiceTeams::publishToMembers(const QString &teamId, const ServiceTeamEvent &event, const QStringList &except)
{
    for (const QString &account : memberIds(teamId)) {
        if (!except.contains(account))
            publish(account, event);
    }
}

// Callers pass the normal team's type, and it is shifted here for a super team. An unknown team is
// treated as a normal one.
NimMessage ServiceTeams::notify(const QString &teamId, const QString &operatorId, NimNotificationType type,
                                const QStringList &targets, const QStringList &extraRecipients)
{
    const Record *record = find(teamId);
    const bool super = record && record->team.teamType == NimTeamType::Super;
    return side_.messages().postTeamNotification(operatorId, teamId, serviceTeamsNotice(super, type), targets,
                                          extraRecipients);
}

NimTeam ServiceTeams::create(NimTeam team, const QStringList &memberIds)
{
    // A repeated call with a known id answers the existing team, even a dismissed one, and ignores
    // the new details and members.
    if (const Record *existing = find(team.teamId))
        return snapshot(*existing);
    Record &record = teams_[team.teamId];
    team.createTime = side_.nowMs();
    team.updateTime = team.createTime;
    team.isValidTeam = true;
    record.team = team;
    // The owner goes in first, so the check in the loop skips an owner who is also listed. With
    // owner A and the list A, B, B, only B is invited, and once.
    addMember(record, team.ownerAccountId, NimTeamMemberRole::Owner);
    QStringList invited;
    for (const QString &account : memberIds) {
        if (!record.members.count(account)) {
            addMember(record, account, NimTeamMemberRole::Normal);
            invited.append(account);
        }
    }
    save(record);
    // The owner is told of a created team, the invited of a joined one; both snapshots already
    // count all members.
    ServiceTeamEvent created{ServiceTeamEvent::Kind::Created, snapshot(record)};
    publish(team.ownerAccountId, created);
    ServiceTeamEvent joined{ServiceTeamEvent::Kind::Joined, snapshot(record)};
    for (const QString &account : invited)
        publish(account, joined);
    notify(team.teamId, team.ownerAccountId, NimNotificationType::TeamInvite, invited);
    return snapshot(record);
}

// System accounts skip only the rules. The checks that callers make themselves, such as being a
// member or the owner, still apply to them.
NimStatus ServiceTeams::ruled(const QString &actor, const QString &teamId, ServiceTeamChange change) const
{
    if (side_.accounts().isSystem(actor))
        return nimOk();
    return side_.rules().mayChangeTeam(actor, teamId, change);
}

// Lets in all newcomers or none: with a limit of 200 and 198 members, two newcomers make exactly
// 200 and pass, while three would make 201 and all are refused. Callers must already have checked
// that the team is valid.
NimStatus ServiceTeams::join(Record &record, const QString &operatorId, const QStringList &accounts,
                             NimNotificationType notice)
{
    // Taken before anyone is added, because the earlier members get MemberJoined and the newcomers
    // get Joined.
    const QStringList before = memberIds(record.team.teamId);
    QStringList newcomers;
    for (const QString &account : accounts) {
        // Drops present members and repeated names, so that the limit counts each person once.
        if (!record.members.count(account) && !newcomers.contains(account))
            newcomers.append(account);
    }
    // Nobody new is a success without a save, an event or a notice, and it holds even in a full
    // team.
    if (newcomers.isEmpty())
        return nimOk();
    // The limit is what the team's level paid for: no road into the team passes it.
    if (qsizetype(record.members.size()) + newcomers.size() > record.team.memberLimit)
        return NimStatus::failure(nimcode::kForbidden, QStringLiteral("群成员已达上限"));
    QStringList added;
    QList<NimTeamMember> addedMembers;
    for (const QString &account : std::as_const(newcomers)) {
        addMember(record, account, NimTeamMemberRole::Normal);
        added.append(account);
        addedMembers.append(record.members[account]);
    }
    // However they got in, a newcomer's waiting application is settled: staff would otherwise
    // keep seeing it, and deciding it would fail.
    for (NimTeamJoinAction &pending : record.applications) {
        if (pending.actionStatus == NimTeamJoinActionStatus::Initial && added.contains(pending.fromAccountId))
            pending.actionStatus = NimTeamJoinActionStatus::Agreed;
    }
    record.team.updateTime = side_.nowMs();
    save(record);
    ServiceTeamEvent joined{ServiceTeamEvent::Kind::Joined, snapshot(record)};
    for (const QString &account : added)
        publish(account, joined);
    ServiceTeamEvent memberJoined{ServiceTeamEvent::Kind::MemberJoined, snapshot(record), addedMembers};
    for (const QString &account : before)
        publish(account, memberJoined);
    notify(record.team.teamId, operatorId, notice, added);
    // Comes last, when the newcomers are stored and announced, so the rules find the finished
    // state.
    side_.rules().joined(record.team.teamId, added);
    return nimOk();
}

// Shared by kicks and departures. It saves twice, since the departure times come from the notice,
// and the notice is posted only after the members have been taken out and saved.
void ServiceTeams::remove(Record &record, const QString &operatorId, const QStringList &accounts, bool kicked)
{
    QStringList removed;
    QList<NimTeamMember> removedMembers;
    for (const QString &account : accounts) {
        // Accounts that are not members are passed over, as is a name listed twice, since its
        // first turn erased it.
        auto it = record.members.find(account);
        if (it == record.members.end())
            continue;
        // Copied before the erase, because the event still has to describe the person, now with
        // inTeam off.
        NimTeamMember gone = it->second;
        gone.inTeam = false;
        removedMembers.append(gone);
        removed.append(account);
        record.members.erase(it);
    }
    if (removed.isEmpty())
        return;
    record.team.updateTime = side_.nowMs();
    save(record);
    // Those removed get Left with the kicked flag; the people who remain get MemberKicked or
    // MemberLeft with the list of the gone.
    ServiceTeamEvent left{ServiceTeamEvent::Kind::Left, snapshot(record)};
    left.kicked = kicked;
    left.operatorAccountId = operatorId;
    for (const QString &account : removed)
        publish(account, left);
    ServiceTeamEvent others{kicked ? ServiceTeamEvent::Kind::MemberKicked : ServiceTeamEvent::Kind::MemberLeft,
                            snapshot(record), removedMembers};
    others.operatorAccountId = operatorId;
    publishToMembers(record.team.teamId, others);
    // The removed are no longer in the member list, so they are passed a second time as extra
    // recipients; otherwise the notice would name them only as its targets.
    const NimMessage notice = notify(record.team.teamId, operatorId,
                                     kicked ? NimNotificationType::TeamKick : NimNotificationType::TeamLeave, removed,
                                     removed);
    // Those who went still read up to the notice of their going, and nothing after it.
    for (const QString &account : removed)
        record.departures[account] = notice.createTime;
    // Stores the departure times, which did not exist yet at the first save. Without it,
    // readableUntil() would have no value for these people after a restart.
    save(record);
}

// The operator's role is not checked here and the id only goes into the notice, so the caller must
// have settled who may invite.
NimStatus ServiceTeams::addMembers(const QString &teamId, const QString &operatorId, const QStringList &accounts)
{
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    return join(*record, operatorId, accounts, NimNotificationType::TeamInvite);
}

void ServiceTeams::kickMembers(const QString &teamId, const QString &operatorId, const QStringList &accounts)
{
    if (Record *record = find(teamId); record && record->team.isValidTeam)
        remove(*record, operatorId, accounts, true);
}

void ServiceTeams::leave(const QString &teamId, const QString &account)
{
    // The account is its own operator, and kicked is false, so the others see a departure and not
    // a kick.
    if (Record *record = find(teamId); record && record->team.isValidTeam)
        remove(*record, account, {account}, false);
}

void ServiceTeams::dismiss(const QString &teamId, const QString &operatorId)
{
    Record *record = find(teamId);
    // Dismissing twice does nothing the second time, so there is one notice and one event.
    if (!record || !record->team.isValidTeam)
        return;
    // Posted while the team is still valid, since member() and joinedTeams() stop answering for it
    // once the flag is off.
    notify(teamId, operatorId, NimNotificationType::TeamDismiss, {});
    record->team.isValidTeam = false;
    record->team.updateTime = side_.nowMs();
    save(*record);
    ServiceTeamEvent dismissed{ServiceTeamEvent::Kind::Dismissed, snapshot(*record)};
    dismissed.operatorAccountId = operatorId;
    // Still finds its recipients, because dismissal leaves the member map as it is.
    publishToMembers(teamId, dismissed);
}

void ServiceTeams::updateInfo(const QString &teamId, const QString &operatorId, const NimTeam &info)
{
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam)
        return;
    NimTeam &team = record->team;
    // All six fields are replaced, so info must be complete: a field left empty clears the stored
    // one. Owner, type, limit and id keep their values whatever info holds.
    team.name = info.name;
    team.avatar = info.avatar;
    team.intro = info.intro;
    team.announcement = info.announcement;
    team.serverExtension = info.serverExtension;
    team.joinMode = info.joinMode;
    team.updateTime = side_.nowMs();
    save(*record);
    ServiceTeamEvent updated{ServiceTeamEvent::Kind::InfoUpdated, snapshot(*record)};
    publishToMembers(teamId, updated);
    notify(teamId, operatorId, NimNotificationType::TeamUpdateInfo, {});
}

void ServiceTeams::setMemberLimit(const QString &teamId, int memberLimit)
{
    Record *record = find(teamId);
    // An unchanged limit causes no save and no event. Lowering it below the present number removes
    // nobody; join() merely refuses newcomers until there is room.
    if (!record || !record->team.isValidTeam || record->team.memberLimit == memberLimit)
        return;
    record->team.memberLimit = memberLimit;
    record->team.updateTime = side_.nowMs();
    save(*record);
    publishToMembers(teamId, ServiceTeamEvent{ServiceTeamEvent::Kind::InfoUpdated, snapshot(*record)});
}

void ServiceTeams::setManager(const QString &teamId, const QString &operatorId, const QString &account, bool manager)
{
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam)
        return;
    auto it = record->members.find(account);
    const NimTeamMemberRole role = manager ? NimTeamMemberRole::Manager : NimTeamMemberRole::Normal;
    // Does nothing for a stranger, for the owner or when the role is already right. The owner's
    // role is changed in transferOwner(), which names a successor at the same time.
    if (it == record->members.end() || it->second.memberRole == NimTeamMemberRole::Owner
        || it->second.memberRole == role)
        return;
    it->second.memberRole = role;
    save(*record);
    ServiceTeamEvent updated{ServiceTeamEvent::Kind::MemberInfoUpdated, snapshot(*record), {it->second}};
    publishToMembers(teamId, updated);
    notify(teamId, operatorId, manager ? NimNotificationType::TeamAddManager : NimNotificationType::TeamRemoveManager,
           {account});
}

// Ends in one of three ways, depending on the join mode: a refusal, immediate membership, or a
// waiting application that decide() settles later. Membership, rules and the note's text are
// checked before the mode, so those refusals come first.
NimResult<NimTeam> ServiceTeams::apply(const QString &account, const QString &teamId, NimTeamType teamType,
                                       const std::optional<QString> &postscript)
{
    using Answer = NimResult<NimTeam>;
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam || record->team.teamType != teamType)
        return Answer::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    if (record->members.count(account))
        return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("already in team"));
    if (const NimStatus allowed = ruled(account, teamId, ServiceTeamChange::Apply); !allowed.ok())
        return Answer::failure(allowed.code, allowed.desc.value_or(QString()));
    if (postscript) {
        if (const auto refused = side_.rules().textRefusal(ServiceTextField::ApplicationNote, *postscript))
            return Answer::failure(nimcode::kParameterInvalid, *refused);
    }
    switch (record->team.joinMode) {
    case NimTeamJoinMode::Invite:
        return Answer::failure(nimcode::kForbidden, QStringLiteral("team does not accept applications"));
    case NimTeamJoinMode::Free:
        // Free entry leaves no application behind, and the postscript is dropped after its check.
        // A full team still refuses, through join().
        if (const NimStatus joined = join(*record, account, {account}, NimNotificationType::TeamApplyPassed);
            !joined.ok())
            return Answer::failure(joined.code, joined.desc.value_or(QString()));
        return Answer::success(snapshot(*record));
    case NimTeamJoinMode::Apply:
        break;
    }
    // A new application replaces the account's waiting one, so at most one is open per account;
    // those already decided stay in the list.
    record->applications.removeIf([&](const NimTeamJoinAction &a) {
        return a.fromAccountId == account && a.actionStatus == NimTeamJoinActionStatus::Initial;
    });
    NimTeamJoinAction action;
    action.actionType = NimTeamJoinActionType::Application;
    action.teamId = teamId;
    action.teamType = teamType;
    action.operatorAccountId = account;
    // decide() and join() find the application by this field.
    action.fromAccountId = account;
    action.postscript = postscript;
    action.timestamp = side_.nowMs();
    record->applications.append(action);
    save(*record);
    return Answer::success(snapshot(*record));
}

// No value means either an unknown team or one without a wipe.
std::optional<ServiceTeamWipe> ServiceTeams::wipeOf(const QString &teamId) const
{
    const Record *record = find(teamId);
    return record ? record->wipe : std::nullopt;
}

// Dismissed teams are included, since validity is not checked.
std::map<QString, ServiceTeamWipe> ServiceTeams::wipes() const
{
    std::map<QString, ServiceTeamWipe> out;
    for (const auto &[teamId, record] : teams_) {
        if (record.wipe)
            out[teamId] = *record.wipe;
    }
    return out;
}

// Replaces an earlier wipe without comparing the two marks, and works on a dismissed team as well.
// Nothing is announced here.
void ServiceTeams::setWipe(const QString &teamId, const ServiceTeamWipe &wipe)
{
    Record *record = find(teamId);
    if (!record)
        return;
    record->wipe = wipe;
    save(*record);
}

// No value can mean an unknown team, no rejection, or a rejection given without a text; callers
// cannot tell these apart.
std::optional<QString> ServiceTeams::rejectionPostscript(const QString &teamId, const QString &applicant) const
{
    const Record *record = find(teamId);
    if (!record)
        return std::nullopt;
    auto it = record->rejectionPostscripts.find(applicant);
    return it == record->rejectionPostscripts.end() ? std::nullopt : it->second;
}

NimStatus ServiceTeams::decide(const QString &account, const NimTeamJoinAction &action, bool accept,
                               const std::optional<QString> &postscript)
{
    Record *record = find(action.teamId);
    if (!record || !record->team.isValidTeam)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    // Comes before ruled(), so even a system account must be an owner or manager of the team to
    // decide.
    auto me = record->members.find(account);
    if (me == record->members.end() || me->second.memberRole == NimTeamMemberRole::Normal)
        return NimStatus::failure(nimcode::kForbidden, QStringLiteral("only the owner or a manager may decide"));
    if (const NimStatus allowed = ruled(account, action.teamId, ServiceTeamChange::Decide); !allowed.ok())
        return allowed;
    // Only a rejection keeps its postscript, so the text that comes with an acceptance is neither
    // checked nor stored.
    if (!accept && postscript) {
        if (const auto refused = side_.rules().textRefusal(ServiceTextField::ApplicationNote, *postscript))
            return NimStatus::failure(nimcode::kParameterInvalid, *refused);
    }
    // Falls back to the operator for an action without a sender; in applications made by apply()
    // the two are the same account.
    const QString applicant = action.fromAccountId.isEmpty() ? action.operatorAccountId : action.fromAccountId;
    for (NimTeamJoinAction &pending : record->applications) {
        if (pending.fromAccountId != applicant || pending.actionStatus != NimTeamJoinActionStatus::Initial)
            continue;
        if (accept) {
            // The join settles the application; one it refuses (a full team) leaves it waiting.
            if (record->members.count(applicant)) {
                // Settled by hand, because join() returns early when there is nobody new and would
                // leave the application waiting.
                pending.actionStatus = NimTeamJoinActionStatus::Agreed;
                save(*record);
                return nimOk();
            }
            // Returns at once, as join() itself walks the applications and marks this one agreed.
            return join(*record, account, {applicant}, NimNotificationType::TeamApplyPassed);
        }
        pending.actionStatus = NimTeamJoinActionStatus::Rejected;
        // Only the latest rejection's text is kept per applicant. A rejection sends no event from
        // here; the text is read through rejectionPostscript().
        record->rejectionPostscripts[applicant] = postscript;
        save(*record);
        return nimOk();
    }
    // Also reached when the application has already been decided, so a second decision on it
    // fails.
    return NimStatus::failure(nimcode::kNotFound, QStringLiteral("application not found"));
}

NimStatus ServiceTeams::updateSelf(const QString &account, const QString &teamId, NimTeamType teamType,
                                   const NimUpdateSelfMemberInfoParams &params)
{
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam || record->team.teamType != teamType)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    auto me = record->members.find(account);
    if (me == record->members.end())
        return NimStatus::failure(nimcode::kTeamMemberNotFound, QStringLiteral("team member not found"));
    if (const NimStatus allowed = ruled(account, teamId, ServiceTeamChange::Nickname); !allowed.ok())
        return allowed;
    if (params.teamNick) {
        if (const auto refused = side_.rules().textRefusal(ServiceTextField::TeamNickname, *params.teamNick))
            return NimStatus::failure(nimcode::kParameterInvalid, *refused);
    }
    // Without a nickname the stored one stays, yet the record is still saved and the event sent. A
    // present but empty nickname is stored as given.
    if (params.teamNick)
        me->second.teamNick = params.teamNick;
    save(*record);
    ServiceTeamEvent updated{ServiceTeamEvent::Kind::MemberInfoUpdated, snapshot(*record), {me->second}};
    publishToMembers(teamId, updated);
    return nimOk();
}

NimStatus ServiceTeams::transferOwner(const QString &account, const QString &teamId, NimTeamType teamType,
                                      const QString &newOwner, bool leave)
{
    Record *record = find(teamId);
    if (!record || !record->team.isValidTeam || record->team.teamType != teamType)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    auto me = record->members.find(account);
    if (me == record->members.end() || me->second.memberRole != NimTeamMemberRole::Owner)
        return NimStatus::failure(nimcode::kForbidden, QStringLiteral("only the owner may transfer the team"));
    if (const NimStatus allowed = ruled(account, teamId, ServiceTeamChange::Transfer); !allowed.ok())
        return allowed;
    // With the same account, next and me would be one entry, and setting it to Owner and then to
    // Normal would leave the team without an owner.
    if (newOwner == account)
        return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("already the owner"));
    auto next = record->members.find(newOwner);
    if (next == record->members.end())
        return NimStatus::failure(nimcode::kTeamMemberNotFound, QStringLiteral("team member not found"));
    // The owner is recorded both as a member role and as ownerAccountId, so the three assignments
    // belong together and are saved at once.
    next->second.memberRole = NimTeamMemberRole::Owner;
    me->second.memberRole = NimTeamMemberRole::Normal;
    record->team.ownerAccountId = newOwner;
    record->team.updateTime = side_.nowMs();
    save(*record);
    ServiceTeamEvent roles{ServiceTeamEvent::Kind::MemberInfoUpdated, snapshot(*record), {next->second, me->second}};
    publishToMembers(teamId, roles);
    // A second event, because ownerAccountId is part of the team's info, while the first one only
    // carries the two changed members.
    publishToMembers(teamId, ServiceTeamEvent{ServiceTeamEvent::Kind::InfoUpdated, snapshot(*record)});
    notify(teamId, account, NimNotificationType::TeamOwnerTransfer, {newOwner});
    // Leaves last, when the account is an ordinary member and the team has its new owner. remove()
    // then saves and announces the departure separately.
    if (leave)
        remove(*record, account, {account}, false);
    return nimOk();
}

// Needs no membership and also answers for a dismissed team, whose isValidTeam is then off. A
// wrong type is reported like an unknown team.
NimResult<NimTeam> ServiceTeams::cloudInfo(const QString &teamId, NimTeamType teamType) const
{
    const Record *record = find(teamId);
    if (!record || record->team.teamType != teamType)
        return NimResult<NimTeam>::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    return NimResult<NimTeam>::success(snapshot(*record));
}

} // namespace orvane
