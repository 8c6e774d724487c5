/*
 * Stores the service's messages and carries them to the people they concern. Each conversation has
 * one shared list under a key that is the same for all its participants; viewFor() turns an entry
 * into what one viewer sees. send() checks a client's message and hands it to store(), which
 * numbers, dates, indexes, saves and delivers it; team notifications go to store() directly. Reads
 * and changes first turn the viewer's conversation id into the key, then pass readLimit() and
 * visible(). Revoking and hiding only mark an entry, so the indexes, which hold list positions,
 * stay valid until eraseTeam() drops a whole list.
 */
#include "imsdk_service/service_messages.h"

#include "core/base/json.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_guards.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"

#include <QUuid>
#include <algorithm>
#include <limits>

namespace orvane {

ServiceMessages::ServiceMessages(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (store_)
        load();
}

// Rebuilds the lists and both indexes from the stored messages, then the clear marks, and last the
// two counters. A record must agree with itself: its id has to be the message's server id, and its
// key the one that sender, type and receiver produce.
void ServiceMessages::load()
{
    // The highest id among the messages still stored is not enough on its own. If an erased team
    // held ids 8 to 10 and the rest end at 7, the counter's 11 keeps those ids from being given
    // out again.
    qint64 lastServerId = 0;
    for (const ServiceStore::Record &record : store_->load(StoreKind::Message)) {
        StoredMessage stored;
        QStringList hiddenFor;
        const Json &body = record.body;
        if (!wireMember(body, "key", stored.key) || !wireMember(body, "message", stored.message)
            || !wireMember(body, "revoked", stored.revoked) || !wireMember(body, "revokedBy", stored.revokedBy)
            || !wireMember(body, "hiddenFor", hiddenFor) || stored.message.messageServerId != record.id
            || stored.key != keyOf(stored.message.senderId, stored.message.conversationType, stored.message.receiverId))
            store_->refuse(StoreKind::Message, record.id);
        stored.hiddenFor = QSet<QString>(hiddenFor.begin(), hiddenFor.end());
        lastServerId = std::max(lastServerId, record.id.toLongLong());
        lastTime_ = std::max(lastTime_, stored.message.createTime);
        auto &list = byKey_[stored.key];
        // The position is taken before push_back(), so list.size() is the index the message is
        // about to get.
        byClientId_[{stored.key, stored.message.senderId, stored.message.messageClientId}] = list.size();
        indexFile(stored.key, list.size(), stored.message);
        list.push_back(std::move(stored));
    }
    for (const ServiceStore::Record &record : store_->load(StoreKind::ClearMark)) {
        QString account;
        QString key;
        qint64 at = 0;
        if (!wireMember(record.body, "account", account) || !wireMember(record.body, "key", key)
            || !wireMember(record.body, "at", at) || record.id != ServiceStore::pairId(account, key))
            store_->refuse(StoreKind::ClearMark, record.id);
        clearedAt_[{account, key}] = at;
        // A clear may be later than the last message. Counting it here makes the next message land
        // after the mark, so the mark does not hide it.
        lastTime_ = std::max(lastTime_, at);
    }
    // Never behind what the stored messages themselves show.
    nextServerId_ = std::max({nextServerId_, lastServerId + 1,
                              store_->counter(StoreCounter::NextServerId).value_or(0)});
    lastTime_ = std::max(lastTime_, store_->counter(StoreCounter::LastMessageTime).value_or(0));
}

// Writes the whole entry under its server id, so it has to be called again after each change to
// the revoked, hidden or edited state. Without a store it does nothing.
void ServiceMessages::save(const StoredMessage &stored)
{
    if (!store_)
        return;
    // A QSet has no fixed order; sorting makes the same set give the same record each time.
    QStringList hiddenFor(stored.hiddenFor.begin(), stored.hiddenFor.end());
    hiddenFor.sort();
    Json body = Json::object();
    body["key"] = utf8(stored.key);
    body["message"] = toWire(stored.message);
    body["revoked"] = stored.revoked;
    body["revokedBy"] = utf8(stored.revokedBy);
    body["hiddenFor"] = toWire(hiddenFor);
    store_->put(StoreKind::Message, stored.message.messageServerId, body);
}

// Both sides of a one-to-one conversation must reach the same list, so the two accounts are put in
// order: "bob" writing to "amy" and "amy" writing to "bob" both give "p2p|amy|bob". Normal and
// super teams share the "team|" form, so the key alone does not tell which kind a team is.
QString ServiceMessages::keyOf(const QString &account, NimConversationType type, const QString &target)
{
    if (type == NimConversationType::P2p) {
        const auto [low, high] = std::minmax(account, target);
        return QStringLiteral("p2p|") + low + QLatin1Char('|') + high;
    }
    return QStringLiteral("team|") + target;
}

// A conversation id names its owner. One that belongs to somebody else is turned down here, which
// keeps a viewer from asking for a list through another account's id.
std::optional<QString> ServiceMessages::keyOfConversationId(const QString &viewer, const QString &conversationId)
{
    const auto parts = splitNimConversationId(conversationId);
    if (!parts || parts->ownerId != viewer)
        return std::nullopt;
    return keyOf(viewer, parts->type, parts->targetId);
}

// In a one-to-one conversation the id names the other side, so it differs per viewer: for a
// message from "amy" to "bob", amy's id points to bob and bob's to amy. In a team it points to the
// team for everyone, and only the owner part changes.
QString ServiceMessages::conversationIdFor(const QString &viewer, const StoredMessage &stored) const
{
    const NimMessage &m = stored.message;
    if (m.conversationType == NimConversationType::P2p)
        return joinNimConversationId(viewer, m.conversationType, m.senderId == viewer ? m.receiverId : m.senderId);
    return joinNimConversationId(viewer, m.conversationType, m.receiverId);
}

// A one-to-one key holds its two accounts, and someone writing to themselves is listed once, so
// they are not served twice. A team is asked for its present members, so the result can differ
// from who was there when a message was sent.
QStringList ServiceMessages::participants(const QString &key) const
{
    const QStringList parts = key.split(QLatin1Char('|'));
    if (parts.value(0) == QStringLiteral("p2p")) {
        QStringList out{parts.value(1)};
        if (parts.value(2) != parts.value(1))
            out.append(parts.value(2));
        return out;
    }
    return side_.teams().memberIds(parts.value(1));
}

// The stored message has no conversation id and isSelf false, because both depend on who looks.
// Whatever leaves this class for an account has to pass through here first.
NimMessage ServiceMessages::viewFor(const StoredMessage &stored, const QString &viewer) const
{
    NimMessage view = stored.message;
    view.conversationId = conversationIdFor(viewer, stored);
    view.isSelf = stored.message.senderId == viewer;
    return view;
}

// Gives the later of the clock and the last time plus 1. With the last time at 1000, a clock at
// 1000 or set back to 990 both give 1001, so times rise strictly along each list. lastFor() relies
// on that order.
qint64 ServiceMessages::nextTime()
{
    // Times of stored messages never repeat, so a history page that ends at one message's
    // time minus 1 never skips its neighbour.
    lastTime_ = std::max(side_.nowMs(), lastTime_ + 1);
    return lastTime_;
}

// Takes a time from the same sequence as the messages and writes the counter at once. store() uses
// nextTime() instead, because it writes the counter itself after saving the message.
qint64 ServiceMessages::stamp()
{
    const qint64 at = nextTime();
    if (store_)
        store_->setCounter(StoreCounter::LastMessageTime, lastTime_);
    return at;
}

// Returns the latest creation time the viewer may read, or nothing when the conversation is closed
// to them. The two accounts of a one-to-one key get the largest possible value, which means no
// limit; for a team the answer comes from its membership records. Callers must tell "nothing" from
// a limit before they go on to visible().
std::optional<qint64> ServiceMessages::readLimit(const QString &viewer, const QString &key) const
{
    // A team's history is for its members (anyone else could read it by guessing the team
    // id); one who left keeps what was said while they were in.
    const QLatin1String team("team|");
    if (key.startsWith(team))
        return side_.teams().readableUntil(key.mid(team.size()), viewer);
    const QStringList parts = key.split(QLatin1Char('|'));
    if (parts.size() == 3 && parts[0] == QLatin1String("p2p") && (parts.value(1) == viewer || parts.value(2) == viewer))
        return std::numeric_limits<qint64>::max();
    return std::nullopt;
}

// Must run before the message is appended, since the index given is the position it will take. One
// file may be carried by several messages, so entries are added and not replaced. Attachments
// without a URL, or whose URL has no key, are left out.
void ServiceMessages::indexFile(const QString &key, std::size_t index, const NimMessage &message)
{
    if (!message.attachment || !message.attachment->url)
        return;
    const QString fileKey = ServiceFiles::keyOf(*message.attachment->url);
    if (!fileKey.isEmpty())
        byFileKey_.emplace(fileKey, std::make_pair(key, index));
}

// One message that carries the file is enough, provided the viewer may read its conversation up to
// that message's time and it has not been revoked. Revoking therefore closes the file to those who
// had it through that message alone. The viewer's own hiding and clearing are not consulted here.
bool ServiceMessages::fileReadableBy(const QString &viewer, const QString &fileKey) const
{
    if (fileKey.isEmpty())
        return false;
    const auto [first, last] = byFileKey_.equal_range(fileKey);
    for (auto it = first; it != last; ++it) {
        const auto &[key, index] = it->second;
        const StoredMessage &stored = byKey_.at(key).at(index);
        const std::optional<qint64> limit = readLimit(viewer, key);
        if (limit && !stored.revoked && stored.message.createTime <= *limit)
            return true;
    }
    return false;
}

// A message shows when it is not revoked, not hidden by this viewer, not later than the limit and
// later than the viewer's clear mark. The mark is inclusive: a clear at 5000 hides a message of
// 5000 and shows one of 5001.
bool ServiceMessages::visible(const StoredMessage &stored, const QString &viewer, qint64 until) const
{
    if (stored.revoked || stored.hiddenFor.contains(viewer) || stored.message.createTime > until)
        return false;
    auto cleared = clearedAt_.find({viewer, stored.key});
    return cleared == clearedAt_.end() || stored.message.createTime > cleared->second;
}

// The way to an entry that is about to be changed. It takes the server id only, and answers null
// alike for an unknown, hidden, cleared or revoked message and for a closed conversation, so a
// caller cannot tell these apart.
StoredMessage *ServiceMessages::findVisible(const QString &viewer, const QString &key, const QString &serverId)
{
    const auto limit = readLimit(viewer, key);
    StoredMessage *stored = serverId.isEmpty() || !limit ? nullptr : findStored(key, serverId, QString());
    return stored && visible(*stored, viewer, *limit) ? stored : nullptr;
}

// Looks for a message by conversation, sender and client id together, so equal client ids from two
// senders do not meet. A blank client id matches nothing, because store() replaces blank ones with
// a new UUID. Visibility plays no part: a retry of a message revoked since still finds it and is
// not stored a second time.
const StoredMessage *ServiceMessages::findResent(const QString &sender, const QString &key,
                                                 const QString &clientId) const
{
    auto index = byClientId_.find({key, sender, clientId});
    if (clientId.trimmed().isEmpty() || index == byClientId_.end())
        return nullptr;
    return &byKey_.at(key).at(index->second);
}

// Runs the const search and removes the const again. This is allowed because the method is not
// const itself, so the lists it leads into are not either.
StoredMessage *ServiceMessages::findStored(const QString &key, const QString &serverId, const QString &clientId)
{
    return const_cast<StoredMessage *>(std::as_const(*this).findStored(key, serverId, clientId));
}

// Searches the list from its start. A server id, when given, decides alone and the client id is
// ignored; the client id counts only when there is no server id. When both are empty nothing
// matches.
const StoredMessage *ServiceMessages::findStored(const QString &key, const QString &serverId,
                                                 const QString &clientId) const
{
    auto list = byKey_.find(key);
    if (list == byKey_.end())
        return nullptr;
    for (const StoredMessage &stored : list->second) {
        if (!serverId.isEmpty() ? stored.message.messageServerId == serverId
                                : (!clientId.isEmpty() && stored.message.messageClientId == clientId))
            return &stored;
    }
    return nullptr;
}

// Goes from the conversation to the sender's standing, then to a possible retry, then to the
// content. Nothing is stored or delivered before the last check has passed, so a refused message
// leaves no trace in the lists and uses up no server id.
NimResult<NimMessage> ServiceMessages::send(const QString &sender, const QString &senderClientId,
                                            const QString &conversationId, NimMessage message, SendOrigin origin)
{
    using Answer = NimResult<NimMessage>;
    const auto parts = splitNimConversationId(conversationId);
    if (!parts || parts->ownerId != sender)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // Clients show notification messages as the service's word (who joined, who was removed).
    if (message.messageType == NimMessageType::Notification)
        return Answer::failure(nimcode::kForbidden, QStringLiteral("notification messages come from the service"));
    if (parts->type == NimConversationType::P2p) {
        if (!side_.accounts().exists(parts->targetId))
            return Answer::failure(nimcode::kNotFound, QStringLiteral("account not found"));
    } else {
        const auto team = side_.teams().team(parts->targetId);
        // The type in the conversation id must agree with the team's real type. The key does not
        // hold the difference, so without this check a normal team could be written to under a
        // super team id.
        const NimTeamType wanted = parts->type == NimConversationType::SuperTeam ? NimTeamType::Super : NimTeamType::Normal;
        if (!team || !team->isValidTeam || team->teamType != wanted)
            return Answer::failure(nimcode::kNotFound, QStringLiteral("team not found"));
        if (!side_.teams().member(parts->targetId, sender))
            return Answer::failure(nimcode::kForbidden, QStringLiteral("not a team member"));
    }
    // A retry of a send whose answer was lost: the message is already stored, and storing it
    // again would show it twice to everyone.
    const QString key = keyOf(sender, parts->type, parts->targetId);
    // Asked before the notice and rule checks, so a message once accepted gets the same answer
    // again even if a rule set since would refuse it. The checks above still apply to the retry.
    if (const StoredMessage *sent = findResent(sender, key, message.messageClientId))
        return Answer::success(viewFor(*sent, sender));
    // Stands outside the origin check below, so it holds for the service's own sends as well.
    if (parts->type != NimConversationType::P2p && isTeamClearNotice(message)
        && !speaksForTeam(side_, sender, parts->targetId))
        return Answer::failure(nimcode::kForbidden, QStringLiteral("only the team owner may clear its history"));
    // Whichever door a member's message came by, the same rules hold it; the service's own
    // notices and a system account's word are not theirs to judge.
    if (origin != SendOrigin::Service && !side_.accounts().isSystem(sender)) {
        if (message.text) {
            if (const auto refused = side_.rules().textRefusal(ServiceTextField::MessageText, *message.text))
                return Answer::failure(nimcode::kParameterInvalid, *refused);
        }
        // One-to-one messages are judged by the pair of accounts, team messages by the sender's
        // position in the team. The origin matters only in a team, where a message sent on behalf
        // of the sender is judged as a post of its own kind.
        const NimStatus allowed =
            parts->type == NimConversationType::P2p
                ? side_.rules().mayMessage(sender, parts->targetId, &message)
                : side_.rules().mayPost(sender, parts->targetId,
                                        origin == SendOrigin::OnBehalf ? ServicePost::OnBehalf : ServicePost::Message,
                                        &message);
        if (!allowed.ok())
            return Answer::failure(allowed.code, allowed.desc.value_or(QString()));
    }
    return Answer::success(store(sender, senderClientId, parts->type, parts->targetId, std::move(message), true, {}));
}

// Builds the notification both as typed fields and as raw JSON, then calls store() directly, since
// send() refuses this message type. It is not counted as unread for anyone. The extra recipients
// get it too when they are not on the member list, as with someone who has just been removed.
NimMessage ServiceMessages::postTeamNotification(const QString &operatorId, const QString &teamId,
                                                 NimNotificationType type, const QStringList &targetIds,
                                                 const QStringList &extraRecipients)
{
    const auto team = side_.teams().team(teamId);
    const bool super = team && team->teamType == NimTeamType::Super;
    Json raw = Json::object();
    if (auto code = nimTeamOperationCode(type))
        raw["ope"] = *code;
    Json ids = Json::array();
    for (const QString &id : targetIds)
        ids.push_back(utf8(id));
    raw["accids"] = ids;
    // The name is added just for the two update types, and only when the team was found.
    if (team && (type == NimNotificationType::TeamUpdateInfo || type == NimNotificationType::SuperTeamUpdateInfo))
        raw["tname"] = utf8(team->name);

    NimAttachment attachment;
    attachment.kind = NimAttachmentKind::Notification;
    attachment.notificationType = type;
    attachment.targetIds = targetIds;
    attachment.raw = qs(raw.dump());

    NimMessage message;
    message.messageType = NimMessageType::Notification;
    message.attachment = attachment;
    return store(operatorId, QString(), super ? NimConversationType::SuperTeam : NimConversationType::Team, teamId,
                 std::move(message), false, extraRecipients);
}

// The single place where a message gets its identity and enters a list; it checks nothing, so
// callers must have done so. It fixes the id and time, then updates the indexes, saves, delivers,
// and last brings the conversations up to date. The result is the sender's view.
NimMessage ServiceMessages::store(const QString &sender, const QString &senderClientId, NimConversationType type,
                                  const QString &target, NimMessage message, bool countUnread,
                                  const QStringList &extraRecipients)
{
    StoredMessage stored;
    stored.key = keyOf(sender, type, target);
    // Sender, receiver and type are overwritten with the checked values, whatever the message
    // brought along. The two viewer-dependent fields are emptied, and viewFor() sets them for each
    // account.
    message.senderId = sender;
    message.receiverId = target;
    message.conversationType = type;
    message.conversationId.clear();
    message.isSelf = false;
    if (message.messageClientId.trimmed().isEmpty())
        message.messageClientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.messageServerId = QString::number(nextServerId_++);
    message.createTime = nextTime();
    message.sendingState = NimMessageSendingState::Succeeded;
    stored.message = std::move(message);
    auto &list = byKey_[stored.key];
    byClientId_[{stored.key, sender, stored.message.messageClientId}] = list.size();
    indexFile(stored.key, list.size(), stored.message);
    // Copied and not moved, because saving and the views below still need the entry.
    list.push_back(stored);
    if (store_) {
        // The message is written before the counters. Should the counters lag behind, load() still
        // takes the highest id and time from the messages themselves.
        save(stored);
        store_->setCounter(StoreCounter::NextServerId, nextServerId_);
        store_->setCounter(StoreCounter::LastMessageTime, lastTime_);
    }

    QStringList recipients = participants(stored.key);
    for (const QString &extra : extraRecipients) {
        if (!recipients.contains(extra))
            recipients.append(extra);
    }
    for (const QString &account : recipients) {
        const NimMessage view = viewFor(stored, account);
        for (ServiceConnection *connection : side_.sessions().connections(account, senderClientId))
            connection->deliverMessages({view});
    }
    // A second loop, so the message has been handed to every recipient's connections before any
    // conversation is touched. The sender's own message does not raise their unread count.
    for (const QString &account : recipients) {
        side_.conversations().noteMessage(account, conversationIdFor(account, stored), stored.message.createTime,
                                          countUnread && account != sender);
    }
    return viewFor(stored, sender);
}

// Returns one page of what the viewer may see. A missing list is an empty success, not a failure,
// while a closed conversation is refused.
NimResult<QList<NimMessage>> ServiceMessages::query(const QString &viewer, const NimMessageListOption &option) const
{
    using Answer = NimResult<QList<NimMessage>>;
    const auto key = keyOfConversationId(viewer, option.conversationId);
    if (!key)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    if (option.limit < 1 || option.limit > 100)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("limit must be 1 to 100"));
    const auto limit = readLimit(viewer, *key);
    if (!limit)
        return Answer::failure(nimcode::kForbidden, QStringLiteral("not a team member"));
    QList<NimMessage> out;
    auto list = byKey_.find(*key);
    if (list == byKey_.end())
        return Answer::success(out);
    // Both ends of the range are inclusive, and a value of 0 or less leaves that end open. To page
    // backwards, a client can set endTime to the oldest time it has, minus 1.
    auto inRange = [&](const StoredMessage &s) {
        const qint64 t = s.message.createTime;
        return visible(s, viewer, *limit) && (option.beginTime <= 0 || t >= option.beginTime)
               && (option.endTime <= 0 || t <= option.endTime);
    };
    const auto &messages = list->second;
    // The direction decides which end is kept, not just the order. With messages at 1, 2 and 3 and
    // a limit of 2, descending gives 3 and 2, ascending gives 1 and 2. Messages the viewer cannot
    // see do not use up the limit.
    if (option.direction == NimQueryDirection::Descending) {
        for (auto it = messages.rbegin(); it != messages.rend() && out.size() < option.limit; ++it) {
            if (inRange(*it))
                out.append(viewFor(*it, viewer));
        }
    } else {
        for (auto it = messages.begin(); it != messages.end() && out.size() < option.limit; ++it) {
            if (inRange(*it))
                out.append(viewFor(*it, viewer));
        }
    }
    return Answer::success(out);
}

