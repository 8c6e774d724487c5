/*
 * Holds the tag list behind the tags page and talks to the server for it. load() replaces the
 * whole list, while takeCreated() appends a single tag without a new read; both announce the
 * result through changed().
 */
#include "friends/contact_tags_state.h"

#include "core/api/core_client.h"
#include "friends/friend_attempt.h"
#include "friends/friend_failure_text.h"

#include <QPointer>

namespace orvane {

ContactTagsState::ContactTagsState(std::shared_ptr<CoreClient> client, SessionInfo session, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session))
{
}

QCoro::Task<void> ContactTagsState::load()
{
    QPointer<ContactTagsState> self(this);
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // The frame keeps the client: the page may go while the call runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const auto read = co_await friendAttempt([&] { return client->contactTagsList(token); });
    // With two loads running, the first holds generation 1 and finds 2 here, so it leaves without
    // clearing loading_; the second one does that.
    if (!self || self->generation_ != generation)
        co_return;
    if (read.failure)
        self->error_ = friendFailureText(read.failure, kLoadFailed);
    else
        self->tags_ = visibleContactTags(read.value);
    self->loading_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<ContactTag> createContactTag(std::shared_ptr<CoreClient> client, QString token, QString name)
{
    co_return co_await client->contactTagCreate(token, name);
}

bool isTakeableContactTag(const ContactTag &tag)
{
    return tag.id > 0 && !isReservedContactTagName(tag.name);
}

QCoro::Task<ContactTag> ContactTagsState::create(QString name)
{
    // Not a coroutine itself: the free function's frame owns copies of client, token and name, so
    // the running call needs nothing from this object.
    return createContactTag(client_, session_.token, std::move(name));
}

bool ContactTagsState::takeCreated(const ContactTag &tag)
{
    if (!isTakeableContactTag(tag))
        return false;
    tags_.append(tag);
    Q_EMIT changed();
    return true;
}

} // namespace orvane

#include "moc_contact_tags_state.cpp"
