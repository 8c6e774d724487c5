#pragma once

#include "contacts/person_name_book.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

namespace orvane {

class CoreClient;

// The friend roster as far as it could be read.
struct DskFriendRoster
{
    QList<FriendInfo> items;
    bool complete = false; // the paging ended without an error
};

// Reads the friend pages (100 each, at most 20) until the server says there are no more or
// gives no next page token. Never fails: an error ends the paging and keeps what was read.
QCoro::Task<DskFriendRoster> dskReadFriends(std::shared_ptr<CoreClient> core, QString token);

// What the notification name book takes of the roster.
QList<NameBookFriend> dskNameBookFriends(const QList<FriendInfo> &friends);

} // namespace orvane
