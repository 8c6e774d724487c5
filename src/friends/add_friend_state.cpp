/*
 * Holds the data behind the add-friend page and runs its network calls as coroutines. A search
 * asks for a team first and, when the server answers 404, tries the same text as a person's
 * account; a found team is kept for applyTeam() or handed to the lookup page. After a co_await the
 * object may be gone, so a QPointer is checked before members are touched. generation_ marks the
 * newest search, and an answer carrying an older number is dropped.
 */
#include "friends/add_friend_state.h"

#include "core/api/core_client.h"
#include "core/base/ovix_qr.h"
#include "core/transport/core_exception.h"
#include "friends/friendly_error.h"
#include "friends/tag_name_dialog_state.h"

#include <QPointer>

namespace orvane {
namespace {

// The HTTP status of a failed call; 0 when it is no server answer.
qint64 addFriendFailureStatus(const std::exception_ptr &failure)
{
    // Rethrowing is the way to look inside an exception_ptr. It must not be null here, as
    // rethrowing a null one is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return core.status();
    } catch (...) {
        return 0;
    }
}

} // namespace

QString addFriendInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane takes two UTF-16 units, and cutting between them would
    // leave half a character. "Anna" gives "A", while a name starting with an emoji such as
    // U+1F600 gives both of its units. The size check covers a lone high surrogate.
    const qsizetype width = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(width);
}

AddFriendState::AddFriendState(const FriendScreens &screens, QObject *parent)
    : QObject(parent), client_(screens.client), session_(screens.session), openPerson_(screens.openPerson),
      openJoinedTeam_(screens.openJoinedTeam), lookupElsewhere_(bool(screens.openTeamLookup))
{
}

void AddFriendState::setQuery(const QString &query)
{
    // Emits nothing, so typing leaves the last result on the page; trimming and checks wait for
    // search().
    query_ = query;
}

void AddFriendState::setMessage(const QString &message)
{
    message_ = cutToCodePoints(message, kMaxMessage);
}

// A profile name that is blank or equals the signed-out placeholder is passed over. The session
// then decides: a blank accid gives "未登录", any other "用户".
QString AddFriendState::displayName() const
{
    if (profile_) {
        const QString name = profile_->displayName().trimmed();
        if (!name.isEmpty() && name != QStringLiteral("未登录"))
            return name;
    }
    return session_.accid.trimmed().isEmpty() ? QStringLiteral("未登录") : QStringLiteral("用户");
}

std::optional<QString> AddFriendState::accountLine() const
{
    return selfAccountLine(session_.email);
}

QString AddFriendState::qrData() const
{
    return ovixAddQrData(session_.accid);
}

QString AddFriendState::teamName() const
{
    if (!team_)
        return {};
    const QString name = team_->name.trimmed();
    return name.isEmpty() ? team_->teamId : name;
}

QCoro::Task<void> AddFriendState::loadProfile()
{
    QPointer<AddFriendState> self(this);
    // The frame keeps the client: the page may go while the call runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    std::optional<ProfileInfo> profile;
    try {
        // The token was copied into the frame above, so the argument does not refer into an object
        // that may be destroyed during the call.
        profile = co_await client->getProfile(token);
    } catch (...) {
        // The card keeps its fallbacks.
    }
    if (!self || !profile)
        co_return;
    self->profile_ = std::move(profile);
    Q_EMIT self->changed();
}

// Sets only the error. Callers clear searching_, submitting_, team_ or hint_ beforehand, because
// changed renders at once.
void AddFriendState::fail(const QString &text)
{
    error_ = text;
    Q_EMIT changed();
}

