// The work around each reload and each painted change: names before rows, the hidden set and
// team profiles after a good reload, the cloud-delete flush and the message sounds.
#include "phone/inbox/inbox_state.h"

#include "chat/chat_alert_store.h"
#include "chat/chat_clear_store.h"
#include "contacts/person_name_book.h"
#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/records/team_lock.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/network_link.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/read/chat_read_provider.h"
#include "im/stores/notify_runtime_books.h"
#include "notices/message_alert_rows.h"
#include "notices/sound_service.h"

#include <QDebug>
#include <QPointer>
#include <vector>

namespace orvane {

namespace {

// Twenty pages of 100 cap the load at 2,000 friends.
constexpr int kFriendPageLimit = 100;
constexpr int kFriendPagesAtMost = 20;

void inboxDebug(const QString &line) { qDebug().noquote() << redact(line); }

} // namespace

// Collects the pages first and hands them over in one go. A failure on page three therefore
// discards pages one and two, leaves personNamesLoaded_ false and lets the next call start again.
// Reaching the page cap still counts as loaded.
QCoro::Task<void> InboxPageState::ensurePersonNames()
{
    if (personNamesLoaded_ || !args_.client)
        co_return;
    QPointer<InboxPageState> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    try {
        QList<NameBookFriend> friends;
        QString pageToken;
        for (int page = 0; page < kFriendPagesAtMost; ++page) {
            const FriendListPage answer = co_await client->friendsList(token, kFriendPageLimit, pageToken, QString());
            for (const FriendInfo &info : answer.items)
                friends.append(NameBookFriend{info.accid, info.remark, info.serverDisplayName, info.nickname, info.alias});
            // An empty token is what the first request sends, so going on without a new one would
            // ask for the first page again.
            if (!answer.hasMore || !answer.nextToken || answer.nextToken->isEmpty())
                break;
            pageToken = *answer.nextToken;
        }
        if (!self)
            co_return;
        rememberNotifyFriends(friends, true);
        personNamesLoaded_ = true;
    } catch (const std::exception &failure) {
        inboxDebug(QStringLiteral("person names skipped: ") + presentError(failure));
    }
}

// Runs its steps in turn over one snapshot of the rows, taken after the unread total has been
// asked for. A failed total is logged and does not stop the rest. The page may go away during a
// wait, hence the repeated check.
QCoro::Task<void> InboxPageState::afterRows()
{
    QPointer<InboxPageState> self(this);
    try {
        co_await args_.reads->unreadTotal(args_.account.token);
    } catch (const std::exception &failure) {
        inboxDebug(QStringLiteral("unread total skipped: ") + presentError(failure));
    }
    if (!self || !attached())
        co_return;
    const ConversationRows current = rows();
    co_await noteLiveKeys(current);
    if (!self || !attached())
        co_return;
    co_await syncHiddenMute(current);
    if (!self || !attached())
        co_return;
    co_await hydrateTeams(current);
}

QCoro::Task<void> InboxPageState::noteLiveKeys(ConversationRows current)
{
    if (!args_.hidden)
        co_return;
    QSet<QString> keys;
    for (const ConversationRow &row : current) {
        if (const std::optional<QString> key = hiddenConversationKeyOf(*row))
            keys.insert(*key);
    }
    // Whether the list is empty is passed apart from the keys, as rows without a key also leave
    // the set empty.
    co_await args_.hidden->noteLiveKeys(current.isEmpty(), keys);
}

// Brings back hidden chats that were unmuted elsewhere. It acts on a change from muted to unmuted
// between two readings, so a first reading, which has no previous value, does not unhide.
QCoro::Task<void> InboxPageState::syncHiddenMute(ConversationRows current)
{
    HiddenConversationController *hidden = args_.hidden;
    if (!hidden || hidden->keys().isEmpty())
        co_return;
    QPointer<InboxPageState> self(this);
    for (const ConversationRow &row : current) {
        const std::optional<QString> key = hiddenConversationKeyOf(*row);
        if (!key || !hidden->contains(*key))
            continue;
        const std::optional<bool> previous =
            hiddenLastMuted_.contains(*key) ? std::optional<bool>(hiddenLastMuted_.value(*key)) : std::nullopt;
        // Stored before the tests, so a change is judged once: with readings muted, unmuted,
        // unmuted, the second is judged and the third finds previous false and is skipped.
        hiddenLastMuted_.insert(*key, row->muted);
        const auto stamp = hiddenMuteStamps_.constFind(*key);
        // A chat hidden a moment ago may read muted and then unmuted from a late answer; while the
        // stamp is younger than the limit, it stays hidden.
        const bool stampFresh = stamp != hiddenMuteStamps_.cend() && now() - stamp.value() < kHiddenMuteStampMicros;
        if (row->muted) {
            // A reading of the page's own mute keeps the stamp until it runs out: dropping it here
            // would leave the own change unprotected against the very next reading.
            if (!stampFresh)
                hiddenMuteStamps_.remove(*key);
            continue;
        }
        if (previous != true)
            continue;
        // Unmuted elsewhere: the conversation comes back, unless this page changed the mute
        // itself a moment ago.
        if (stampFresh)
            continue;
        hiddenMuteStamps_.remove(*key);
        // Hiding left an override that says muted. It has to go before the rebuild, or the row
        // would still be shown as muted.
        muteOverrides_.remove(row->id);
        rebuild();
        co_await hidden->unhideLocal(*key);
        if (!self || !attached())
            co_return;
    }
}

// Fetches the profiles that are absent or whose member count differs from the row's: a stored 12
// against a row's 13 asks again, and a row without a count compares as 0. Deleted teams, blank
// ids, remembered misses and repeats are left out.
QCoro::Task<void> InboxPageState::hydrateTeams(ConversationRows current)
{
    if (!args_.client)
        co_return;
    QStringList wanted;
    for (const ConversationRow &row : current) {
        if (!row->peer.isTeam() || row->peer.teamLock() == TeamLockState::Deleted)
            continue;
        const QString teamId = row->peer.teamId.value_or(QString()).trimmed();
        if (teamId.isEmpty() || hydrateMisses_.contains(teamId) || wanted.contains(teamId))
            continue;
        const auto profile = teamProfiles_.constFind(teamId);
        if (profile == teamProfiles_.cend() || profile->memberCount != row->peer.memberCount.value_or(0))
            wanted.append(teamId);
    }
    if (wanted.isEmpty())
        co_return;
    QPointer<InboxPageState> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    // All asked at once (tasks start when made), then collected in order.
    std::vector<QCoro::Task<TeamProfile>> fetches;
    fetches.reserve(std::size_t(wanted.size()));
    for (const QString &teamId : std::as_const(wanted))
        fetches.push_back(client->getTeam(token, teamId));
    QMap<QString, TeamProfile> arrived;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        try {
            TeamProfile profile = co_await std::move(fetches[std::size_t(i)]);
            if (!self)
                co_return;
            hydrateMisses_.forget(wanted.at(i));
            arrived.insert(wanted.at(i), std::move(profile));
        } catch (const CoreException &failure) {
            // Only a 404 is remembered as a miss. Other failures leave no mark, so a later pass
            // asks for the team again.
            if (self && failure.status() == 404)
                hydrateMisses_.remember(wanted.at(i));
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    if (!attached() || arrived.isEmpty())
        co_return;
    // Merged after the last answer, so the list is rebuilt once and not once per team.
    for (auto it = arrived.cbegin(); it != arrived.cend(); ++it)
        teamProfiles_.insert(it.key(), it.value());
    rebuild();
    publishRoster();
}

// A configured source has the last word even when it returns null; the published queue serves only
// when no source is set. Callers therefore test the result.
std::shared_ptr<ConvCloudDeleteQueue> InboxPageState::cloudDeletes() const
{
    return services_.cloudDeletes ? services_.cloudDeletes() : activeConvCloudDeleteQueue();
}

// Tests the same two conditions as deleteConversation, so deletes queued there are not flushed
// until both allow sending.
void InboxPageState::flushPendingCloudDeletes()
{
    if (args_.offline || networkLink().sendHeld())
        return;
    if (const std::shared_ptr<ConvCloudDeleteQueue> queue = cloudDeletes())
        queue->flush();
}

// Compares the rows with those of the previous call and cues a sound where a message arrived. The
// first call only stores the rows, since with nothing to compare against, chats already listed
// could ring as new.
void InboxPageState::noteIncomingSounds(const ConversationRows &current)
{
    QHash<qint64, ConversationRow> byId;
    QHash<QString, ConversationRow> byIm;
    byId.reserve(current.size());
    for (const ConversationRow &row : current) {
        if (!byId.contains(row->id))
            byId.insert(row->id, row);
        if (row->nimConversationId && !row->nimConversationId->isEmpty() && !byIm.contains(*row->nimConversationId))
            byIm.insert(*row->nimConversationId, row);
    }
    const QHash<qint64, ConversationRow> previousById = std::exchange(soundById_, std::move(byId));
    const QHash<QString, ConversationRow> previousByIm = std::exchange(soundByIm_, std::move(byIm));
    if (!soundsPrimed_) {
        soundsPrimed_ = true;
        return;
    }
    for (const ConversationRow &row : current) {
        // The previous state of the row: by id, else by IM conversation id (a row may take a
        // product id once the server learns of it).
        ConversationRow before = previousById.value(row->id);
        // A row known as -5 with IM id X that comes back as 42 is not found by id; X still finds
        // it, so it is not compared as a brand-new chat.
        if (!before && row->nimConversationId && !row->nimConversationId->isEmpty())
            before = previousByIm.value(*row->nimConversationId);
        if (before == row)
            continue; // the very same row: nothing arrived
        // Not awaited: each cue runs on by itself and does not hold up the loop. Its row carries
        // the overrides, so a mute just set on this page counts.
        if (bringsNewMessage(before.get(), *row))
            cueMessage(applyLocal(*row));
    }
}

// Loads the chat's own alert settings, then asks the general switches, and checks the page after
// each wait. A muted chat is not stopped here: the flag is passed on to playMessage. The switches
// are copied up front so that they do not depend on the page during the wait.
QCoro::Task<void> InboxPageState::cueMessage(ConversationSummary row)
{
    if (!args_.sounds)
        co_return;
    QPointer<InboxPageState> self(this);
    ChatAlertStore &alerts = services_.alerts ? *services_.alerts : ChatAlertStore::instance();
    const NotifySwitches switches = services_.switches;
    const ChatAlertPrefs prefs = co_await alerts.load(args_.account.accid, chatClearKeyOf(row));
    if (!self || !attached())
        co_return;
    const NotifyAllowance allowed = co_await switches.allowance();
    if (self && attached() && allowed.sound)
        args_.sounds->playMessage(row.muted, false, prefs);
}

} // namespace orvane
