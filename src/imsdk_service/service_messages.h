#pragma once

#include "imsdk/nim_message_records.h"
#include "imsdk/nim_result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace orvane {

class ImServiceSide;
class ServiceStore;

// One message as the service keeps it, once for every participant.
struct StoredMessage
{
    NimMessage message; // sender's and receiver's ids; no viewer's conversation id
    QString key;        // "p2p|a|b" with the two accounts sorted, or "team|" and the team id
    bool revoked = false;
    QString revokedBy;
    QSet<QString> hiddenFor; // accounts that deleted it for themselves
};

// Who a message comes from, for the rules that hold it.
enum class SendOrigin {
    Member,   // the sender's own message, from a client or from the host's send route
    OnBehalf, // the host sends it in a member's name at the team owner's order
    Service,  // the host's own word (a notice it posts); no rule holds it
};

// The service's message store: sending, history, revoke, delete, modify and clear. Every
// change is pushed to the online clients of the accounts it concerns, except the client
// that asked for it, and the cloud conversations follow.
class ServiceMessages
{
public:
    // Loads the store's messages and counters; null keeps them in memory only.
    ServiceMessages(ImServiceSide &side, ServiceStore *store);

    static QString keyOf(const QString &account, NimConversationType type, const QString &target);
    // The store key of a conversation id that belongs to `viewer`; none when it does not.
    static std::optional<QString> keyOfConversationId(const QString &viewer, const QString &conversationId);
    QString conversationIdFor(const QString &viewer, const StoredMessage &stored) const;
    QStringList participants(const QString &key) const;
    NimMessage viewFor(const StoredMessage &stored, const QString &viewer) const;

    // Sends as `sender` into the sender's conversation; `senderClientId` is the client that
    // sent it (empty when the service itself acts for the account). Unless it is the service's
    // own word or the sender a system account, the rules judge it (ServiceRules), and its text
    // must fit the text table (414 with the user text otherwise).
    NimResult<NimMessage> send(const QString &sender, const QString &senderClientId, const QString &conversationId,
                               NimMessage message, SendOrigin origin = SendOrigin::Member);
    // A team notification message from `operatorId`; `extraRecipients` (members who just
    // left) get it as well.
    NimMessage postTeamNotification(const QString &operatorId, const QString &teamId, NimNotificationType type,
                                    const QStringList &targetIds, const QStringList &extraRecipients = {});

    NimResult<QList<NimMessage>> query(const QString &viewer, const NimMessageListOption &option) const;
    std::optional<NimMessage> find(const QString &viewer, const NimMessageRefer &refer) const;
    // What every read path shows the viewer: nothing of a conversation the viewer may not
    // read, nothing after a former member's departure.
    QList<NimMessage> visibleFor(const QString &viewer, const QString &key) const;
    const StoredMessage *lastFor(const QString &viewer, const QString &key) const;
    // The newest message time the viewer may read under the key: unlimited for the two of a
    // one-to-one conversation and a team's members, the departure for a former member, none
    // for anyone else.
    std::optional<qint64> readLimit(const QString &viewer, const QString &key) const;
    // Whether the viewer may read a message (under the read limit, not recalled) whose
    // attachment is the stored file with this key (ServiceFiles::keyOf).
    bool fileReadableBy(const QString &viewer, const QString &fileKey) const;
    // Whether any message's attachment is the stored file with this key.
    bool carriesFile(const QString &fileKey) const { return byFileKey_.count(fileKey) > 0; }

    NimStatus revoke(const QString &viewer, const QString &clientId, const NimMessage &message);
    NimStatus removeFor(const QString &viewer, const QString &clientId, const NimMessage &message);
    NimResult<NimModifyMessageResult> modify(const QString &viewer, const QString &clientId, const NimMessage &message,
                                             const NimModifyMessageParams &params);
    NimStatus clearHistory(const QString &viewer, const QString &clientId, const NimClearHistoryOption &option);
    // Deletes every stored message of the team for good (a memory wipe), for members and
    // former members alike; the members' cloud conversations show no last message and no
    // unread count after it. Answers how many messages went.
    int eraseTeam(const QString &teamId);

    // A time on the message clock after every stored message and before every later one (a
    // team's wipe mark), kept across restarts like the messages' own.
    qint64 stamp();

    // The longest a sender may take to revoke a message.
    static constexpr qint64 kRevokeWindowMs = 120'000;
    // The longest after sending that a text message may still be edited (inclusive).
    static constexpr qint64 kModifyWindowMs = 604'800'000;

private:
    NimMessage store(const QString &sender, const QString &senderClientId, NimConversationType type,
                     const QString &target, NimMessage message, bool countUnread, const QStringList &extraRecipients);
    bool visible(const StoredMessage &stored, const QString &viewer, qint64 until) const;
    // The stored message the viewer's request names, when the viewer may see it.
    StoredMessage *findVisible(const QString &viewer, const QString &key, const QString &serverId);
    // The sender's message of that client id under the key, stored before.
    const StoredMessage *findResent(const QString &sender, const QString &key, const QString &clientId) const;
    StoredMessage *findStored(const QString &key, const QString &serverId, const QString &clientId);
    const StoredMessage *findStored(const QString &key, const QString &serverId, const QString &clientId) const;
    qint64 nextTime();
    // Notes the attachment's file of the message at byKey_[key][index], if it has one.
    void indexFile(const QString &key, std::size_t index, const NimMessage &message);
    void load();
    void save(const StoredMessage &stored);

    ImServiceSide &side_;
    ServiceStore *store_;
    std::map<QString, std::vector<StoredMessage>> byKey_;
    // (key, sender, client id) -> index in byKey_[key]; messages are only ever appended there.
    std::map<std::tuple<QString, QString, QString>, std::size_t> byClientId_;
    std::multimap<QString, std::pair<QString, std::size_t>> byFileKey_; // file key -> (key, index)
    std::map<std::pair<QString, QString>, qint64> clearedAt_; // (account, key) -> cleared up to
    qint64 lastTime_ = 0;
    qint64 nextServerId_ = 10'000'000'001;
};

} // namespace orvane