std::optional<NimMessage> ServiceMessages::find(const QString &viewer, const NimMessageRefer &refer) const
{
    const auto key = keyOfConversationId(viewer, refer.conversationId);
    // Without a key there is no limit either, so the one test below covers a bad conversation id
    // and a closed conversation.
    const auto limit = key ? readLimit(viewer, *key) : std::nullopt;
    if (!limit)
        return std::nullopt;
    const StoredMessage *stored = findStored(*key, refer.messageServerId, refer.messageClientId.value_or(QString()));
    if (!stored || !visible(*stored, viewer, *limit))
        return std::nullopt;
    return viewFor(*stored, viewer);
}

// Takes a key instead of a conversation id and has no page limit; the result keeps the order of
// the list.
QList<NimMessage> ServiceMessages::visibleFor(const QString &viewer, const QString &key) const
{
    QList<NimMessage> out;
    auto list = byKey_.find(key);
    const auto limit = readLimit(viewer, key);
    if (list == byKey_.end() || !limit)
        return out;
    for (const StoredMessage &stored : list->second) {
        if (visible(stored, viewer, *limit))
            out.append(viewFor(stored, viewer));
    }
    return out;
}

// Finds the message a conversation shows as its last one. It does not use visible(), since that
// would pass over a revoked message, which has to show here. The pointer leads into the list, so
// it should not be kept across a later store() or eraseTeam().
const StoredMessage *ServiceMessages::lastFor(const QString &viewer, const QString &key) const
{
    auto list = byKey_.find(key);
    const auto limit = readLimit(viewer, key);
    if (list == byKey_.end() || !limit)
        return nullptr;
    auto cleared = clearedAt_.find({viewer, key});
    for (auto it = list->second.rbegin(); it != list->second.rend(); ++it) {
        if (it->hiddenFor.contains(viewer) || it->message.createTime > *limit)
            continue;
        // Times rise along the list, so everything before this message is cleared too and the
        // search can stop.
        if (cleared != clearedAt_.end() && it->message.createTime <= cleared->second)
            return nullptr;
        return &*it; // a revoked last message still shows, as revoked
    }
    return nullptr;
}

