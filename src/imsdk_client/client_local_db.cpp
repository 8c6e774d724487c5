/*
 * Keeps one account's conversations, messages and teams in memory. Messages lie in one list per
 * conversation, ordered from oldest to newest by creation time, and the code that finds the last
 * message or answers a query relies on that order. Conversation rows hold a copy of their last
 * message, so the methods that add, remove or edit messages also bring the row up to date and
 * return it for publishing. Changes are reported through changed() to an optional hook, while
 * exportState() and importState() turn the whole content into a plain state and back.
 */
#include "imsdk_client/client_local_db.h"

#include <algorithm>

namespace orvane {

namespace {
// Either id is enough, and an empty id never matches. A message stored with client id c1 and no
// server id is still recognised when it comes back with both, while two messages that merely lack
// a server id are not taken for the same one.
bool localSameMessage(const NimMessage &m, const QString &serverId, const QString &clientId)
{
    if (!serverId.isEmpty() && m.messageServerId == serverId)
        return true;
    return !clientId.isEmpty() && m.messageClientId == clientId;
}

// The same rule as for stored messages, applied to the copy in the row. That copy can name a
// message that is not in the message list, so it is compared on its own.
bool localLastIs(const NimConversation &c, const QString &serverId, const QString &clientId)
{
    if (!c.lastMessage)
        return false;
    const NimMessageRefer &r = c.lastMessage->messageRefer;
    if (!serverId.isEmpty() && r.messageServerId == serverId)
        return true;
    return !clientId.isEmpty() && r.messageClientId.value_or(QString()) == clientId;
}
} // namespace

NimLastMessage nimLastMessageOf(const NimMessage &message)
{
    NimLastMessage last;
    last.messageRefer = message.refer();
    last.messageType = message.messageType;
    last.text = message.text;
    last.attachment = message.attachment;
    last.serverExtension = message.serverExtension;
    return last;
}

QList<NimConversation> ClientLocalDb::conversations() const
{
    QList<NimConversation> out;
    for (const auto &entry : conversations_)
        out.append(entry.second);
    // Stable, so rows that the comparison ranks equal keep the table's own order and do not swap
    // between calls.
    std::stable_sort(out.begin(), out.end(), nimConversationBefore);
    return out;
}

std::optional<NimConversation> ClientLocalDb::conversation(const QString &conversationId) const
{
    auto it = conversations_.find(conversationId);
    if (it == conversations_.end())
        return std::nullopt;
    return it->second;
}

void ClientLocalDb::changed()
{
    // The hook is optional; without one the database simply works in memory.
    if (onChanged_)
        onChanged_();
}

void ClientLocalDb::setToken(const QString &value)
{
    token = value;
    changed();
}

void ClientLocalDb::setSynced(bool value)
{
    synced = value;
    changed();
}

void ClientLocalDb::putConversation(const NimConversation &conversation)
{
    // Replaces the whole row, so callers should start from a fresh copy: fields they did not fill
    // in are lost.
    conversations_[conversation.conversationId] = conversation;
    changed();
}

bool ClientLocalDb::removeConversation(const QString &conversationId)
{
    const bool removed = conversations_.erase(conversationId) > 0;
    if (removed)
        changed();
    return removed;
}

int ClientLocalDb::totalUnread() const
{
    int total = 0;
    for (const auto &entry : conversations_)
        total += entry.second.unreadCount;
    return total;
}

std::vector<NimMessage> *ClientLocalDb::messagesOf(const QString &conversationId)
{
    // Looks up without creating an entry. The pointer leads to the live list, and null means
    // nothing is stored under this id; a list emptied by deletions is still returned.
    auto it = messages_.find(conversationId);
    return it == messages_.end() ? nullptr : &it->second;
}

void ClientLocalDb::putMessage(const NimMessage &message)
{
    storeMessage(message);
    changed();
}

// Does not call changed(), so that noteMessage() can update the row as well and report both
// changes once.
void ClientLocalDb::storeMessage(const NimMessage &message)
{
    auto &list = messages_[message.conversationId];
    auto same = std::find_if(list.begin(), list.end(), [&](const NimMessage &m) {
        return localSameMessage(m, message.messageServerId, message.messageClientId);
    });
    // An earlier copy is taken out rather than overwritten in place, because the new one may have
    // another creation time and so belong elsewhere in the list.
    if (same != list.end())
        list.erase(same);
    // Goes after messages with the same time, so arrival order decides ties. With 100, 200, 200
    // stored, a new 200 goes last and a 150 goes between 100 and the first 200.
    auto at = std::upper_bound(list.begin(), list.end(), message.createTime,
                               [](qint64 time, const NimMessage &m) { return time < m.createTime; });
    list.insert(at, message);
}

std::pair<NimConversation, bool> ClientLocalDb::noteMessage(const NimMessage &message, bool countUnread)
{
    storeMessage(message);
    auto it = conversations_.find(message.conversationId);
    const bool created = it == conversations_.end();
    NimConversation c;
    if (created) {
        c.conversationId = message.conversationId;
        c.type = message.conversationType;
        c.createTime = message.createTime;
    } else {
        c = it->second;
    }
    // A message that arrives late must not replace a newer last one. With updateTime 500, a
    // message from 300 is stored but the row keeps its last message, while one from 500 takes
    // over. If the row has no last message, the one from 300 is shown, and the max keeps
    // updateTime at 500.
    if (!c.lastMessage || message.createTime >= c.updateTime) {
        c.lastMessage = nimLastMessageOf(message);
        c.updateTime = std::max(c.updateTime, message.createTime);
    }
    if (countUnread)
        ++c.unreadCount;
    // A conversation that a message opens has only its id: the list would show a team
    // without its name until the next sync.
    nameAfterTeam(c);
    conversations_[c.conversationId] = c;
    changed();
    return {c, created};
}

// Takes the newest stored message as the last one, or none if the list is empty or absent. The
// row's updateTime stays as it is, and reporting the change is left to the caller.
std::optional<NimConversation> ClientLocalDb::refreshLast(const QString &conversationId)
{
    auto it = conversations_.find(conversationId);
    if (it == conversations_.end())
        return std::nullopt;
    const std::vector<NimMessage> *list = messagesOf(conversationId);
    if (list && !list->empty())
        it->second.lastMessage = nimLastMessageOf(list->back());
    else
        it->second.lastMessage.reset();
    return it->second;
}

std::optional<NimConversation> ClientLocalDb::removeMessage(const NimMessageRefer &refer, bool *found)
{
    const QString clientId = refer.messageClientId.value_or(QString());
    bool removed = false;
    if (std::vector<NimMessage> *list = messagesOf(refer.conversationId)) {
        // Must come before refreshLast(), which would otherwise pick the message being deleted
        // again.
        removed = std::erase_if(*list, [&](const NimMessage &m) {
                      return localSameMessage(m, refer.messageServerId, clientId);
                  }) > 0;
    }
    // Tells the caller whether a stored message was removed, which the return value does not:
    // deleting an older message sets found but returns no row.
    if (found)
        *found = removed;
    std::optional<NimConversation> touched;
    auto c = conversations_.find(refer.conversationId);
    // Checked whether or not a stored message was removed, since the row may show a message that
    // the list does not hold.
    if (c != conversations_.end() && localLastIs(c->second, refer.messageServerId, clientId))
        touched = refreshLast(refer.conversationId);
    if (removed || touched)
        changed();
    return touched;
}

// Unlike a deletion, a revoke does not fall back to the message before it: the row keeps pointing
// at the revoked one and shows it as revoked.
std::optional<NimConversation> ClientLocalDb::revokeMessage(const NimMessageRefer &refer,
                                                             const QString &revokeAccountId)
{
    const QString clientId = refer.messageClientId.value_or(QString());
    if (std::vector<NimMessage> *list = messagesOf(refer.conversationId)) {
        std::erase_if(*list, [&](const NimMessage &m) { return localSameMessage(m, refer.messageServerId, clientId); });
    }
    changed();
    auto c = conversations_.find(refer.conversationId);
    if (c == conversations_.end() || !localLastIs(c->second, refer.messageServerId, clientId))
        return std::nullopt;
    NimLastMessage &last = *c->second.lastMessage;
    last.lastMessageState = NimLastMessageState::Revoked;
    last.revokeAccountId = revokeAccountId;
    // The content goes, but the reference stays, so a later deletion of the same message still
    // finds this row.
    last.text.reset();
    last.attachment.reset();
    last.serverExtension.reset();
    return c->second;
}

std::optional<NimConversation> ClientLocalDb::modifyMessage(const NimMessage &message)
{
    if (std::vector<NimMessage> *list = messagesOf(message.conversationId)) {
        for (NimMessage &stored : *list) {
            if (localSameMessage(stored, message.messageServerId, message.messageClientId)) {
                // Only the text and the extension are taken over. The creation time is left alone,
                // so the list stays in order without sorting.
                stored.text = message.text;
                stored.serverExtension = message.serverExtension;
                stored.modified = true;
            }
        }
    }
    changed();
    auto c = conversations_.find(message.conversationId);
    if (c == conversations_.end() || !localLastIs(c->second, message.messageServerId, message.messageClientId))
        return std::nullopt;
    c->second.lastMessage->text = message.text;
    c->second.lastMessage->serverExtension = message.serverExtension;
    return c->second;
}

std::optional<NimConversation> ClientLocalDb::clearMessages(const QString &conversationId)
{
    messages_.erase(conversationId);
    // With the list gone this leaves the row without a last message. The row itself stays, and is
    // returned even if no messages were stored.
    std::optional<NimConversation> touched = refreshLast(conversationId);
    changed();
    return touched;
}

std::optional<NimMessage> ClientLocalDb::findByClientId(const QString &clientId) const
{
    // A stored message may have an empty client id too, so an empty argument would match an
    // unrelated message.
    if (clientId.isEmpty())
        return std::nullopt;
    // A client id does not say which conversation it belongs to, so every list is searched. With a
    // full reference, find() looks at one list only.
    for (const auto &entry : messages_) {
        for (const NimMessage &m : entry.second) {
            if (m.messageClientId == clientId)
                return m;
        }
    }
    return std::nullopt;
}

std::optional<NimMessage> ClientLocalDb::find(const NimMessageRefer &refer) const
{
    auto list = messages_.find(refer.conversationId);
    if (list == messages_.end())
        return std::nullopt;
    for (const NimMessage &m : list->second) {
        if (localSameMessage(m, refer.messageServerId, refer.messageClientId.value_or(QString())))
            return m;
    }
    return std::nullopt;
}

QList<NimMessage> ClientLocalDb::query(const NimMessageListOption &option) const
{
    QList<NimMessage> out;
    auto list = messages_.find(option.conversationId);
    if (list == messages_.end())
        return out;
    // Both ends are included, and a bound of 0 or less is open. With messages at 100, 200 and 300
    // and a range of 100 to 200, a limit of 1 gives 200 when descending and 100 when ascending.
    auto inRange = [&](const NimMessage &m) {
        return (option.beginTime <= 0 || m.createTime >= option.beginTime)
               && (option.endTime <= 0 || m.createTime <= option.endTime);
    };
    const auto &messages = list->second;
    if (option.direction == NimQueryDirection::Descending) {
        // The limit counts matches, not messages looked at, and a limit of 0 or less gives an
        // empty list.
        for (auto it = messages.rbegin(); it != messages.rend() && out.size() < option.limit; ++it) {
            if (inRange(*it))
                out.append(*it);
        }
    } else {
        for (auto it = messages.begin(); it != messages.end() && out.size() < option.limit; ++it) {
            if (inRange(*it))
                out.append(*it);
        }
    }
    return out;
}

// Copies the team's name and avatar into the conversation, and returns true only if that changed
// something, so that callers do not publish rows that look the same.
bool ClientLocalDb::nameAfterTeam(NimConversation &conversation) const
{
    const auto parts = splitNimConversationId(conversation.conversationId);
    if (!parts || parts->type == NimConversationType::P2p)
        return false;
    auto it = teams_.find(parts->targetId);
    if (it == teams_.end())
        return false;
    const NimTeam &team = it->second.first;
    const bool super = parts->type == NimConversationType::SuperTeam;
    // Teams are stored by id alone, so a super team and an ordinary team with the same id would be
    // confused without this check.
    if ((team.teamType == NimTeamType::Super) != super)
        return false;
    // A team whose name is blank keeps whatever name the conversation had.
    const std::optional<QString> name =
        team.name.trimmed().isEmpty() ? conversation.name : std::optional<QString>(team.name);
    if (conversation.name == name && conversation.avatar == team.avatar)
        return false;
    conversation.name = name;
    conversation.avatar = team.avatar;
    return true;
}

std::optional<NimConversation> ClientLocalDb::putTeam(const NimTeam &team, bool joined)
{
    // Stored first, because nameAfterTeam() reads the name from this table.
    teams_[team.teamId] = {team, joined};
    std::optional<NimConversation> renamed;
    // A sync puts every team in turn: only the conversations that end in this team's id are
    // read whole.
    const QString suffix = QLatin1Char('|') + team.teamId;
    for (auto &entry : conversations_) {
        if (entry.first.endsWith(suffix) && nameAfterTeam(entry.second))
            renamed = entry.second;
    }
    changed();
    return renamed;
}

// Also finds teams the account has left, since putTeam() keeps them with the joined flag off.
std::optional<NimTeam> ClientLocalDb::team(const QString &teamId) const
{
    auto it = teams_.find(teamId);
    if (it == teams_.end())
        return std::nullopt;
    return it->second.first;
}

QList<NimTeam> ClientLocalDb::joinedTeams(const QList<NimTeamType> &types) const
{
    QList<NimTeam> out;
    for (const auto &entry : teams_) {
        const NimTeam &team = entry.second.first;
        // An empty type list means all types. Teams marked as not valid are left out here, whereas
        // joinedTeamIds() goes by the joined flag alone.
        if (entry.second.second && team.isValidTeam && (types.isEmpty() || types.contains(team.teamType)))
            out.append(team);
    }
    return out;
}

QList<QString> ClientLocalDb::joinedTeamIds() const
{
    QList<QString> out;
    for (const auto &entry : teams_) {
        if (entry.second.second)
            out.append(entry.first);
    }
    return out;
}

void ClientLocalDb::recordWipeMark(const QString &teamId, qint64 mark)
{
    auto [it, added] = wipeMarks_.try_emplace(teamId, mark);
    // A mark only moves forward. After 50, a 40 or another 50 is ignored without a report, and 70
    // replaces it.
    if (!added && it->second >= mark)
        return;
    it->second = mark;
    changed();
}

ClientLocalDbState ClientLocalDb::exportState() const
{
    ClientLocalDbState state;
    state.token = token;
    state.synced = synced;
    for (const auto &entry : conversations_)
        state.conversations.append(entry.second);
    // The lists are joined into one, each still in time order; every message carries its
    // conversation id, which is how importState() sorts them back.
    for (const auto &entry : messages_)
        state.messages.append(QList<NimMessage>(entry.second.begin(), entry.second.end()));
    for (const auto &entry : teams_)
        (entry.second.second ? state.joinedTeams : state.otherTeams).append(entry.second.first);
    state.wipeMarks = wipeMarks_;
    return state;
}

// Replaces everything held before and fills the tables directly, so the change hook is not called
// for data that is being loaded.
void ClientLocalDb::importState(const ClientLocalDbState &state)
{
    token = state.token;
    synced = state.synced;
    wipeMarks_ = state.wipeMarks;
    conversations_.clear();
    messages_.clear();
    teams_.clear();
    for (const NimConversation &conversation : state.conversations)
        conversations_[conversation.conversationId] = conversation;
    // Appended and sorted once: inserting one by one in order would cost quadratic time on a
    // long history. The stable sort keeps the saved order of messages sent at the same time.
    for (const NimMessage &message : state.messages)
        messages_[message.conversationId].push_back(message);
    for (auto &entry : messages_) {
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const NimMessage &a, const NimMessage &b) { return a.createTime < b.createTime; });
        // Grown by doubling, a short conversation's table is up to 60% slack; over a long
        // history of short chats that is megabytes held for good.
        entry.second.shrink_to_fit();
    }
    for (const NimTeam &team : state.otherTeams)
        teams_[team.teamId] = {team, false};
    // Comes after the other teams, so an id found in both lists ends up as joined.
    for (const NimTeam &team : state.joinedTeams)
        teams_[team.teamId] = {team, true};
}

} // namespace orvane
