#pragma once

#include "core/api/core_client.h"
#include "core/records/friend_records.h"
#include "core/records/team_side_records.h"
#include "search/search_records.h"
#include "search/search_ticket.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace orvane {

// Directory pages are 100 long and at most 20 are read.
inline constexpr int kSearchDirectoryPageSize = 100;
inline constexpr int kSearchDirectoryMaxPages = 20;

// The account's friends, page after page while the server says there are more. Fails with
// the first failing page, or with SearchOvertaken before a page once the ticket is overtaken.
QCoro::Task<QList<FriendInfo>> loadFriendDirectory(CoreClient &client, QString token, SearchTicket ticket = {});
// The account's joined teams, read the same way.
QCoro::Task<QList<JoinedTeamItem>> loadGroupDirectory(QString accid, QString token, CoreClient &client,
                                                      SearchTicket ticket = {});

// The friends whose nickname, account or remark holds the query, by title.
QList<ContactSearchHit> filterContacts(const QList<FriendInfo> &friends, const QString &query);
// The teams whose name or id holds the query, by title.
QList<GroupSearchHit> filterGroups(const QList<JoinedTeamItem> &teams, const QString &query);

} // namespace orvane
