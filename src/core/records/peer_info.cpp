/*
 * Reads the other side of a conversation into one record and derives its title and lock state.
 * Person and team keys are both read whatever the type; the caller's convType alone decides which
 * name title uses.
 */
#include "core/records/peer_info.h"

#include "core/base/json_read.h"
#include "core/records/person_names.h"

namespace orvane {

TeamLockState PeerInfo::teamLock() const
{
    // Computed on each call from the current fields; frozenUntil takes no part.
    return teamLockStateOf(banStatus, frozen, frozenAt, status);
}

QString PeerInfo::title() const
{
    if (isTeam()) {
        const QString n = name.value_or(QString()).trimmed();
        return n.isEmpty() ? QStringLiteral("群聊") : n;
    }
    const QString n = nickname.value_or(QString()).trimmed();
    // For accid "ov123456" the nickname "OV123456" counts as the id, so the default name is shown.
    if (n.isEmpty() || nameIsAccid(n, accid))
        return kDefaultPersonName;
    return n;
}

PeerInfo parsePeerInfo(const Json &map, const QString &convType)
{
    PeerInfo peer;
    peer.convType = convType;
    peer.accid = readText(map, "accid").value_or(QString());
    peer.nickname = readText(map, "nickname");
    peer.avatarUrl = readText(map, "avatar_url");
    // The first key present wins, and the search stops there whatever its value normalises to.
    for (const char *key : {"team_id", "teamId", "tid"}) {
        if (const Json *value = jsonMember(map, key)) {
            peer.teamId = normalizeTeamIdToken(*value);
            break;
        }
    }
    peer.name = readText(map, "name");
    // A missing count is stored as 0, so the optional is set after parsing.
    peer.memberCount = readIntNumber(map, "member_count").value_or(0);
    if (const Json *status = jsonMember(map, "status"))
        peer.status = parseTeamStatus(*status);
    if (const Json *ban = jsonMember(map, "ban_status"))
        peer.banStatus = parseTeamBanStatus(*ban);
    peer.frozen = readFlag(map, "frozen");
    peer.frozenAt = readTime(map, "frozen_at");
    peer.frozenUntil = readTime(map, "frozen_until");
    return peer;
}

} // namespace orvane
