#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace orvane {

// Which pending friend requests the user has seen and which system notices were raised,
// each an insertion-ordered set of at most kCap entries (the oldest go first). Memory only:
// the owner stores the read ids, claimed keys are forgotten with the cursor.
class FriendReadCursor
{
public:
    static constexpr qsizetype kCap = 200;

    void markRead(const QList<qint64> &ids);
    bool isRead(qint64 id) const { return readSet_.contains(id); }
    // The entries of the list outside the read set; a repeated entry counts each time.
    int unreadCount(const QList<qint64> &pendingIds) const;
    // True the first time a non-empty key is claimed.
    bool claimNotice(const QString &key);

    const QSet<qint64> &readIds() const { return readSet_; }
    qsizetype claimedCount() const { return claimedOrder_.size(); }

private:
    QList<qint64> readOrder_;
    QSet<qint64> readSet_;
    QList<QString> claimedOrder_;
    QSet<QString> claimedSet_;
};

} // namespace orvane
