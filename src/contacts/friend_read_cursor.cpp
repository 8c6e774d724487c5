/*
 * Keeps two bounded memories, read request ids and claimed notice keys, each as a set for lookup
 * plus a list for insertion order. Both must change together, since trimming uses the list to
 * decide what leaves the set.
 */
#include "contacts/friend_read_cursor.h"

namespace orvane {
namespace {

template<typename T>
void trimOldest(QList<T> &order, QSet<T> &set)
{
    // With 203 entries and a cap of 200, the three at the front leave both containers.
    const qsizetype excess = order.size() - FriendReadCursor::kCap;
    if (excess <= 0)
        return;
    for (qsizetype i = 0; i < excess; ++i)
        set.remove(order.at(i));
    order.remove(0, excess);
}

} // namespace

void FriendReadCursor::markRead(const QList<qint64> &ids)
{
    for (const qint64 id : ids) {
        // A repeated id keeps its first position: reading it again does not make it newer.
        if (!readSet_.contains(id)) {
            readSet_.insert(id);
            readOrder_.append(id);
        }
    }
    trimOldest(readOrder_, readSet_);
}

int FriendReadCursor::unreadCount(const QList<qint64> &pendingIds) const
{
    int unread = 0;
    for (const qint64 id : pendingIds) {
        if (!readSet_.contains(id))
            ++unread;
    }
    return unread;
}

bool FriendReadCursor::claimNotice(const QString &key)
{
    if (key.isEmpty() || claimedSet_.contains(key))
        return false;
    claimedSet_.insert(key);
    claimedOrder_.append(key);
    trimOldest(claimedOrder_, claimedSet_);
    return true;
}

} // namespace orvane