QCoro::Task<void> AddFriendState::search()
{
    if (searching_ || submitting_)
        co_return;
    const QString query = query_.trimmed();
    // The length is counted in code points, so an emoji counts as one though it takes two UTF-16
    // units.
    if (query.isEmpty() || query.toUcs4().size() > kMaxQuery) {
        team_.reset();
        hint_.reset();
        fail(query.isEmpty() ? kBlankQuery : kQueryTooLong);
        co_return;
    }
    QPointer<AddFriendState> self(this);
    const quint64 generation = ++generation_;
    searching_ = true;
    error_.reset();
    team_.reset();
    hint_ = kOpening;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    std::optional<TeamLookup> team;
    std::exception_ptr failure;
    try {
        team = co_await client->lookupTeam(token, query);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is stored and dealt with
        // after it, once self has been checked.
        failure = std::current_exception();
    }
    if (!self || self->generation_ != generation)
        co_return;
    self->searching_ = false;
    // A team the user already belongs to skips this branch, as there is nothing to apply for.
    // team_ stays empty here, so no team card appears on this page.
    if (team && !team->alreadyMember && self->lookupElsewhere_) {
        // The lookup page takes the application from here.
        self->hint_.reset();
        Q_EMIT self->changed();
        Q_EMIT self->teamLookupWanted(team->teamId);
        co_return;
    }
    if (team) {
        self->team_ = team;
        self->hint_ = team->alreadyMember ? kTeamJoined : kTeamFound;
        Q_EMIT self->changed();
        if (team->alreadyMember && self->openJoinedTeam_) {
            // Opening may close the page and this state with it: the opener runs from a copy.
            const auto open = self->openJoinedTeam_;
            open(team->teamId, self->teamName());
        }
        co_return;
    }
    self->hint_.reset();
    // Only a 404 means that no team has this number. Other failures, such as a lost connection
    // with status 0, are reported without trying a person.
    if (addFriendFailureStatus(failure) == 404) {
        Q_EMIT self->changed();
        // searching_ is already false, so the user may start another search during this second
        // call. The generation passed along lets openResolvedFriend() notice that and drop its
        // answer.
        co_await self->openResolvedFriend(query, generation);
        co_return;
    }
    self->fail(friendlyError(failure));
}

// query is taken by value, because the coroutine frame must own it across the suspension.
QCoro::Task<void> AddFriendState::openResolvedFriend(QString query, quint64 generation)
{
    QPointer<AddFriendState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    std::optional<UserCard> card;
    std::exception_ptr failure;
    try {
        card = co_await client->userCard(query, token, QString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->generation_ != generation)
        co_return;
    if (failure) {
        self->fail(addFriendFailureStatus(failure) == 404 ? kUserNotFound : friendlyError(failure));
        co_return;
    }
    // A card without an accid cannot be opened and counts as not found.
    const QString accid = card->accid.trimmed();
    if (accid.isEmpty()) {
        self->fail(kUserNotFound);
        co_return;
    }
    if (!self->openPerson_)
        co_return;
    FriendInfo person;
    person.accid = accid;
    person.nickname = card->nickname;
    person.avatarUrl = card->avatarUrl;
    FriendOpening opening(std::move(person));
    opening.shareCard = true;
    opening.accountEmail = card->email;
    opening.sourceLabel = kFoundBySearch;
    // Opening may close the page and this state with it: the opener runs from a copy.
    const auto open = self->openPerson_;
    open(opening);
}

QCoro::Task<void> AddFriendState::applyTeam()
{
    if (!team_ || submitting_ || searching_)
        co_return;
    QPointer<AddFriendState> self(this);
    submitting_ = true;
    error_.reset();
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    // Team and message are fixed before the call, so edits made while it runs do not change what
    // is sent.
    const QString teamId = team_->teamId;
    const QString message = message_.trimmed();
    std::exception_ptr failure;
    try {
        co_await client->applyJoinTeam(token, teamId, message);
    } catch (...) {
        failure = std::current_exception();
    }
    // No generation check is needed: search() refuses to start while submitting_ is set.
    if (!self)
        co_return;
    self->submitting_ = false;
    if (failure) {
        self->fail(friendlyError(failure));
        co_return;
    }
    // The page gets its apply action back first, then the notice. team_ is kept, so the card
    // stays.
    Q_EMIT self->changed();
    Q_EMIT self->notice(kApplied);
}

} // namespace orvane

#include "moc_add_friend_state.cpp"
