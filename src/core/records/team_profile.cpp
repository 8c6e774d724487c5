/*
 * Turns a reply's JSON team object into a TeamProfile and answers questions derived from it, such
 * as its lock state, its speak windows and what a role may do. parseTeamProfile passes each member
 * object to parseTeamMember, whose role goes through teamMemberRoleOf, so later checks need to
 * know just three words. The derived answers are worked out from the stored fields on every call
 * and not cached, so changing a field needs no follow-up step.
 */
#include "core/records/team_profile.h"

#include "core/base/json_in.h"
#include "core/base/json_read.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Trimming and lower-casing come before the pattern check, so " 0123456789ABCDEF " is kept as
// "0123456789abcdef". Another JSON type or a wrong length gives none instead of failing the parse.
std::optional<QString> teamAnnouncementHashOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString hash = jsonText(value).trimmed().toLower();
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{16}$"));
    if (!pattern.match(hash).hasMatch())
        return std::nullopt;
    return hash;
}

TeamMemberInfo parseTeamMember(const Json &map)
{
    TeamMemberInfo member;
    member.accid = readText(map, "accid").value_or(QString());
    member.nickname = readText(map, "nickname");
    if (const Json *role = jsonMember(map, "role"))
        member.role = teamMemberRoleOf(*role);
    member.avatarUrl = readText(map, "avatar_url");
    member.teamNick = readText(map, "team_nick");
    member.chatBanned = readFlag(map, "chat_banned");
    return member;
}

} // namespace

// frozenUntil takes no part in the lock state.
TeamLockState TeamProfile::teamLock() const
{
    return teamLockStateOf(banStatus, frozen, frozenAt, status);
}

QList<SpeakSpan> TeamProfile::effectiveSpeakWindows() const
{
    if (!speakWindows.isEmpty())
        return speakWindows;
    // One end alone is no window. The test is for presence, not value, so a start of 0 counts.
    if (speakWindowStart && speakWindowEnd)
        return {SpeakSpan{*speakWindowStart, *speakWindowEnd}};
    return {};
}

// Comparing the effective windows makes a team with just the legacy pair 5 and 9 equal to one
// whose list holds the single span {5, 9}; comparing the lists alone would report a change.
bool TeamProfile::sameSpeakWindows(const TeamProfile &other) const
{
    return effectiveSpeakWindows() == other.effectiveSpeakWindows();
}

TeamProfile parseTeamProfile(const Json &map)
{
    TeamProfile p;
    // Read before member_count, which falls back to the size of this list. Elements that are not
    // objects are skipped.
    if (const Json *members = jsonMember(map, "members"); members && members->is_array())
        for (const Json &element : *members)
            if (element.is_object())
                p.members.append(parseTeamMember(element));

    p.teamId = readText(map, "team_id").value_or(QString());
    p.name = readText(map, "name").value_or(QString());
    p.ownerAccid = readText(map, "owner_accid").value_or(QString());
    // A stated count wins even when it differs from the list; with no count and three parsed
    // members the result is 3.
    p.memberCount = readIntNumber(map, "member_count").value_or(clampToInt(p.members.size()));
    p.conversationId = readNumber(map, "conversation_id").value_or(0);
    p.avatarUrl = readText(map, "avatar_url");
    p.groupReadAvailable = readFlag(map, "group_read_available");
    if (const Json *status = jsonMember(map, "status"))
        p.status = parseTeamStatus(*status);
    if (const Json *ban = jsonMember(map, "ban_status"))
        p.banStatus = parseTeamBanStatus(*ban);
    p.frozen = readFlag(map, "frozen");
    p.frozenAt = readTime(map, "frozen_at");
    p.frozenUntil = readTime(map, "frozen_until");
    p.announcement = readText(map, "announcement");
    if (const Json *hash = jsonMember(map, "my_announcement_seen_hash"))
        p.seenAnnouncementHash = teamAnnouncementHashOf(*hash);
    p.intro = readText(map, "intro");
    p.chatBannedMode = readIntNumber(map, "chat_banned_mode").value_or(0);
    p.speakWindowStart = readIntNumber(map, "speak_window_start");
    p.speakWindowEnd = readIntNumber(map, "speak_window_end");
    // The legacy pair is an argument here, so both of its ends must have been read by now.
    p.speakWindows = parseSpeakWindows(jsonMember(map, "speak_windows"), p.speakWindowStart, p.speakWindowEnd);
    // The fallbacks 1 here and 50 for the member limit repeat the defaults in the struct; change
    // them together, or a parsed team and a default-built one will differ.
    p.inviteMode = readIntNumber(map, "invite_mode").value_or(1);
    p.serverExtension = readText(map, "server_extension").value_or(QString());
    p.memberLimit = readIntNumber(map, "member_limit").value_or(50);
    p.quotaOverflowHint = readText(map, "quota_overflow_hint").value_or(QString());
    p.levelId = readNumber(map, "level_id");
    p.levelName = readText(map, "level_name").value_or(QString());

    // Read by other screens from the raw reply; here only their types are held to account.
    readNumber(map, "join_mode");
    readText(map, "customer_extension");
    readNumber(map, "level_rank");
    readText(map, "badge_url");
    readText(map, "badge_display");
    return p;
}

QString teamMemberRoleOf(const Json &value)
{
    if (value.is_number()) {
        // A number that yields no integer becomes 0 and so ends as "member".
        const qint64 n = jsonInteger(value).value_or(0);
        return n == 1 ? QStringLiteral("owner") : n == 2 ? QStringLiteral("manager") : QStringLiteral("member");
    }
    // Arrays and objects never name a role; no need to write them out as text.
    if (!value.is_string() && !value.is_boolean())
        return QStringLiteral("member");
    // Normalised first, so " Admin " gives "manager". Unknown words drop to "member", the role
    // with the fewest rights.
    const QString word = jsonTextForm(value, "role").value_or(QString()).trimmed().toLower();
    if (word == QLatin1String("owner") || word == QLatin1String("group_owner") || word == QLatin1String("creator")
        || word == QStringLiteral("群主"))
        return QStringLiteral("owner");
    if (word == QLatin1String("manager") || word == QLatin1String("admin") || word == QLatin1String("administrator")
        || word == QStringLiteral("管理员"))
        return QStringLiteral("manager");
    return QStringLiteral("member");
}

bool teamCardDisabledOf(const TeamProfile *profile)
{
    if (!profile)
        return true;
    const QString extension = profile->serverExtension.trimmed();
    if (extension.isEmpty())
        return true;
    // Text that does not parse leaves the bar in place, like a missing key. The flag points into
    // decoded, which must stay alive until the last test.
    const std::optional<Json> decoded = parseJsonIn(extension);
    const Json *flag = decoded ? jsonMember(*decoded, "card_disabled") : nullptr;
    if (!flag)
        return true;
    if (flag->is_number())
        return flag->get<double>() != 0;
    // The string is compared exactly: "0" lifts the bar, while " 0" does not. Other types, a
    // boolean false included, keep it.
    return !(flag->is_string() && flag->get_ref<const std::string &>() == "0");
}

// The comparison is case-sensitive, so "Owner" is refused; it expects the words teamMemberRoleOf
// returns.
bool canWipeTeamMemory(const QString &role)
{
    const QString trimmed = role.trimmed();
    return trimmed == QLatin1String("owner") || trimmed == QLatin1String("manager");
}

} // namespace orvane
