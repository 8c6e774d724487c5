#pragma once

#include "desktop/live/dsk_list_entry.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// How a rail entry shows its live count.
enum class DskSocialBadge { none, count, dot };

// One entry of the social rail.
struct DskSocialEntry
{
    QString id;
    QString label;
    DskSocialBadge badge = DskSocialBadge::none;
};

// The rail's entries in order: teams, moments, news, notices, scan.
const QList<DskSocialEntry> &dskSocialEntries();

// What the social body shows for the chosen entry; anything unknown is the home label.
enum class DskSocialBodyKind { teams, moments, news, notices, scan, home };
DskSocialBodyKind dskSocialBodyKind(const std::optional<QString> &entry);

// The badge text of a count badge: nothing below 1, else the number in full.
QString dskSocialBadgeText(int count);
// Whether a dot badge shows.
bool dskSocialDotShown(int count);
// The news body's line for the team-news count.
QString dskSocialNewsText(int count);

// The team rows that pass the search text: its trimmed, lower-cased text within the lower-cased
// title or team id; every row for a blank text.
QList<DskListEntry> dskSocialTeamsPassing(const QList<DskListEntry> &rows, const QString &query);
// The team list's text when no row passes.
QString dskSocialTeamsEmptyText(const QString &query);

// The team rows of the conversation rows, in their order.
QList<DskListEntry> dskSocialTeamRows(const QList<DskListEntry> &rows);
// The team row of a key among the team rows; none for any other key.
std::optional<DskListEntry> dskSocialTeamRow(const QList<DskListEntry> &teamRows, const QString &key);

} // namespace orvane
