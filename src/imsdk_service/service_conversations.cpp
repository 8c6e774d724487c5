/*
 * Keeps a small state for each account's conversations and builds what a client sees from it on
 * demand, taking names, mutes and the last message from the other parts. A change runs one way:
 * alter the state in the map, save it, then push to the account's connections. The push comes last
 * because it reads the map again. What the other parts own is not copied here, so after a change
 * there refresh pushes the conversation anew.
 */
#include "imsdk_service/service_conversations.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"

#include <algorithm>

namespace orvane {

ServiceConversations::ServiceConversations(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (store_)
        load();
}

void ServiceConversations::load()
{
    for (const ServiceStore::Record &record : store_->load(StoreKind::Conversation)) {
        const Json &body = record.body;
        QString account;
        QString conversationId;
        State state;
        // The record's id must be the one made from its account and conversation. Save and erase
        // work out the id from that pair, so a record under another id would not be overwritten or
        // removed by them.
        if (!wireMember(body, "account", account) || !wireMember(body, "conversationId", conversationId)
            || !wireMember(body, "createTime", state.createTime) || !wireMember(body, "updateTime", state.updateTime)
            || !wireMember(body, "unread", state.unread) || !wireMember(body, "stickTop", state.stickTop)
            || !wireMember(body, "readTime", state.readTime)
            || record.id != ServiceStore::pairId(account, conversationId))
            store_->refuse(StoreKind::Conversation, record.id);
        byAccount_[account][conversationId] = state;
    }
}

// Writes the whole state each time. The member names must stay those that load reads, since load
// refuses a record that lacks one.
void ServiceConversations::save(const QString &account, const QString &conversationId, const State &state)
{
    if (!store_)
        return;
    Json body = Json::object();
    body["account"] = utf8(account);
    body["conversationId"] = utf8(conversationId);
    body["createTime"] = state.createTime;
    body["updateTime"] = state.updateTime;
    body["unread"] = state.unread;
    body["stickTop"] = state.stickTop;
    body["readTime"] = state.readTime;
    store_->put(StoreKind::Conversation, ServiceStore::pairId(account, conversationId), body);
}

void ServiceConversations::erase(const QString &account, const QString &conversationId)
{
    if (store_)
        store_->remove(StoreKind::Conversation, ServiceStore::pairId(account, conversationId));
}

// Joins the stored state with what the other parts know now, so a new team name or mute shows
// without a write here. Nothing is cached: each call looks everything up again.
NimConversation ServiceConversations::view(const QString &account, const QString &conversationId,
                                           const State &state) const
{
    NimConversation c;
    c.conversationId = conversationId;
    c.stickTop = state.stickTop;
    c.unreadCount = state.unread;
    c.createTime = state.createTime;
    c.updateTime = state.updateTime;
    const auto parts = splitNimConversationId(conversationId);
    // An id that cannot be split still gives a conversation with its counts and times, but without
    // a name, mute or last message.
    if (!parts)
        return c;
    c.type = parts->type;
    if (parts->type == NimConversationType::P2p) {
        // A missing profile leaves the name and avatar unset and keeps the conversation in the
        // list; the mute is the account's own setting and is read either way.
        if (const auto profile = side_.accounts().profile(parts->targetId)) {
            c.name = profile->name;
            c.avatar = profile->avatar;
        }
        c.mute = side_.settings().p2pMuted(account, parts->targetId);
    } else {
        if (const auto team = side_.teams().team(parts->targetId)) {
            c.name = team->name;
            c.avatar = team->avatar;
        }
        c.mute = side_.settings().teamMuted(account, parts->targetId);
    }
    const QString key = ServiceMessages::keyOf(account, parts->type, parts->targetId);
    // Both the lookup and the view are made for this account, so two accounts in one conversation
    // may be shown different last messages. Without one, the field stays unset.
    if (const StoredMessage *last = side_.messages().lastFor(account, key)) {
        const NimMessage m = side_.messages().viewFor(*last, account);
        NimLastMessage lm;
        lm.messageRefer = m.refer();
        lm.messageType = m.messageType;
        // A revoked message still gives its reference and type, but its text, attachment and
        // extension are left out, so that the conversation list does not show what was taken back.
        if (last->revoked) {
            lm.lastMessageState = NimLastMessageState::Revoked;
            lm.revokeAccountId = last->revokedBy;
        } else {
            lm.text = m.text;
            lm.attachment = m.attachment;
            lm.serverExtension = m.serverExtension;
        }
        c.lastMessage = lm;
    }
    return c;
}

QList<NimConversation> ServiceConversations::list(const QString &account) const
{
    QList<NimConversation> out;
    auto states = byAccount_.find(account);
    if (states == byAccount_.end())
        return out;
    for (const auto &[id, state] : states->second)
        out.append(view(account, id, state));
    // The states come in id order from the map, and the stable sort keeps that order for
    // conversations the comparison holds equal, so the list does not shuffle between calls.
    std::stable_sort(out.begin(), out.end(), nimConversationBefore);
    return out;
}

std::optional<NimConversation> ServiceConversations::get(const QString &account, const QString &conversationId) const
{
    auto states = byAccount_.find(account);
    if (states == byAccount_.end())
        return std::nullopt;
    auto state = states->second.find(conversationId);
    if (state == states->second.end())
        return std::nullopt;
    return view(account, conversationId, state->second);
}

// Muted conversations count too: 2 unread in one and 3 in a muted one make 5.
int ServiceConversations::totalUnread(const QString &account) const
{
    int total = 0;
    auto states = byAccount_.find(account);
    if (states != byAccount_.end()) {
        for (const auto &entry : states->second)
            total += entry.second.unread;
    }
    return total;
}

// The ids are copied, so a caller may add or remove conversations while going through them.
QStringList ServiceConversations::ids(const QString &account) const
{
    QStringList out;
    auto states = byAccount_.find(account);
    if (states != byAccount_.end()) {
        for (const auto &entry : states->second)
            out.append(entry.first);
    }
    return out;
}

// The checks run from the id to its target, then the right to talk there, then duplicates. Nothing
// is saved or pushed until all have passed.
NimResult<NimConversation> ServiceConversations::create(const QString &account, const QString &conversationId)
{
    using Answer = NimResult<NimConversation>;
    const auto parts = splitNimConversationId(conversationId);
    // The id names its owner, and only that account may create it; the other side of a one-to-one
    // conversation has an id and a state of its own.
    if (!parts || parts->ownerId != account)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    const bool targetKnown = parts->type == NimConversationType::P2p ? side_.accounts().exists(parts->targetId)
                                                                     : side_.teams().team(parts->targetId).has_value();
    if (!targetKnown)
        return Answer::failure(nimcode::kNotFound, QStringLiteral("conversation target not found"));
    // A team's conversation is its members': made for anyone else, it would hand them the
    // team's history on their next sync.
    if (parts->type != NimConversationType::P2p && !side_.teams().member(parts->targetId, account))
        return Answer::failure(nimcode::kForbidden, QStringLiteral("not a team member"));
    // One to one, only those the rules let message each other start a conversation: one made
    // otherwise would open the way for everything said in it afterwards.
    if (parts->type == NimConversationType::P2p && !side_.accounts().isSystem(account)) {
        // The refusal's own code and text go back to the caller, so the rules decide what the
        // client is told.
        const NimStatus allowed = side_.rules().mayMessage(account, parts->targetId, nullptr);
        if (!allowed.ok())
            return Answer::failure(allowed.code, allowed.desc.value_or(QString()));
    }
    auto &states = byAccount_[account];
    if (states.count(conversationId))
        return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("conversation already exists"));
    const qint64 now = side_.nowMs();
    State state;
    state.createTime = now;
    state.updateTime = now;
    states[conversationId] = state;
    save(account, conversationId, state);
    const NimConversation created = view(account, conversationId, state);
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverCloudConversationCreated(created);
    return Answer::success(created);
}

