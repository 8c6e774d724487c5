/*
 * Holds what is known of one person and runs the server calls that read or change it, raising
 * changed() when the shown state moves and notice() for short texts. The constructor seeds the
 * fields from the opener; loadCard then merges the server's card and goes on to loadTags for a
 * friend or to checkOutgoing for anyone else. Each load takes a number from cardGeneration_, and
 * the follow-up calls carry it, so answers to an older load are dropped. The state may be
 * destroyed during a co_await, so coroutines that use members afterwards hold a QPointer and test
 * it first.
 */
#include "friends/friend_profile_state.h"

#include "contacts/friend_consent_watch.h"
#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/records/person_names.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "friends/tag_name_dialog_state.h"

#include <QPointer>

namespace orvane {
namespace {

// The trimmed text; none when blank.
std::optional<QString> profileNonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The trimmed name unless it is blank or the placeholder "用户".
std::optional<QString> profileFilledName(const std::optional<QString> &text)
{
    const auto trimmed = profileNonBlank(text);
    // The whole trimmed text is compared, so "用户1" still counts as a name while " 用户 " does not.
    return trimmed && *trimmed != kDefaultPersonName ? trimmed : std::nullopt;
}

// What an account call threw; none when it went through. (A task cannot carry an exception
// pointer bare: it keeps its own failure in one.)
struct ProfileCallOutcome
{
    std::exception_ptr failure;
};

// Awaits the account call `call` makes. The call is held in this frame, so what it captures
// lives as long as the request runs.
template <typename Call>
QCoro::Task<ProfileCallOutcome> profileFailureOf(Call call)
{
    try {
        co_await call();
    } catch (...) {
        // The exception has to be taken inside the handler; after it current_exception() would
        // give null, which means success here.
        co_return ProfileCallOutcome{std::current_exception()};
    }
    co_return ProfileCallOutcome{};
}

// An exception_ptr can only be sorted by type by throwing it again. The pointer must not be null,
// since rethrowing a null one is undefined; callers get here only after a catch has filled it.
bool profileAnswered404(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return core.status() == 404;
    } catch (...) {
        return false;
    }
}

// What the card and request failures say: the person is unknown, else the usual wording.
QString profileFriendlyText(const std::exception_ptr &failure)
{
    return profileAnswered404(failure) ? FriendProfileState::kNotFound : redact(presentError(failure)).trimmed();
}

// The failure as it is (masked): the mark and account calls report it so.
QString profileRawText(const std::exception_ptr &failure)
{
    return redact(failureText(failure));
}

} // namespace

// Only opening.person is moved from, so the other members of opening can still be read in the
// later initialisers and in the body. Until a card arrives these values are what the page shows.
FriendProfileState::FriendProfileState(const FriendScreens &screens, FriendOpening opening, QString sourceTeamId,
                                       FriendProfileSeams seams, QObject *parent)
    : QObject(parent), client_(screens.client), session_(screens.session), given_(std::move(opening.person)),
      sourceTeamId_(std::move(sourceTeamId)), seams_(std::move(seams)), shareCard_(opening.shareCard),
      sourceLabel_(profileNonBlank(opening.sourceLabel)), initiallyFriend_(opening.initiallyFriend)
{
    accid_ = given_.accid.trimmed();
    // The first usable name wins: with the server name "用户" and the nickname " Lin ", name_
    // becomes "Lin". If none is usable, name_ stays empty, which stands for "not known" in the
    // rest of the class.
    for (const auto &candidate : {given_.serverDisplayName, given_.nickname, given_.alias}) {
        if (const auto filled = profileFilledName(candidate)) {
            name_ = *filled;
            break;
        }
    }
    avatarUrl_ = given_.avatarUrl;
    isFriend_ = opening.initiallyFriend;
    starred_ = given_.starred;
    remark_ = profileNonBlank(given_.remark);
    accountLine_ = profileNonBlank(opening.accountEmail);
}

bool FriendProfileState::isSelf() const
{
    return accid_ == session_.accid;
}

QString FriendProfileState::shownName() const
{
    // An empty name_ is passed as none, so that the fallback sees a missing name and not a blank
    // one.
    return personDisplayName(accid_, name_.isEmpty() ? std::nullopt : std::optional<QString>(name_), remark_);
}

