/*
 * Converts a team profile into the snapshot the panes read, with accounts trimmed, roles
 * normalised, names chosen and avatars resolved. One pass over the members fills the list and sets
 * the viewer's flags together, using the same computed role for both. The role helpers are shared
 * with the panel state, which applies them to the people in the snapshot.
 */
#include "desktop/panes/teams/dsk_team_snapshot.h"

#include "contacts/person_name_book.h"
#include "core/base/json.h"
#include "core/records/person_names.h"
#include "core/records/team_profile.h"

namespace orvane {
namespace {

QString dskTeamMemberName(const TeamMemberInfo &member, const QString &accid, const PersonNameBook *names)
{
    // The array order is the priority. Without a name book its two slots are empty and the loop
    // skips to the next candidate.
    const std::optional<QString> chain[] = {
        names ? names->remarkOf(accid) : std::nullopt,
        member.teamNick,
        member.nickname,
        names ? names->nicknameOf(accid) : std::nullopt,
    };
    for (const std::optional<QString> &label : chain)
        if (const std::optional<QString> usable = usablePersonLabel(label, accid))
            return *usable;
    return kDefaultPersonName;
}

} // namespace

QString dskTeamRoleLabel(const QString &role)
{
    // The role takes the same normalising route as in dskTeamSnapshotFrom, so a raw spelling and a
    // normalised role give the same label.
    const QString normal = teamMemberRoleOf(Json(utf8(role)));
    if (normal == QLatin1String("owner"))
        return QStringLiteral("群主");
    if (normal == QLatin1String("manager"))
        return QStringLiteral("管理员");
    return QStringLiteral("成员");
}

QString dskTeamRoleOf(const DskPerson &person)
{
    const QString role = person.role.trimmed();
    // Only the exact lower-case words count here; anything else, including an empty role, is
    // decided by the label, and an unknown label means member.
    if (role == QLatin1String("owner") || role == QLatin1String("manager") || role == QLatin1String("member"))
        return role;
    const QString label = person.roleLabel.value_or(QString());
    if (label == QStringLiteral("群主"))
        return QStringLiteral("owner");
    if (label == QStringLiteral("管理员"))
        return QStringLiteral("manager");
    return QStringLiteral("member");
}

DskTeamSnapshot dskTeamSnapshotFrom(const TeamProfile &profile, const DskFaceResolver &face,
                                    const QString &selfAccid, const PersonNameBook *names)
{
    DskTeamSnapshot snapshot;
    const QString self = selfAccid.trimmed();
    const QString owner = profile.ownerAccid.trimmed();
    const auto resolve = [&face](const std::optional<QString> &path) {
        // With no resolver set, paths pass through unchanged.
        return face ? face(path) : path;
    };
    snapshot.members.reserve(profile.members.size());
    for (const TeamMemberInfo &member : profile.members) {
        const QString accid = member.accid.trimmed();
        // The profile's owner account outranks the member's own role: an entry with role "manager"
        // whose account equals the owner's becomes "owner". The blank test keeps entries without
        // an account from matching a missing owner.
        const QString role = !owner.isEmpty() && accid == owner ? QStringLiteral("owner")
                                                                : teamMemberRoleOf(Json(utf8(member.role)));
        if (!self.isEmpty() && accid == self) {
            if (role == QLatin1String("owner"))
                snapshot.viewerIsOwner = true;
            // An owner sets both flags, so viewerIsManager means manager or above;
            // showsAnnouncementEdit relies on that to include owners.
            if (role == QLatin1String("owner") || role == QLatin1String("manager"))
                snapshot.viewerIsManager = true;
        }
        DskPerson person;
        person.accid = accid;
        person.name = dskTeamMemberName(member, accid, names);
        person.avatarUrl = resolve(member.avatarUrl);
        // Label and role come from the same value, so they cannot disagree within a person built
        // here.
        person.roleLabel = dskTeamRoleLabel(role);
        person.role = role;
        person.chatBanned = member.chatBanned;
        snapshot.members.append(person);
    }
    snapshot.announcement = profile.announcement.value_or(QString()).trimmed();
    snapshot.name = profile.name;
    snapshot.levelName = profile.levelName.trimmed();
    snapshot.teamId = profile.teamId;
    snapshot.memberCount = profile.memberCount;
    snapshot.chatBannedMode = profile.chatBannedMode;
    snapshot.inviteMode = profile.inviteMode;
    // When the resolver yields nothing the raw path is used, and an empty string when there is no
    // path either. Members differ: their avatar stays unset if unresolved.
    snapshot.avatarUrl = resolve(profile.avatarUrl).value_or(profile.avatarUrl.value_or(QString()));
    snapshot.ownerAccid = owner;
    // The trimmed account is stored even if no member matches it, so isViewer compares against the
    // same value as the loop above.
    snapshot.selfAccid = self;
    snapshot.speakWindows = profile.effectiveSpeakWindows();
    return snapshot;
}

} // namespace orvane