// Removes the conversation for this account only. Unless clearMessage is set the messages stay,
// and the next message noted for it creates the conversation afresh with its unread count starting
// over.
NimStatus ServiceConversations::remove(const QString &account, const QString &clientId,
                                       const QString &conversationId, bool clearMessage)
{
    auto &states = byAccount_[account];
    if (!states.erase(conversationId))
        return NimStatus::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    erase(account, conversationId);
    // The state is already gone here, so a refresh of this conversation during the clearing finds
    // nothing and pushes nothing.
    if (clearMessage) {
        NimClearHistoryOption option;
        option.conversationId = conversationId;
        option.deleteRoam = true;
        side_.messages().clearHistory(account, clientId, option);
    }
    // Counted after the removal: with 5 unread in all and 2 of them in the removed conversation,
    // clients are told 3.
    const int total = totalUnread(account);
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverCloudConversationsDeleted({conversationId}, total);
    return nimOk();
}

// The update time stays as it was, since pinning is not activity. Setting the mark it already has
// still saves and pushes.
NimStatus ServiceConversations::stickTop(const QString &account, const QString &conversationId, bool stickTop)
{
    auto &states = byAccount_[account];
    auto state = states.find(conversationId);
    if (state == states.end())
        return NimStatus::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    state->second.stickTop = stickTop;
    save(account, conversationId, state->second);
    publishChanged(account, conversationId);
    return nimOk();
}