QString FriendProfileState::title() const
{
    // Without a share card, a stranger's page is titled as a preview only once a load has ended;
    // before that isFriend_ is just the opener's word. One's own page is never a preview.
    const bool preview = !isSelf() && (shareCard_ || (loaded_ && !isFriend_));
    return preview ? QStringLiteral("名片预览") : QStringLiteral("朋友信息");
}

bool FriendProfileState::contentShown() const
{
    // This tests the opener's initiallyFriend_, not isFriend_, because it never changes: content
    // that was shown from the start cannot fall back to the loading indicator.
    return loaded_ || isSelf() || initiallyFriend_;
}

bool FriendProfileState::showsRelation() const
{
    return isFriend_ && !shareCard_;
}

bool FriendProfileState::showsSend() const
{
    // shareCard_ plays no part here, so a friend's shared card still offers sending although
    // showsRelation() hides the relation blocks. With isFriend_ required here and refused in
    // showsAdd(), the two are never shown together.
    return !notFound_ && !isSelf() && isFriend_;
}

bool FriendProfileState::showsAdd() const
{
    return contentShown() && !notFound_ && !isSelf() && !isFriend_;
}

QString FriendProfileState::remarkText() const
{
    return remark_ ? *remark_ : kUnset;
}

bool FriendProfileState::canStar() const
{
    return showsRelation() && !busy_ && !starring_;
}

bool FriendProfileState::canRequest() const
{
    // waiting_ outlasts later card loads, since applyCard leaves it alone; only an accepted
    // request, seen by checkOutgoing or consentAccepted, lowers it.
    return showsAdd() && !busy_ && !waiting_ && !requesting_;
}

void FriendProfileState::setConversation(std::optional<ConversationSummary> conversation)
{
    conversation_ = std::move(conversation);
    Q_EMIT changed();
}

// Merges a card by two rules. Account id, name, avatar and account line keep their old value when
// the card brings nothing usable; sign, gender, friendship and remark are taken as they come, so a
// card without a remark removes the one shown.
void FriendProfileState::applyCard(const UserCard &card)
{
    if (const QString cardAccid = card.accid.trimmed(); !cardAccid.isEmpty())
        accid_ = cardAccid;
    if (const auto filled = profileFilledName(card.nickname))
        name_ = *filled;
    if (card.avatarUrl)
        avatarUrl_ = card.avatarUrl;
    sign_ = card.sign;
    gender_ = card.gender;
    if (const auto email = profileNonBlank(card.email))
        accountLine_ = email;
    isFriend_ = card.isFriend;
    // A star change in flight settles the flag with its own answer.
    if (!starring_)
        starred_ = card.starred;
    remark_ = profileNonBlank(card.remark);
    notFound_ = false;
    loaded_ = true;
}

