/*
 * Converts the JSON replies of team administration into plain records. Each single-object parser
 * reads its keys one by one and fills in a default where a value is absent, and the list parsers
 * pass that same parser to parseItems. Keys read through readText, readNumber or readIntNumber are
 * type-checked, while the local helpers turn unusable values into 0, an empty text or a shorter
 * list.
 */
#include "core/records/team_admin_records.h"

#include "core/records/friend_records.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// An absent key and a value without a text form both end as an empty text, so callers cannot tell
// them apart.
QString teamAdminTextOf(const Json &map, const char *key)
{
    const Json *value = jsonMember(map, key);
    return value ? jsonTextForm(*value, key).value_or(QString()) : QString();
}

// An absent key and a value that yields no integer both count as 0; an integer too large for int
// is clamped instead of wrapping.
int teamAdminCount(const Json &map, const char *key)
{
    const Json *value = jsonMember(map, key);
    return value ? clampToInt(jsonInteger(*value).value_or(0)) : 0;
}

// The non-null elements of an array in text form, optionally trimmed, kept when not empty.
QStringList teamAdminTexts(const Json *value, const char *key, bool trim)
{
    QStringList out;
    if (!value || !value->is_array())
        return out;
    for (const Json &element : *value) {
        if (element.is_null())
            continue;
        QString text = jsonTextForm(element, key).value_or(QString());
        if (trim)
            text = text.trimmed();
        // Tested after trimming, so an element made only of blanks is dropped when trim is set and
        // kept when it is not.
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

} // namespace

TeamJoinApplication parseTeamJoinApplication(const Json &map)
{
    TeamJoinApplication a;
    a.id = readNumber(map, "id").value_or(0);
    a.applicantAccid = readText(map, "applicant_accid").value_or(QString());
    a.status = readText(map, "status").value_or(QString());
    a.message = readText(map, "message").value_or(QString());
    // The result is dropped; the read stays so that a wrongly typed value still fails the parse.
    readText(map, "decided_by");
    return a;
}

QList<TeamJoinApplication> parseTeamJoinApplications(const Json &map)
{
    return parseItems(map, [](const Json &item) { return parseTeamJoinApplication(item); });
}

TeamClearMessagesResult TeamClearMessagesResult::fromJson(const Json &map)
{
    TeamClearMessagesResult r;
    r.cleared = teamAdminCount(map, "cleared");
    r.failed = teamAdminCount(map, "failed");
    r.failedAccids = teamAdminTexts(jsonMember(map, "failed_accids"), "failed_accids", true);
    return r;
}

TeamMembersAddResult parseTeamMembersAdd(const Json &map)
{
    TeamMembersAddResult r;
    // Without the key the list stays empty, the same result parseStringList gives for a value that
    // is not an array.
    if (const Json *added = jsonMember(map, "added"))
        r.added = parseStringList(*added);
    if (const Json *skipped = jsonMember(map, "skipped"))
        r.skipped = parseStringList(*skipped);
    return r;
}

// The value is itself the array: "items" is only handed on to jsonTextForm as the key, and no
// member of that name is looked up here.
QStringList parseStringList(const Json &value) { return teamAdminTexts(&value, "items", false); }

OwnerSendResult OwnerSendResult::fromJson(const Json &map)
{
    // The echoed message id, sender and audit event id are not used by any screen.
    Q_UNUSED(map);
    // Nothing is read, so no content of the reply can make this fail, and all results compare
    // equal.
    return {};
}

MemoryWipeTask MemoryWipeTask::fromJson(const Json &map)
{
    // The wipe runs on the members' clients; its task id and status are not followed here.
    Q_UNUSED(map);
    return {};
}

TeamLevel parseTeamLevel(const Json &map)
{
    TeamLevel level;
    level.id = readNumber(map, "id").value_or(0);
    level.name = readText(map, "name").value_or(QString());
    level.rank = readIntNumber(map, "rank").value_or(0);
    level.memberLimit = readIntNumber(map, "member_limit").value_or(0);
    // Kept optional, unlike the name, so a level without a badge differs from one with an empty
    // address.
    level.badgeUrl = readText(map, "badge_url");
    readText(map, "badge_display");
    return level;
}

QList<TeamLevel> parseTeamLevels(const Json &map)
{
    return parseItems(map, [](const Json &item) { return parseTeamLevel(item); });
}

TeamQuotaRequest parseTeamQuotaRequest(const Json &map)
{
    TeamQuotaRequest r;
    r.id = readNumber(map, "id").value_or(0);
    // Goes through the text form instead of readText, so an id sent as a number need not fail the
    // parse.
    r.teamId = teamAdminTextOf(map, "team_id");
    r.status = readText(map, "status").value_or(QString());
    r.decisionNote = readText(map, "decision_note").value_or(QString());
    // This read and the five after it only check types; their values do not reach the record.
    // Dropping one would let a reply with a wrongly typed value under that key through.
    readText(map, "applicant_accid");
    readNumber(map, "current_limit");
    readNumber(map, "requested_limit");
    readText(map, "reason");
    readText(map, "decided_by");
    readNumber(map, "target_level_id");
    return r;
}

QList<TeamQuotaRequest> parseTeamQuotaRequests(const Json &map)
{
    return parseItems(map, [](const Json &item) { return parseTeamQuotaRequest(item); });
}

} // namespace orvane