// Senders may take back their own message within the time window. In a team, the owner and
// managers may also take back those of others; one to one, nobody may. A message already revoked
// is no longer visible, so a second attempt answers "not found".
NimStatus ServiceMessages::revoke(const QString &viewer, const QString &clientId, const NimMessage &message)
{
    const auto key = keyOfConversationId(viewer, message.conversationId);
    if (!key)
        return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    StoredMessage *stored = findVisible(viewer, *key, message.messageServerId);
    if (!stored)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    const NimMessage &m = stored->message;
    if (m.senderId != viewer) {
        if (m.conversationType == NimConversationType::P2p)
            return NimStatus::failure(nimcode::kRevokeNotOwnMessage, QStringLiteral("can only revoke own message"));
        const auto member = side_.teams().member(m.receiverId, viewer);
        if (!member || member->memberRole == NimTeamMemberRole::Normal)
            return NimStatus::failure(nimcode::kRevokeNoPermission, QStringLiteral("no permission to revoke"));
        // The team's owner and managers keep order in it: another member's message goes at any age.
    } else if (side_.nowMs() - m.createTime > kRevokeWindowMs) {
        return NimStatus::failure(nimcode::kRevokeWindowPassed, QStringLiteral("revoke time window passed"));
    }
    // The role alone is not enough in a team: the rules may still hold a recall back, for the
    // sender's own message too. System accounts skip this.
    if (m.conversationType != NimConversationType::P2p && !side_.accounts().isSystem(viewer)) {
        const NimStatus allowed = side_.rules().mayPost(viewer, m.receiverId, ServicePost::Recall, nullptr);
        if (!allowed.ok())
            return allowed;
    }
    stored->revoked = true;
    stored->revokedBy = viewer;
    save(*stored);
    // The loop works on a copy, so it does not hold a pointer into the list while connections and
    // conversations are being called.
    const StoredMessage snapshot = *stored;
    for (const QString &account : participants(snapshot.key)) {
        NimMessageRevokeNotification notification;
        // Each account gets a reference with its own conversation id; the sender's would not fit
        // the other side.
        notification.messageRefer = viewFor(snapshot, account).refer();
        notification.revokeAccountId = viewer;
        for (ServiceConnection *connection : side_.sessions().connections(account, clientId))
            connection->deliverRevokes({notification});
        side_.conversations().refresh(account, conversationIdFor(account, snapshot));
    }
    return nimOk();
}

