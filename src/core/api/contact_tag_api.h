#pragma once

#include "core/records/contact_tag.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace orvane {

// The user's contact tags and their members.
class ContactTagApi
{
public:
    virtual ~ContactTagApi() = default;

    virtual QCoro::Task<QList<ContactTag>> contactTagsList(QString token) = 0;
    // Create and rename answer the tag as the server kept it; a reply without a usable tag
    // (no object, or an id of 0 or less) fails with CoreException rather than hand out tag 0.
    virtual QCoro::Task<ContactTag> contactTagCreate(QString token, QString name) = 0;
    virtual QCoro::Task<ContactTag> contactTagRename(QString token, QString name, qint64 tagId) = 0;
    virtual QCoro::Task<void> contactTagDelete(QString token, qint64 tagId) = 0;
    // collation: the directory's sort order, sent only when not empty.
    virtual QCoro::Task<QList<FriendInfo>> contactTagMembers(QString token, QString collation, qint64 tagId) = 0;
    // friendIds: numeric user ids, in the order given; answers the members after the change.
    virtual QCoro::Task<QList<FriendInfo>> contactTagReplaceMembers(QString token, QList<qint64> friendIds,
                                                                    qint64 tagId) = 0;
    virtual QCoro::Task<QList<ContactTag>> friendContactTags(QString accid, QString token) = 0;
    // Answers the friend's tags after the change.
    virtual QCoro::Task<QList<ContactTag>> friendReplaceContactTags(QString accid, QString token,
                                                                    QList<qint64> tagIds) = 0;
};

} // namespace orvane