QCoro::Task<void> FriendProfileState::loadCard()
{
    QPointer<FriendProfileState> self(this);
    // Example: load 1 is still out when an event starts load 2, so cardGeneration_ is 2. When
    // answer 1 arrives, its generation 1 no longer matches and it is dropped, be it a card or a
    // failure.
    const quint64 generation = ++cardGeneration_;
    // The frame keeps the client: the page may go while the call runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = accid_;
    const QString team = sourceTeamId_;
    std::optional<UserCard> card;
    std::exception_ptr failure;
    try {
        card = co_await client->userCard(accid, token, team);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the newest load speaks: an older answer must not undo what a newer one showed.
    if (!self || self->cardGeneration_ != generation)
        co_return;
    // Set before the outcome is looked at, so a failed load ends the loading indicator too.
    self->loaded_ = true;
    if (failure) {
        // A 404 becomes lasting state that the page draws, and it holds until a later card is
        // applied. Other failures are only announced, and what was shown before stays.
        const bool missing = profileAnswered404(failure);
        if (missing)
            self->notFound_ = true;
        Q_EMIT self->changed();
        if (!missing)
            Q_EMIT self->notice(profileFriendlyText(failure));
        co_return;
    }
    self->applyCard(*card);
    if (self->seams_.rememberPerson) {
        // The name book gets the merged fields, not the raw card, so a name or avatar the card
        // left out is passed on as the state still knows it.
        FriendInfo person;
        person.accid = self->accid_;
        person.nickname = self->name_.isEmpty() ? std::nullopt : std::optional<QString>(self->name_);
        person.avatarUrl = self->avatarUrl_;
        person.remark = self->remark_;
        self->seams_.rememberPerson(person);
    }
    if (!self->isFriend_) {
        // Tags are loaded for friends only; without this, those of a friendship that has ended
        // would stay in tags_.
        self->tags_.clear();
        Q_EMIT self->changed();
        co_await self->checkOutgoing(generation);
        co_return;
    }
    // Emitted before the tags are fetched, so the card does not wait for the second request.
    Q_EMIT self->changed();
    co_await self->loadTags(generation);
}

QCoro::Task<void> FriendProfileState::loadTags(quint64 generation)
{
    QPointer<FriendProfileState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = accid_;
    QList<ContactTag> tags;
    std::exception_ptr failure;
    try {
        tags = co_await client->friendContactTags(accid, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->cardGeneration_ != generation)
        co_return;
    // A failed tag read leaves the earlier tags_ in place.
    if (failure) {
        Q_EMIT self->notice(profileFriendlyText(failure));
        co_return;
    }
    self->tags_ = visibleContactTags(tags);
    Q_EMIT self->changed();
}

QCoro::Task<void> FriendProfileState::checkOutgoing(quint64 generation)
{
    if (isFriend_ || isSelf())
        co_return;
    QPointer<FriendProfileState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    std::optional<FriendRequestsPage> page;
    try {
        page = co_await client->friendRequestsList(token, QStringLiteral("out"), 50, QString());
    } catch (...) {
        // Without the list the page stays as the card left it.
    }
    if (!self || self->cardGeneration_ != generation || !page)
        co_return;
    // Accepted is tested before pending: an accepted request makes the person a friend even though
    // the card said otherwise, and returning here keeps the watch from starting.
    if (outgoingAcceptedFor(page->items, self->accid_)) {
        self->isFriend_ = true;
        self->waiting_ = false;
        Q_EMIT self->changed();
        co_return;
    }
    if (!outgoingPendingFor(page->items, self->accid_))
        co_return;
    self->waiting_ = true;
    Q_EMIT self->changed();
    // Runs on each card load that finds the request still pending, and sendFriendRequest calls it
    // too, so the seam must cope with repeated calls for one person.
    if (const auto watch = self->seams_.watchConsent)
        watch(self->accid_, self->shownName());
}

QCoro::Task<void> FriendProfileState::toggleStar()
{
    if (!canStar())
        co_return;
    QPointer<FriendProfileState> self(this);
    const bool before = starred_;
    // The star moves before the server answers. From unstarred: before is false, the page shows
    // true and true is requested; a failure puts false back.
    starred_ = !before;
    // While raised, it makes canStar() refuse a second tap and keeps applyCard from overwriting
    // the flag with a card read before the change.
    starring_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = given_.accid;
    const bool wanted = starred_;
    std::optional<FriendMarkResult> result;
    std::exception_ptr failure;
    try {
        result = co_await client->friendSetStar(accid, token, wanted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->starring_ = false;
    // The server's value counts even if it differs from the one asked for, and the notice below is
    // chosen from it.
    self->starred_ = result ? result->starred : before;
    Q_EMIT self->changed();
    if (failure)
        Q_EMIT self->notice(profileRawText(failure));
    else
        Q_EMIT self->notice(self->starred_ ? kStarred : kUnstarred);
}

QCoro::Task<void> FriendProfileState::saveRemark(QString text)
{
    if (!showsRelation() || busy_)
        co_return;
    QPointer<FriendProfileState> self(this);
    // Trimming comes before cutting, so outer spaces use up none of the limit: two spaces followed
    // by 64 letters keep all 64.
    const QString trimmed = cutToCodePoints(text.trimmed(), kMaxRemark);
    const std::optional<QString> remark = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = given_.accid;
    std::optional<FriendMarkResult> result;
    std::exception_ptr failure;
    try {
        result = co_await client->friendSetRemark(accid, token, remark);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT self->notice(profileRawText(failure));
        co_return;
    }
    // Takes the remark the server answered with, not the typed text, so the page shows what was
    // stored.
    self->remark_ = profileNonBlank(result->remark);
    Q_EMIT self->changed();
    if (self->seams_.rememberPerson) {
        FriendInfo person = self->given_;
        person.remark = self->remark_;
        self->seams_.rememberPerson(person);
    }
}

QCoro::Task<void> FriendProfileState::sendFriendRequest(QString message)
{
    if (!canRequest())
        co_return;
    QPointer<FriendProfileState> self(this);
    // Raised before the first suspension, so a second call made while this one runs ends at
    // canRequest().
    requesting_ = true;
    Q_EMIT changed();
    const QString trimmed = cutToCodePoints(message.trimmed(), kMaxMessage);
    const std::optional<QString> sent = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const QString accid = accid_;
    std::exception_ptr failure;
    try {
        co_await client->friendRequestCreate(token, sent, accid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // No signal is emitted between this and raising waiting_, so on success no listener finds
    // canRequest() true in between. On failure only this flag drops, and the user can try again.
    self->requesting_ = false;
    if (failure) {
        Q_EMIT self->changed();
        Q_EMIT self->notice(profileFriendlyText(failure));
        co_return;
    }
    self->waiting_ = true;
    Q_EMIT self->changed();
    if (const auto watch = self->seams_.watchConsent)
        watch(self->accid_, self->shownName());
    Q_EMIT self->notice(kRequestSent);
}

QCoro::Task<void> FriendProfileState::clearOnRequest(bool clearHistory)
{
    if (!clearHistory)
        co_return;
    // A missing conversation is reported but is no failure: block and deleteFriend carry on with
    // their own request afterwards.
    if (!conversation_) {
        Q_EMIT notice(kNoConversation);
        co_return;
    }
    // The seam runs from a copy in this frame: the state may go while it runs.
    const auto clear = seams_.clearConversation;
    if (clear)
        co_await clear(*conversation_);
}

QCoro::Task<void> FriendProfileState::block(bool clearHistory)
{
    if (busy_)
        co_return;
    // Taken before the clearing, which is the first point where the state can vanish.
    QPointer<FriendProfileState> self(this);
    co_await clearOnRequest(clearHistory);
    if (!self)
        co_return;
    self->busy_ = true;
    Q_EMIT self->changed();
    // The lambda owns copies of client, token and account id, so the request reads nothing from
    // the state while it runs.
    const std::exception_ptr failure = (co_await profileFailureOf(
        [client = self->client_, token = self->session_.token, accid = self->given_.accid] {
            return client->blockAdd(accid, token);
        })).failure;
    if (!self)
        co_return;
    self->busy_ = false;
    Q_EMIT self->changed();
    // The state stays as it is: the block-list event reloads the card.
    Q_EMIT self->notice(failure ? profileRawText(failure) : kBlocked);
}

QCoro::Task<void> FriendProfileState::deleteFriend(bool clearHistory)
{
    QPointer<FriendProfileState> self(this);
    co_await clearOnRequest(clearHistory);
    if (!self)
        co_return;
    const std::exception_ptr failure = (co_await profileFailureOf(
        [client = self->client_, token = self->session_.token, accid = self->given_.accid] {
            return client->friendDelete(accid, token);
        })).failure;
    if (!self)
        co_return;
    // A failed delete keeps the page open, but history cleared above stays cleared.
    if (failure) {
        Q_EMIT self->notice(profileRawText(failure));
        co_return;
    }
    // Closing may destroy this state: the closer runs from a copy.
    if (const auto close = self->seams_.closePage)
        close();
}

QCoro::Task<void> FriendProfileState::replaceTags(QList<qint64> tagIds)
{
    QPointer<FriendProfileState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    // No try here: a failure leaves through the task to whoever awaits it, with tags_ unchanged
    // and no notice sent.
    const QList<ContactTag> answered =
        co_await client->friendReplaceContactTags(given_.accid, session_.token, std::move(tagIds));
    if (!self)
        co_return;
    self->tags_ = visibleContactTags(answered);
    Q_EMIT self->changed();
}

void FriendProfileState::consentAccepted()
{
    // Ends in the same state as the accepted branch of checkOutgoing, without waiting for a new
    // card; both flags change before the signal so listeners never see a friend who is still
    // awaited.
    isFriend_ = true;
    waiting_ = false;
    Q_EMIT changed();
    Q_EMIT notice(kConsented);
}

} // namespace orvane

#include "moc_friend_profile_state.cpp"