// Hides one message from this viewer alone: the entry stays, and the others go on seeing it. Only
// the viewer's own connections are told, and only the viewer's conversation is refreshed.
NimStatus ServiceMessages::removeFor(const QString &viewer, const QString &clientId, const NimMessage &message)
{
    // Answered separately, since findVisible() would report a message that never reached the
    // service as merely not found.
    if (message.messageServerId.isEmpty())
        return NimStatus::failure(nimcode::kMessageNotInCloud, QStringLiteral("message is not stored on the service"));
    const auto key = keyOfConversationId(viewer, message.conversationId);
    if (!key)
        return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // An outsider must not learn which server ids a team holds, nor leave marks on them.
    if (!readLimit(viewer, *key))
        return NimStatus::failure(nimcode::kForbidden, QStringLiteral("not a team member"));
    StoredMessage *stored = findVisible(viewer, *key, message.messageServerId);
    if (!stored)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    stored->hiddenFor.insert(viewer);
    save(*stored);
    const StoredMessage snapshot = *stored;
    NimMessageDeletedNotification notification{viewFor(snapshot, viewer).refer(), side_.nowMs()};
    for (ServiceConnection *connection : side_.sessions().connections(viewer, clientId))
        connection->deliverDeleted({notification});
    side_.conversations().refresh(viewer, conversationIdFor(viewer, snapshot));
    return nimOk();
}

