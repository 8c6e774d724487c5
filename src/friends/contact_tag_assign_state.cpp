/*
 * Keeps which tags are ticked for a friend, from reading the tag list to handing the choice to the
 * caller's save. The ticks are a set held apart from the list, and chosenIds() joins the two when
 * saving. load() and save() turn a failure into the text in error_, and after waiting they touch
 * members only if the object still exists.
 */
#include "friends/contact_tag_assign_state.h"

#include "core/api/core_client.h"
#include "friends/contact_tags_state.h"
#include "friends/friend_attempt.h"
#include "friends/friend_failure_text.h"

#include <QPointer>

namespace orvane {

ContactTagAssignState::ContactTagAssignState(std::shared_ptr<CoreClient> client, SessionInfo session,
                                             QList<qint64> selected, ContactTagAssignSave save, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session)),
      selected_(selected.cbegin(), selected.cend()), save_(std::move(save))
{
}

QCoro::Task<void> ContactTagAssignState::load()
{
    QPointer<ContactTagAssignState> self(this);
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // The client and the token are copied into the coroutine frame, so the running request does
    // not depend on this object staying alive.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const auto read = co_await friendAttempt([&] { return client->contactTagsList(token); });
    if (!self)
        co_return;
    if (read.failure) {
        self->error_ = friendFailureText(read.failure, kLoadFailed);
    } else {
        QList<ContactTag> tags = visibleContactTags(read.value);
        QSet<qint64> listed;
        for (const ContactTag &tag : std::as_const(tags))
            listed.insert(tag.id);
        // With 1, 2 and 9 ticked and 1, 2 and 3 listed, 1 and 2 stay ticked. An id without a row
        // could not be unticked by the user.
        self->selected_.intersect(listed);
        self->tags_ = std::move(tags);
        self->loaded_ = true;
    }
    self->loading_ = false;
    Q_EMIT self->changed();
}

void ContactTagAssignState::toggle(qint64 tagId)
{
    if (saving_)
        return;
    // remove() returns false when the id was not in the set, which makes this the tick case.
    if (!selected_.remove(tagId))
        selected_.insert(tagId);
    Q_EMIT changed();
}

QCoro::Task<ContactTag> ContactTagAssignState::create(QString name)
{
    return createContactTag(client_, session_.token, std::move(name));
}

bool ContactTagAssignState::takeCreated(const ContactTag &tag)
{
    if (!isTakeableContactTag(tag))
        return false;
    tags_.append(tag);
    selected_.insert(tag.id);
    Q_EMIT changed();
    return true;
}

QList<qint64> ContactTagAssignState::chosenIds() const
{
    QList<qint64> ids;
    for (const ContactTag &tag : tags_) {
        // The set has no order, so the list gives it. The second test keeps an id single even if
        // the list repeats a tag.
        if (selected_.contains(tag.id) && !ids.contains(tag.id))
            ids.append(tag.id);
    }
    return ids;
}

QCoro::Task<bool> ContactTagAssignState::save()
{
    if (!canSave() || !save_)
        co_return false;
    QPointer<ContactTagAssignState> self(this);
    saving_ = true;
    error_.reset();
    Q_EMIT changed();
    // The frame keeps the action: the page may go while it runs.
    const ContactTagAssignSave save = save_;
    const auto saved = co_await friendAttempt([&] { return save(chosenIds()); });
    if (!self)
        co_return false;
    // saving_ stays true after a success, so toggle() and a second save() are refused from then
    // on.
    if (!saved.failure)
        co_return true;
    self->saving_ = false;
    self->error_ = friendFailureText(saved.failure, kSaveFailed);
    Q_EMIT self->changed();
    co_return false;
}

} // namespace orvane

#include "moc_contact_tag_assign_state.cpp"
