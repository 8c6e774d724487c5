#pragma once

#include "core/records/auth_records.h"
#include "core/records/contact_tag.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// One contact tag with its members: loading them once, replacing them (add and remove both
// send the whole new list), renaming and deleting the tag. The members can be changed only
// after they were loaded: a list built on a failed load would drop the tag's real members on
// the server. Answers that arrive after it is gone change nothing.
class ContactTagDetailState final : public QObject
{
    Q_OBJECT

public:
    static inline const QString kUnknownFriend = QStringLiteral("无法识别好友账号");
    static inline const QString kLoadFailed = QStringLiteral("成员加载失败");
    static inline const QString kSaveFailed = QStringLiteral("成员没有保存");
    static inline const QString kDeleteFailed = QStringLiteral("分组标签没有删除");

    ContactTagDetailState(std::shared_ptr<CoreClient> client, SessionInfo session, ContactTag tag,
                          QString collation, QObject *parent = nullptr);

    QCoro::Task<void> load();
    // The current members followed by the picked friends, in picking order.
    QCoro::Task<void> addMembers(QList<FriendInfo> picked);
    // The current members without every one of that account.
    QCoro::Task<void> removeMember(QString accid);
    // Sends the new member list as user ids; one friend without an internal id stops it with
    // the snack kUnknownFriend and nothing sent. Nothing while the members cannot be changed.
    QCoro::Task<void> setMembers(QList<FriendInfo> members);
    // Renames the tag on the server (the name dialog's submit).
    QCoro::Task<ContactTag> rename(QString name);
    // Takes a renamed tag; false (nothing changes) for the reserved name or a tag without an id.
    bool takeRenamed(const ContactTag &tag);
    // Deletes the tag; false after a failure, which is reported through snack().
    QCoro::Task<bool> deleteTag();

    const ContactTag &tag() const { return tag_; }
    const QList<FriendInfo> &members() const { return members_; }
    QSet<QString> memberIds() const;
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }
    // The members were loaded, so adding and removing are offered.
    bool membersKnown() const { return loaded_; }
    bool canChangeMembers() const { return loaded_ && !loading_ && !busy_; }

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    ContactTag tag_;
    QString collation_;
    QList<FriendInfo> members_;
    bool loading_ = true;
    bool loaded_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