// Checks everything on the entry first, then applies the change to a copy, and writes it back only
// when the result is allowed. Server id, time and position stay the same, so the indexes need no
// update.
NimResult<NimModifyMessageResult> ServiceMessages::modify(const QString &viewer, const QString &clientId,
                                                          const NimMessage &message,
                                                          const NimModifyMessageParams &params)
{
    using Answer = NimResult<NimModifyMessageResult>;
    const auto key = keyOfConversationId(viewer, message.conversationId);
    if (!key)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    StoredMessage *stored = findVisible(viewer, *key, message.messageServerId);
    if (!stored)
        return Answer::failure(nimcode::kNotFound, QStringLiteral("message not found"));
    if (stored->message.messageType != NimMessageType::Text)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("only text messages can be modified"));
    // Clients offer edits for a week; an older message stays as it was sent.
    if (side_.nowMs() - stored->message.createTime > kModifyWindowMs)
        return Answer::failure(nimcode::kForbidden, QStringLiteral("modify time window passed"));
    // An empty text counts as no text, so an edit cannot blank a message. An extension alone is
    // enough.
    if ((!params.text || params.text->isEmpty()) && !params.serverExtension)
        return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("nothing to modify"));
    // Edits are the team owner's alone, of any member's text; nothing is edited one to one,
    // not even by its sender, so a client that skips its own gate gains nothing.
    const NimMessage &m = stored->message;
    bool allowed = false;
    if (m.conversationType != NimConversationType::P2p) {
        const auto member = side_.teams().member(m.receiverId, viewer);
        allowed = member && member->memberRole == NimTeamMemberRole::Owner;
    }
    if (!allowed)
        return Answer::failure(nimcode::kForbidden, QStringLiteral("no permission to modify"));
    if (!side_.accounts().isSystem(viewer)) {
        const NimStatus held = side_.rules().mayPost(viewer, m.receiverId, ServicePost::Edit, nullptr);
        if (!held.ok())
            return Answer::failure(held.code, held.desc.value_or(QString()));
        // The same text rule as in send(); without it an edit could bring in words that a new
        // message may not hold.
        if (params.text && !params.text->isEmpty()) {
            if (const auto refused = side_.rules().textRefusal(ServiceTextField::MessageText, *params.text))
                return Answer::failure(nimcode::kParameterInvalid, *refused);
        }
    }
    // Changed as a copy because the notice check below needs the finished result, and a refusal
    // must leave the stored entry as it was.
    NimMessage changed = stored->message;
    if (params.text && !params.text->isEmpty())
        changed.text = params.text;
    if (params.serverExtension)
        changed.serverExtension = params.serverExtension;
    // An edit must not turn a message into a team-clear notice that its sender could not send.
    if (changed.conversationType != NimConversationType::P2p && isTeamClearNotice(changed)
        && !speaksForTeam(side_, viewer, changed.receiverId))
        return Answer::failure(nimcode::kForbidden, QStringLiteral("only the team owner may clear its history"));
    changed.modified = true;
    stored->message = std::move(changed);
    save(*stored);
    const StoredMessage snapshot = *stored;
    for (const QString &account : participants(snapshot.key)) {
        const NimMessage view = viewFor(snapshot, account);
        for (ServiceConnection *connection : side_.sessions().connections(account, clientId))
            connection->deliverModified({view});
        side_.conversations().refresh(account, view.conversationId);
    }
    NimModifyMessageResult result;
    result.errorCode = nimcode::kOk;
    result.message = viewFor(snapshot, viewer);
    return Answer::success(result);
}

