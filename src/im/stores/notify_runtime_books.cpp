/*
 * Keeps in memory what notifications need to know about conversations: which are muted, what teams
 * are called, how often each was recorded and which were read. Conversation rows enter through
 * rememberTitles, which updates the mute book and then passes a name on to the team titles or to
 * the shared person name book. resetFold drops one conversation's counts and queues its id as
 * read, while resetRuntimeCache empties everything at once. The free functions at the end forward
 * to the single process-wide instance.
 */
#include "im/stores/notify_runtime_books.h"

#include "contacts/person_name_book.h"
#include "core/records/conversation_summary.h"
#include "core/records/person_names.h"

namespace orvane {
namespace {

bool notifyRowIsTeam(const PeerInfo &peer)
{
    // The comparison is exact and case-sensitive; a row with another conversation type is keyed by
    // its account id in the mute book.
    return peer.convType == QLatin1String("team") || peer.convType == QLatin1String("superTeam");
}

} // namespace

QString NotifyMuteBook::key(bool team, const QString &id)
{
    const QString normal = id.trimmed().toLower();
    if (normal.isEmpty())
        return {};
    // The prefix keeps a team and a person with the same id apart: " AB1 " becomes "t:ab1" for a
    // team and "p:ab1" for a person.
    return (team ? QStringLiteral("t:") : QStringLiteral("p:")) + normal;
}

void NotifyMuteBook::remember(const ConversationSummary &row)
{
    const bool team = notifyRowIsTeam(row.peer);
    const QString rowKey = key(team, team ? row.peer.teamId.value_or(QString()) : row.peer.accid);
    if (rowKey.isEmpty())
        return;
    // The latest row wins, so a row that is no longer muted takes its key out again.
    if (row.muted)
        keys_.insert(rowKey);
    else
        keys_.remove(rowKey);
}

QString NotifyTitleBook::key(const QString &id) { return personKey(id); }

void NotifyTitleBook::rememberTeam(const QString &teamId, const std::optional<QString> &title)
{
    const QString teamKey = key(teamId);
    if (teamKey.isEmpty())
        return;
    const QString trimmed = title.value_or(QString()).trimmed();
    // A blank title or "群聊" also removes an earlier title, so titleOf then gives nullopt and not
    // an outdated name.
    if (!trimmed.isEmpty() && trimmed != QStringLiteral("群聊"))
        titles_.insert(teamKey, trimmed);
    else
        titles_.remove(teamKey);
}

std::optional<QString> NotifyTitleBook::titleOf(const QString &teamId) const
{
    const auto found = titles_.constFind(key(teamId));
    return found == titles_.cend() ? std::nullopt : std::optional<QString>(*found);
}

void NotifyTitleBook::clear()
{
    titles_.clear();
    names_.clear();
}

void NotifyFoldLedger::record(const QString &conversationKey, const QString &detail)
{
    const QString conversation = conversationKey.trimmed();
    if (conversation.isEmpty())
        return;
    // Recording the same detail twice raises the count to 2 but leaves one fold, because folds_ is
    // a set.
    counts_[conversation] += 1;
    folds_.insert(conversation + QLatin1Char('\n') + detail);
}

void NotifyFoldLedger::reset(const QString &conversationKey)
{
    const QString conversation = conversationKey.trimmed();
    if (conversation.isEmpty())
        return;
    counts_.remove(conversation);
    // The line feed belongs to the prefix so that resetting "c1" leaves the folds of "c10" alone.
    const QString prefix = conversation + QLatin1Char('\n');
    folds_.removeIf([&prefix](const QString &fold) { return fold.startsWith(prefix); });
}

void NotifyFoldLedger::resetAll()
{
    counts_.clear();
    folds_.clear();
}

NotifyRuntimeBooks &NotifyRuntimeBooks::instance()
{
    // Created on first use and never deleted, so the books stay usable while other static objects
    // are destroyed at exit.
    static NotifyRuntimeBooks *books = new NotifyRuntimeBooks(PersonNameBook::instance());
    return *books;
}

NotifyRuntimeBooks::NotifyRuntimeBooks(PersonNameBook &names) : names_(names), titles_(names) {}

void NotifyRuntimeBooks::resetFold(const QString &nimConversationId)
{
    const QString id = nimConversationId.trimmed();
    folds_.reset(id);
    // An id that is already waiting keeps its earlier place in the queue; a blank id is not
    // queued.
    if (!id.isEmpty() && !pendingReads_.contains(id))
        pendingReads_.append(id);
}

void NotifyRuntimeBooks::resetRuntimeCache()
{
    folds_.resetAll();
    pendingReads_.clear();
    // This also empties the person name book, since titles_ holds a reference to the same book as
    // names_.
    titles_.clear();
    mute_.clear();
}

void NotifyRuntimeBooks::rememberTitles(const QList<ConversationSummary> &rows)
{
    for (const ConversationSummary &row : rows) {
        // Runs for every row before the name is looked at, so a row without a usable title still
        // updates its muted state.
        mute_.remember(row);
        const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
        if (row.peer.isTeam() && !teamId.isEmpty()) {
            titles_.rememberTeam(teamId, row.peer.name);
        } else if (!NotifyTitleBook::key(row.peer.accid).isEmpty()) {
            // offerNickname keeps only a usable label and never forgets a name.
            names_.offerNickname(row.peer.accid, row.peer.nickname);
        }
    }
}

void NotifyRuntimeBooks::rememberFriends(const QList<NameBookFriend> &friends, bool replaceRoster)
{
    names_.rememberFriends(friends, replaceRoster);
}

void resetNotifyFold(const QString &nimConversationId)
{
    NotifyRuntimeBooks::instance().resetFold(nimConversationId);
}

void resetNotifyRuntimeCache() { NotifyRuntimeBooks::instance().resetRuntimeCache(); }

void rememberNotifyTitles(const QList<ConversationSummary> &rows)
{
    NotifyRuntimeBooks::instance().rememberTitles(rows);
}

void rememberNotifyFriends(const QList<NameBookFriend> &friends, bool replaceRoster)
{
    NotifyRuntimeBooks::instance().rememberFriends(friends, replaceRoster);
}

} // namespace orvane
