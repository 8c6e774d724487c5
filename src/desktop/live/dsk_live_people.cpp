/*
 * Turns the home's friend roster into persons for the boards and carries out the requests about
 * one person: saving a remark, loading a card and opening a conversation. Remarks saved here are
 * laid over what the roster or a card says, so people() and resolvePerson() show the latest save.
 * The requests hold the home, and where needed this object, through QPointer across a wait and
 * test it again before use. A 401 met while saving a remark or opening a conversation ends the
 * session through the home.
 */
#include "desktop/live/dsk_live_people.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/records/profile_records.h"
#include "desktop/live/dsk_friend_roster.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_peer_key.h"
#include "im/stores/notify_runtime_books.h"

#include <exception>
#include <utility>

namespace orvane {
namespace {

// Rethrows the stored exception to learn its type, so the pointer must not be null. Both callers
// get here only after a catch block has filled it.
bool dskPeopleUnauthorized(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        return e.status() == 401;
    } catch (...) {
        return false;
    }
}

} // namespace

DskLivePeople::DskLivePeople(DskLiveHome &home, QObject *parent) : QObject(parent), home_(&home) {}

bool DskLivePeople::mounted() const
{
    return home_ && home_->mounted();
}

FriendInfo DskLivePeople::withRemark(const FriendInfo &person) const
{
    const auto it = remarks_.constFind(person.accid.trimmed());
    if (it == remarks_.cend())
        return person;
    FriendInfo copy = person;
    // A saved empty remark is an entry too and hides the roster's own: with "Bo" in the roster and
    // an empty text saved, the copy has no remark, while without an entry "Bo" stays.
    copy.remark = it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
    return copy;
}

QList<DskPerson> DskLivePeople::people() const
{
    QList<DskPerson> shown;
    if (!home_)
        return shown;
    shown.reserve(home_->friends().size());
    for (const FriendInfo &listed : home_->friends()) {
        // The remark goes on before displayName() is asked, so the name is worked out from the
        // person as changed in this run.
        const FriendInfo person = withRemark(listed);
        DskPerson entry;
        entry.accid = person.accid.trimmed();
        entry.name = person.displayName();
        entry.avatarUrl = home_->face(listed.avatarUrl);
        entry.sectionLetter = person.sortLetter.value_or(QString());
        entry.sortKey = person.sortKey;
        entry.starred = person.starred;
        entry.remark = person.remark;
        shown.append(entry);
    }
    return shown;
}

QCoro::Task<QString> DskLivePeople::saveRemark(DskPerson person, QString text)
{
    const QString accid = person.accid.trimmed();
    if (accid.isEmpty())
        throw StateError(kNotSignedIn);
    if (!home_)
        throw StateError(kNotSignedIn);
    QPointer<DskLivePeople> self(this);
    const QPointer<DskLiveHome> home = home_;
    // A copy in the coroutine frame keeps the client and token usable even when the home goes
    // during the request.
    const LiveHomeArgs args = home->args();
    FriendMarkResult reply;
    std::exception_ptr failure;
    try {
        reply = co_await args.core->friendSetRemark(accid, args.session.token,
                                                    text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    } catch (...) {
        // co_await is not allowed inside a catch block, so the failure is kept and dealt with
        // after it.
        failure = std::current_exception();
    }
    if (failure) {
        if (dskPeopleUnauthorized(failure) && home)
            co_await home->endUnauthorized();
        std::rethrow_exception(failure);
    }
    const QString stored = reply.remark.value_or(QString());
    if (self && home) {
        for (const FriendInfo &listed : home->friends()) {
            if (listed.accid.trimmed() != accid)
                continue;
            // The roster entry itself is not touched; a copy with the new remark is passed on. An
            // account outside the roster passes nothing.
            FriendInfo named = listed;
            named.remark = reply.remark;
            rememberNotifyFriends(dskNameBookFriends({named}), false);
            break;
        }
    }
    if (self && self->mounted()) {
        self->remarks_.insert(accid, stored);
        Q_EMIT self->changed();
    }
    co_return stored;
}

QCoro::Task<DskPerson> DskLivePeople::fetchPerson(DskPerson person)
{
    const QString accid = person.accid.trimmed();
    if (accid.isEmpty() || !home_)
        co_return person;
    const QPointer<DskLiveHome> home = home_;
    const LiveHomeArgs args = home->args();
    UserCard card;
    try {
        card = co_await args.core->userCard(accid, args.session.token, QString());
    } catch (...) {
        // Without a card the person shows as it was passed.
        co_return person;
    }
    // Starts from the passed person, so what the card does not set, such as the star and the
    // sorting fields, survives.
    DskPerson fetched = person;
    fetched.name = card.displayName();
    fetched.account = selfAccountLine(card.email);
    std::optional<QString> face = home ? home->face(card.avatarUrl) : std::nullopt;
    // The home may have gone during the request, or give no picture; the one passed in then stays.
    fetched.avatarUrl = face ? face : person.avatarUrl;
    fetched.gender = card.gender;
    fetched.signature = card.sign;
    fetched.remark = card.remark.value_or(QString());
    co_return fetched;
}

QCoro::Task<DskPerson> DskLivePeople::resolvePerson(DskPerson person)
{
    QPointer<DskLivePeople> self(this);
    DskPerson fetched = co_await fetchPerson(std::move(person));
    if (self) {
        // Looked up after the wait, so a remark saved while the card was loading still wins over
        // the card's.
        const auto it = self->remarks_.constFind(fetched.accid.trimmed());
        if (it != self->remarks_.cend())
            fetched.remark = *it;
    }
    co_return fetched;
}

QCoro::Task<std::optional<QString>> DskLivePeople::messagePerson(DskPerson person)
{
    const QString accid = person.accid.trimmed();
    if (accid.isEmpty() || !home_)
        co_return std::nullopt;
    for (const DskRow &row : home_->rows())
        if (!row->peer.isTeam() && row->peer.accid == accid)
            co_return winPeerKey(*row);

    QPointer<DskLivePeople> self(this);
    const QPointer<DskLiveHome> home = home_;
    const LiveHomeArgs args = home->args();
    std::exception_ptr failure;
    try {
        const ConversationSummary opened = co_await args.core->openConversation(args.session.token, accid);
        if (home)
            home->placeOpenedRow(opened);
        co_return winPeerKey(opened);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, as success has already returned.
    if (dskPeopleUnauthorized(failure) && home)
        co_await home->endUnauthorized();
    if (self && self->mounted() && self->snack_)
        self->snack_(kOpenFailed);
    co_return std::nullopt;
}

} // namespace orvane

#include "moc_dsk_live_people.cpp"