// Sets a mark for this viewer and erases nothing, so other participants keep their history. The
// mark is set only when the roaming history is to go and the mode is All; otherwise at most the
// viewer's connections are told.
NimStatus ServiceMessages::clearHistory(const QString &viewer, const QString &clientId,
                                        const NimClearHistoryOption &option)
{
    const auto key = keyOfConversationId(viewer, option.conversationId);
    if (!key)
        return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("invalid conversation id"));
    // lastTime_ can run ahead of the clock. With the clock at 5000 and the last message at 5003,
    // the mark must be 5003 to cover it, and the next message then gets at least 5004.
    const qint64 now = std::max(side_.nowMs(), lastTime_);
    if (option.deleteRoam && option.clearMode == NimClearHistoryMode::All) {
        clearedAt_[{viewer, *key}] = now;
        // A message sent in the same millisecond must land after the clear, not under it.
        lastTime_ = now;
        if (store_) {
            Json body = Json::object();
            body["account"] = utf8(viewer);
            body["key"] = utf8(*key);
            body["at"] = now;
            // The counter is not written here; load() raises lastTime_ from the mark itself.
            store_->put(StoreKind::ClearMark, ServiceStore::pairId(viewer, *key), body);
        }
        side_.conversations().refresh(viewer, option.conversationId);
    }
    if (option.onlineSync) {
        for (ServiceConnection *connection : side_.sessions().connections(viewer, clientId))
            connection->deliverHistoryCleared(NimClearHistoryNotification{option.conversationId, now});
    }
    return nimOk();
}

