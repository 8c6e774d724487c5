#include "friends/contacts_state.h"

#include "contacts/person_name_book.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/base/redact.h"
#include "core/transport/errors.h"
#include "friends/friend_failure_text.h"
#include "friends/friend_picker_state.h"
#include "ui/prefs/language_store.h"

namespace orvane {
namespace {

QList<NameBookFriend> contactsNameBookFriends(const QList<FriendInfo> &friends)
{
    QList<NameBookFriend> named;
    named.reserve(friends.size());
    for (const FriendInfo &person : friends)
        named.append({person.accid, person.remark, person.serverDisplayName, person.nickname, person.alias});
    return named;
}

// Whether a list read for `accid` still belongs in the book: the book is that account's now,
// or it was bound to nobody all the while (`startedUnder` is the book's generation when the
// read began). A book cleared by a sign-out, or bound to someone else, takes nothing from it.
bool contactsBookIsTheSessions(const PersonNameBook &book, qint64 startedUnder, const QString &accid)
{
    if (const std::optional<QString> bound = book.boundAccount())
        return personKey(*bound) == personKey(accid);
    return book.generation() == startedUnder;
}

} // namespace

ContactsState::ContactsState(std::shared_ptr<CoreClient> client, SessionInfo session, ContactsDeps deps,
                             QObject *parent)
    : QObject(parent),
      client_(std::move(client)),
      session_(std::move(session)),
      badge_(deps.badge ? deps.badge : &FriendsBadge::instance()),
      names_(deps.names ? deps.names : &PersonNameBook::instance()),
      collation_(std::move(deps.collation)),
      subscribe_(std::move(deps.subscribeEvents))
{
    // Bursts of events start several reads; the generation keeps only the last one's result.
    connect(this, &ContactsState::friendChanged, this, [this] { reload(true); });
}

ContactsState::~ContactsState()
{
    for (const QMetaObject::Connection &link : std::as_const(eventLinks_))
        QObject::disconnect(link);
}

void ContactsState::start(bool active)
{
    active_ = active;
    reload(false);
    refreshBadge();
    subscribeEvents();
}

void ContactsState::subscribeEvents()
{
    if (!subscribe_)
        return;
    QPointer<ContactsState> self(this);
    try {
        eventLinks_ = subscribe_(
            [self] {
                if (self)
                    Q_EMIT self->friendChanged();
            },
            [](const QString &error) { debugLog(QStringLiteral("friend event: ") + error); });
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("friend events unavailable: ") + failureText(failure));
    }
}

void ContactsState::refreshBadge()
{
    if (badge_)
        badge_->refreshWith(client_, session_.token);
}

void ContactsState::setActive(bool active)
{
    const bool back = active && !active_;
    active_ = active;
    if (!back)
        return;
    reload(true);
    refreshBadge();
}

QString ContactsState::collation() const
{
    return collation_ ? collation_() : collationOf(appLanguageStore().preference());
}

QCoro::Task<void> ContactsState::reload(bool quiet)
{
    QPointer<ContactsState> self(this);
    const quint64 generation = ++generation_;
    if (!quiet) {
        loading_ = true;
        error_.reset();
        Q_EMIT changed();
    }
    // The frame keeps what the read needs: the directory may go while it runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = session_.accid;
    PersonNameBook *names = names_;
    const std::shared_ptr<quint64> namedUpTo = namedUpTo_;
    const qint64 bookGeneration = names->generation();
    QList<FriendInfo> friends;
    std::exception_ptr failure;
    try {
        friends = co_await readPickerFriends(client, token, collation());
    } catch (...) {
        failure = std::current_exception();
    }
    // The complete list names people everywhere, shown here or not; an older read that ends
    // after a newer one gave its list has nothing newer to say.
    if (!failure && generation > *namedUpTo && contactsBookIsTheSessions(*names, bookGeneration, accid)) {
        *namedUpTo = generation;
        names->rememberFriends(contactsNameBookFriends(friends), true);
    }
    if (!self || self->generation_ != generation)
        co_return;
    if (!failure) {
        self->friends_ = std::move(friends);
        self->sections_ = groupContacts(
            self->friends_, [](const FriendInfo &person) { return person.starred; },
            [](const FriendInfo &person) { return person.sortLetter; },
            [](const FriendInfo &person) { return person.sortKey; },
            [](const FriendInfo &person) { return person.displayName(); });
        self->error_.reset();
    } else if (!quiet || self->friends_.isEmpty()) {
        // The text only selects the failed look; it is never shown.
        self->error_ = redact(friendFailureText(failure, QStringLiteral("联络暂时打不开")));
    }
    self->loading_ = false;
    Q_EMIT self->changed();
}

ContactsState::Body ContactsState::body() const
{
    if (loading_)
        return Body::loading;
    if (error_ && friends_.isEmpty())
        return Body::failed;
    return sections_.isEmpty() ? Body::empty : Body::list;
}

QStringList ContactsState::indexLetters() const
{
    return contactIndexBarLetters(hasSection(kContactStarLetter));
}

bool ContactsState::hasSection(const QString &letter) const
{
    for (const FriendSection &section : sections_) {
        if (section.letter == letter)
            return true;
    }
    return false;
}

} // namespace orvane

#include "moc_contacts_state.cpp"