// Clears the count and moves the read time to the service's clock. Clients get two pushes, the
// read time first and then the conversation with its new count; the answer carries the same read
// time as the push.
NimResult<qint64> ServiceConversations::markRead(const QString &account, const QString &conversationId)
{
    using Answer = NimResult<qint64>;
    auto &states = byAccount_[account];
    auto state = states.find(conversationId);
    if (state == states.end())
        return Answer::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    state->second.unread = 0;
    state->second.readTime = side_.nowMs();
    save(account, conversationId, state->second);
    const qint64 readTime = state->second.readTime;
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverCloudReadTime(conversationId, readTime);
    publishChanged(account, conversationId);
    return Answer::success(readTime);
}

NimStatus ServiceConversations::clearUnread(const QString &account, const QStringList &conversationIds)
{
    auto &states = byAccount_[account];
    // All ids are checked before the first is changed, so one unknown id leaves every count as it
    // was. An empty list succeeds without a push.
    for (const QString &id : conversationIds) {
        if (!states.count(id))
            return NimStatus::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    }
    // Each conversation is saved and pushed in turn with the total at that moment: clearing counts
    // of 2 and 3, with no others unread, sends totals of 3 and then 0. Unlike markRead, this
    // leaves the read times alone.
    for (const QString &id : conversationIds) {
        states[id].unread = 0;
        save(account, id, states[id]);
        publishChanged(account, id);
    }
    return nimOk();
}

// Makes none of the checks that create does on the target, membership or rules: the caller must
// have settled that the account gets this message.
void ServiceConversations::noteMessage(const QString &account, const QString &conversationId, qint64 time,
                                       bool countUnread)
{
    auto &states = byAccount_[account];
    auto state = states.find(conversationId);
    // The first message makes the conversation, and clients hear of it as created, not changed.
    // Its times are the message's, not the clock's, and it starts at 1 unread, or at 0 when the
    // message is not to be counted.
    if (state == states.end()) {
        State fresh;
        fresh.createTime = time;
        fresh.updateTime = time;
        fresh.unread = countUnread ? 1 : 0;
        states[conversationId] = fresh;
        save(account, conversationId, fresh);
        const NimConversation created = view(account, conversationId, fresh);
        for (ServiceConnection *connection : side_.sessions().connections(account))
            connection->deliverCloudConversationCreated(created);
        return;
    }
    // A late message does not move the conversation back: at 500, one from 400 leaves the time at
    // 500, yet still counts as unread when asked to.
    state->second.updateTime = std::max(state->second.updateTime, time);
    if (countUnread)
        ++state->second.unread;
    save(account, conversationId, state->second);
    publishChanged(account, conversationId);
}

void ServiceConversations::refresh(const QString &account, const QString &conversationId)
{
    // Looked up with find, so that asking about an unknown account adds no empty entry. A refresh
    // does not create a conversation.
    auto states = byAccount_.find(account);
    if (states != byAccount_.end() && states->second.count(conversationId))
        publishChanged(account, conversationId);
}

// Reads the conversation back from the map, so call it after the state has changed. One that is no
// longer there is passed over in silence.
void ServiceConversations::publishChanged(const QString &account, const QString &conversationId)
{
    const auto changed = get(account, conversationId);
    if (!changed)
        return;
    const int total = totalUnread(account);
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverCloudConversationsChanged({*changed}, total);
}

} // namespace orvane