// Removes a team's messages from the store, the list and both indexes, and returns how many there
// were. An unknown key gives 0 and touches no conversation.
int ServiceMessages::eraseTeam(const QString &teamId)
{
    // The team type makes no difference to the key, so Team serves for super teams too.
    const QString key = keyOf(QString(), NimConversationType::Team, teamId);
    auto list = byKey_.find(key);
    if (list == byKey_.end())
        return 0;
    const int erased = int(list->second.size());
    if (store_) {
        for (const StoredMessage &stored : list->second)
            store_->remove(StoreKind::Message, stored.message.messageServerId);
    }
    // Conversation ids do need the real type, so it is read from the first message, and this has
    // to happen before the list is erased.
    const NimConversationType type = list->second.empty() ? NimConversationType::Team
                                                          : list->second.front().message.conversationType;
    byKey_.erase(list);
    // The indexes point into the list that is gone.
    auto first = byClientId_.lower_bound({key, QString(), QString()});
    // Empty strings sort first, so the search above starts at this key's first entry, and all
    // entries of one key lie next to each other.
    auto last = first;
    while (last != byClientId_.end() && std::get<0>(last->first) == key)
        ++last;
    byClientId_.erase(first, last);
    // This index is ordered by file key, so a team's entries are scattered and the whole index is
    // searched. A file that another conversation also carries keeps its entry there.
    for (auto it = byFileKey_.begin(); it != byFileKey_.end();)
        it = it->second.first == key ? byFileKey_.erase(it) : std::next(it);
    // Comes last, so that the conversations are brought up to date after the messages are gone.
    for (const QString &member : side_.teams().memberIds(teamId)) {
        const QString conversationId = joinNimConversationId(member, type, teamId);
        // Pushes the conversation again as well, without the last message; a member who
        // never had it has nothing to clear.
        side_.conversations().clearUnread(member, {conversationId});
    }
    return erased;
}

} // namespace orvane
