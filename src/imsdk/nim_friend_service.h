/*
 * Declares friend events as signals only; the payloads are the records of nim_friend_records.h.
 */
#pragma once

#include "imsdk/nim_friend_records.h"

#include <QObject>

namespace orvane {

// Friend events of the signed-in account.
class NimFriendService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimFriendService() override;

Q_SIGNALS:
    // Types are written with orvane:: because moc keeps signatures as spelled, and string-based
    // connections match on that text.
    void friendAdded(const orvane::NimFriend &friendInfo);
    void friendDeleted(const QString &accountId, orvane::NimFriendDeletionType deletionType);
    void friendInfoChanged(const orvane::NimFriend &friendInfo);
    void friendApplicationReceived(const orvane::NimFriendAddApplication &application);
    void friendApplicationRejected(const orvane::NimFriendAddApplication &application);
};

} // namespace orvane
