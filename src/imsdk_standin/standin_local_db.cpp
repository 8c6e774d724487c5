/*
 * Keeps one account's conversations, messages and teams in memory. Messages are held per
 * conversation in order of creation time, and each conversation carries its own copy of its last
 * message. The methods that add, remove, revoke or change a message therefore update both places.
 * Those that return an optional conversation give back the updated record when there is a change
 * to publish, and nothing otherwise. Lookups return copies, so callers can't alter the stored data
 * through them.
 */
#include "imsdk_standin/standin_local_db.h"

#include <algorithm>

namespace orvane {

namespace {
// One shared id is enough, so a copy that lacks its server id is still matched by client id. Empty
// ids are skipped; otherwise two messages that both lack an id would count as the same.
bool standInSameMessage(const NimMessage &m, const QString &serverId, const QString &clientId)
{
    if (!serverId.isEmpty() && m.messageServerId == serverId)
        return true;
    return !clientId.isEmpty() && m.messageClientId == clientId;
}

// Applies the same matching rule to the copy held as the conversation's last message, to tell
// whether a change to a message also affects that copy.
bool standInLastIs(const NimConversation &c, const QString &serverId, const QString &clientId)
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

QList<NimConversation> StandInLocalDb::conversations() const
{
    QList<NimConversation> out;
    for (const auto &entry : conversations_)
        out.append(entry.second);
    // Stable, so conversations that compare as equal keep the order in which the map yields them.
    std::stable_sort(out.begin(), out.end(), nimConversationBefore);
    return out;
}

std::optional<NimConversation> StandInLocalDb::conversation(const QString &conversationId) const
{
    auto it = conversations_.find(conversationId);
    if (it == conversations_.end())
        return std::nullopt;
    return it->second;
}

void StandInLocalDb::putConversation(const NimConversation &conversation)
{
    conversations_[conversation.conversationId] = conversation;
}

bool StandInLocalDb::removeConversation(const QString &conversationId)
{
    return conversations_.erase(conversationId) > 0;
}

int StandInLocalDb::totalUnread() const
{
    int total = 0;
    for (const auto &entry : conversations_)
        total += entry.second.unreadCount;
    return total;
}

// Points into the stored list, so edits through it are lasting; null means no list exists, while a
// list emptied by removals is still returned.
std::vector<NimMessage> *StandInLocalDb::messagesOf(const QString &conversationId)
{
    auto it = messages_.find(conversationId);
    return it == messages_.end() ? nullptr : &it->second;
}

void StandInLocalDb::putMessage(const NimMessage &message)
{
    auto &list = messages_[message.conversationId];
    auto same = std::find_if(list.begin(), list.end(), [&](const NimMessage &m) {
        return standInSameMessage(m, message.messageServerId, message.messageClientId);
    });
    // The old copy goes first, so a message stored again replaces it and moves if its creation
    // time has changed.
    if (same != list.end())
        list.erase(same);
    // Finds the place after messages of the same time, so ties keep their order of arrival. With
    // times 10, 20, 20, 30, a new 20 goes in just before the 30.
    auto at = std::upper_bound(list.begin(), list.end(), message.createTime,
                               [](qint64 time, const NimMessage &m) { return time < m.createTime; });
    list.insert(at, message);
}

// Stores a message and brings its conversation up to date, creating it if needed. The returned
// flag is true for a new conversation, which is what publishLocal() needs to choose its signal.
std::pair<NimConversation, bool> StandInLocalDb::noteMessage(const NimMessage &message, bool countUnread)
{
    putMessage(message);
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
    // A late message must not displace a newer last message. With updateTime 100, a message from
    // 90 is stored but changes nothing here, while one from 100 takes over. If there is no last
    // message, the one from 90 is used and the time stays at 100.
    if (!c.lastMessage || message.createTime >= c.updateTime) {
        c.lastMessage = nimLastMessageOf(message);
        c.updateTime = std::max(c.updateTime, message.createTime);
    }
    if (countUnread)
        ++c.unreadCount;
    conversations_[c.conversationId] = c;
    return {c, created};
}

std::optional<NimConversation> StandInLocalDb::refreshLast(const QString &conversationId)
{
    auto it = conversations_.find(conversationId);
    if (it == conversations_.end())
        return std::nullopt;
    const std::vector<NimMessage> *list = messagesOf(conversationId);
    // The list is sorted by time, so its final entry is the newest. updateTime is left alone, so
    // falling back to an older message does not turn the clock back.
    if (list && !list->empty())
        it->second.lastMessage = nimLastMessageOf(list->back());
    else
        it->second.lastMessage.reset();
    return it->second;
}

// Two answers are given: found says whether a stored message was erased, and the return value is
// set only if the conversation's last message was the one named. Removing an older message thus
// sets found to true yet returns nothing.
std::optional<NimConversation> StandInLocalDb::removeMessage(const NimMessageRefer &refer, bool *found)
{
    const QString clientId = refer.messageClientId.value_or(QString());
    bool removed = false;
    if (std::vector<NimMessage> *list = messagesOf(refer.conversationId)) {
        removed = std::erase_if(*list, [&](const NimMessage &m) {
                      return standInSameMessage(m, refer.messageServerId, clientId);
                  }) > 0;
    }
    if (found)
        *found = removed;
    auto c = conversations_.find(refer.conversationId);
    if (c == conversations_.end() || !standInLastIs(c->second, refer.messageServerId, clientId))
        return std::nullopt;
    return refreshLast(refer.conversationId);
}

// Unlike removal, this doesn't fall back to the previous message: the last-message copy stays,
// marked as revoked and stripped of its content, so the conversation can show who revoked it.
std::optional<NimConversation> StandInLocalDb::revokeMessage(const NimMessageRefer &refer,
                                                             const QString &revokeAccountId)
{
    const QString clientId = refer.messageClientId.value_or(QString());
    if (std::vector<NimMessage> *list = messagesOf(refer.conversationId)) {
        std::erase_if(*list, [&](const NimMessage &m) { return standInSameMessage(m, refer.messageServerId, clientId); });
    }
    auto c = conversations_.find(refer.conversationId);
    if (c == conversations_.end() || !standInLastIs(c->second, refer.messageServerId, clientId))
        return std::nullopt;
    NimLastMessage &last = *c->second.lastMessage;
    last.lastMessageState = NimLastMessageState::Revoked;
    last.revokeAccountId = revokeAccountId;
    last.text.reset();
    last.attachment.reset();
    last.serverExtension.reset();
    return c->second;
}

// Changes text and server extension in place, so the message keeps its position, and its
// attachment is not touched.
std::optional<NimConversation> StandInLocalDb::modifyMessage(const NimMessage &message)
{
    if (std::vector<NimMessage> *list = messagesOf(message.conversationId)) {
        for (NimMessage &stored : *list) {
            if (standInSameMessage(stored, message.messageServerId, message.messageClientId)) {
                stored.text = message.text;
                stored.serverExtension = message.serverExtension;
                stored.modified = true;
            }
        }
    }
    auto c = conversations_.find(message.conversationId);
    if (c == conversations_.end() || !standInLastIs(c->second, message.messageServerId, message.messageClientId))
        return std::nullopt;
    // The last message is a separate copy, so the same edit has to be repeated here.
    c->second.lastMessage->text = message.text;
    c->second.lastMessage->serverExtension = message.serverExtension;
    return c->second;
}

std::optional<NimConversation> StandInLocalDb::clearMessages(const QString &conversationId)
{
    messages_.erase(conversationId);
    // With the messages gone, this resets the last message. It returns nothing if the conversation
    // itself has already been removed.
    return refreshLast(conversationId);
}

// Searches the messages of all conversations one by one, as a client id alone does not tell which
// conversation to look in.
std::optional<NimMessage> StandInLocalDb::findByClientId(const QString &clientId) const
{
    if (clientId.isEmpty())
        return std::nullopt;
    for (const auto &entry : messages_) {
        for (const NimMessage &m : entry.second) {
            if (m.messageClientId == clientId)
                return m;
        }
    }
    return std::nullopt;
}

std::optional<NimMessage> StandInLocalDb::find(const NimMessageRefer &refer) const
{
    auto list = messages_.find(refer.conversationId);
    if (list == messages_.end())
        return std::nullopt;
    for (const NimMessage &m : list->second) {
        if (standInSameMessage(m, refer.messageServerId, refer.messageClientId.value_or(QString())))
            return m;
    }
    return std::nullopt;
}

QList<NimMessage> StandInLocalDb::query(const NimMessageListOption &option) const
{
    QList<NimMessage> out;
    auto list = messages_.find(option.conversationId);
    if (list == messages_.end())
        return out;
    auto inRange = [&](const NimMessage &m) {
        // Both ends are inclusive, and a bound of zero or less is open. A begin of 100 with an end
        // of 0 accepts everything from 100 on.
        return (option.beginTime <= 0 || m.createTime >= option.beginTime)
               && (option.endTime <= 0 || m.createTime <= option.endTime);
    };
    const auto &messages = list->second;
    if (option.direction == NimQueryDirection::Descending) {
        // Walks from the newest end, so the limit keeps the latest matches. For times 10, 20, 30
        // and limit 2 this gives 30, 20, while the ascending branch gives 10, 20. Messages out of
        // range don't use up the limit.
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

// Teams the account is not in are stored too, with the flag false, so team() can still find them.
void StandInLocalDb::putTeam(const NimTeam &team, bool joined) { teams_[team.teamId] = {team, joined}; }

std::optional<NimTeam> StandInLocalDb::team(const QString &teamId) const
{
    auto it = teams_.find(teamId);
    if (it == teams_.end())
        return std::nullopt;
    return it->second.first;
}

QList<NimTeam> StandInLocalDb::joinedTeams(const QList<NimTeamType> &types) const
{
    QList<NimTeam> out;
    for (const auto &entry : teams_) {
        const NimTeam &team = entry.second.first;
        // An empty type list means no filter by type. The team must be both joined and still
        // valid.
        if (entry.second.second && team.isValidTeam && (types.isEmpty() || types.contains(team.teamType)))
            out.append(team);
    }
    return out;
}

// Looks at the joined flag alone, so it can include ids of teams that joinedTeams() drops as no
// longer valid.
QList<QString> StandInLocalDb::joinedTeamIds() const
{
    QList<QString> out;
    for (const auto &entry : teams_) {
        if (entry.second.second)
            out.append(entry.first);
    }
    return out;
}

} // namespace orvane
