/*
 * Holds one tag with its members and sends changes to the server. addMembers() and removeMember()
 * each build a complete new list and pass it to setMembers(), the one place that sends members.
 * The shown list changes only when the server's answer arrives, so a failed save needs no undoing.
 * rename() just passes on the server's tag, and takeRenamed() stores it as a separate step.
 */
#include "friends/contact_tag_detail_state.h"

#include "core/api/core_client.h"
#include "friends/contact_tags_state.h"
#include "friends/friend_attempt.h"
#include "friends/friend_failure_text.h"
#include "friends/user_id_from_accid.h"

#include <QPointer>

namespace orvane {

ContactTagDetailState::ContactTagDetailState(std::shared_ptr<CoreClient> client, SessionInfo session, ContactTag tag,
                                             QString collation, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session)), tag_(std::move(tag)),
      collation_(std::move(collation))
{
}

QSet<QString> ContactTagDetailState::memberIds() const
{
    QSet<QString> ids;
    for (const FriendInfo &member : members_)
        ids.insert(member.accid);
    return ids;
}

QCoro::Task<void> ContactTagDetailState::load()
{
    QPointer<ContactTagDetailState> self(this);
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // The request's values are copied into the coroutine frame, so it does not depend on this
    // object while it runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString collation = collation_;
    const qint64 tagId = tag_.id;
    auto read = co_await friendAttempt([&] { return client->contactTagMembers(token, collation, tagId); });
    if (!self)
        co_return;
    if (read.failure) {
        self->error_ = friendFailureText(read.failure, kLoadFailed);
    } else {
        self->members_ = std::move(read.value);
        self->loaded_ = true;
    }
    self->loading_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> ContactTagDetailState::addMembers(QList<FriendInfo> picked)
{
    if (picked.isEmpty())
        co_return;
    co_await setMembers(members_ + picked);
}

QCoro::Task<void> ContactTagDetailState::removeMember(QString accid)
{
    // Works on a copy, so members_ keeps the account until the server has confirmed the removal.
    QList<FriendInfo> kept = members_;
    kept.removeIf([&accid](const FriendInfo &member) { return member.accid == accid; });
    co_await setMembers(std::move(kept));
}

QCoro::Task<void> ContactTagDetailState::setMembers(QList<FriendInfo> members)
{
    if (!canChangeMembers())
        co_return;
    // All ids are converted before busy_ is set, so leaving early on an unknown friend neither
    // blocks later changes nor sends a partial list, which would remove the missing members.
    QList<qint64> ids;
    ids.reserve(members.size());
    for (const FriendInfo &member : members) {
        const std::optional<qint64> id = userIdFromAccid(member.accid);
        if (!id) {
            Q_EMIT snack(kUnknownFriend);
            co_return;
        }
        ids.append(*id);
    }
    QPointer<ContactTagDetailState> self(this);
    busy_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const qint64 tagId = tag_.id;
    auto stored = co_await friendAttempt([&] { return client->contactTagReplaceMembers(token, ids, tagId); });
    if (!self)
        co_return;
    // Cleared before either branch signals, so the redraw that follows already enables the
    // buttons.
    self->busy_ = false;
    if (stored.failure) {
        // The shown members stay as they were.
        Q_EMIT self->changed();
        Q_EMIT self->snack(friendFailureText(stored.failure, kSaveFailed));
        co_return;
    }
    // The server's list wins over the one that was sent: if 4 were sent and 3 come back, 3 are
    // shown and memberCount is 3.
    self->members_ = std::move(stored.value);
    self->tag_.memberCount = int(self->members_.size());
    Q_EMIT self->changed();
}

QCoro::Task<ContactTag> ContactTagDetailState::rename(QString name)
{
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const qint64 tagId = tag_.id;
    // Waiting here, not returning the client's task, keeps the copies and name alive until the
    // answer. A failure is not caught and reaches the caller that awaits it.
    co_return co_await client->contactTagRename(token, name, tagId);
}

bool ContactTagDetailState::takeRenamed(const ContactTag &tag)
{
    if (!isTakeableContactTag(tag))
        return false;
    tag_ = tag;
    Q_EMIT changed();
    return true;
}

QCoro::Task<bool> ContactTagDetailState::deleteTag()
{
    QPointer<ContactTagDetailState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const qint64 tagId = tag_.id;
    const auto deleted = co_await friendAttempt([&] { return client->contactTagDelete(token, tagId); });
    // A success is returned without touching the object, so the caller learns of it even if the
    // state is gone by then.
    if (!deleted.failure)
        co_return true;
    if (self)
        Q_EMIT self->snack(friendFailureText(deleted.failure, kDeleteFailed));
    co_return false;
}

} // namespace orvane

#include "moc_contact_tag_detail_state.cpp"
