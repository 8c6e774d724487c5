#pragma once

#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_team.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvane {

// Everything a local database holds, as plain values: what its store writes and reads back.
struct ClientLocalDbState
{
    QString token;
    bool synced = false;
    QList<NimConversation> conversations;
    QList<NimMessage> messages; // conversation by conversation, each one's oldest first
    QList<NimTeam> joinedTeams;
    QList<NimTeam> otherTeams; // known, but left or never joined
    std::map<QString, qint64> wipeMarks; // team id -> the latest memory-wipe mark applied here

    bool operator==(const ClientLocalDbState &) const = default;
};

// One account's local database on one client: the conversation table, the messages this
// client has seen and the teams it knows, kept apart from the service's cloud copy.
class ClientLocalDb
{
public:
    // The token of the last online sign-in, which an offline sign-in must match.
    QString token;
    // Conversations, messages and teams were pulled from the service at least once.
    bool synced = false;
    // Write the two fields above through these, so that the change is saved.
    void setToken(const QString &value);
    void setSynced(bool value);

    // Called after every change, so that a store can save it.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    ClientLocalDbState exportState() const;
    // Replaces the whole content (no change is reported: this is what was saved).
    void importState(const ClientLocalDbState &state);

    QList<NimConversation> conversations() const; // table order
    std::optional<NimConversation> conversation(const QString &conversationId) const;
    void putConversation(const NimConversation &conversation);
    bool removeConversation(const QString &conversationId);
    int totalUnread() const;

    // Stores the message (replacing the copy with the same server or client id) and moves
    // its conversation; answers the conversation and whether it was new.
    std::pair<NimConversation, bool> noteMessage(const NimMessage &message, bool countUnread);
    void putMessage(const NimMessage &message);
    // Removes the message; its conversation's last message falls back to the one before.
    // Answers the conversation when its last message changed.
    std::optional<NimConversation> removeMessage(const NimMessageRefer &refer, bool *found = nullptr);
    // The message leaves the history and the conversation shows it as revoked.
    std::optional<NimConversation> revokeMessage(const NimMessageRefer &refer, const QString &revokeAccountId);
    // Replaces a stored message's content; answers its conversation when it was the last.
    std::optional<NimConversation> modifyMessage(const NimMessage &message);
    std::optional<NimConversation> clearMessages(const QString &conversationId);

    std::optional<NimMessage> findByClientId(const QString &clientId) const;
    std::optional<NimMessage> find(const NimMessageRefer &refer) const;
    QList<NimMessage> query(const NimMessageListOption &option) const;

    // Also renames the team's conversation after the team; answers it when that changed it.
    std::optional<NimConversation> putTeam(const NimTeam &team, bool joined);
    std::optional<NimTeam> team(const QString &teamId) const;
    QList<NimTeam> joinedTeams(const QList<NimTeamType> &types) const;
    QList<QString> joinedTeamIds() const;

    // The memory-wipe mark this device applied last for each team (the IM service's message
    // clock); sync hands them to the service, which sends again any wipe newer than these.
    const std::map<QString, qint64> &wipeMarks() const { return wipeMarks_; }
    // Keeps the later of the two marks.
    void recordWipeMark(const QString &teamId, qint64 mark);

private:
    void changed();
    void storeMessage(const NimMessage &message);
    std::vector<NimMessage> *messagesOf(const QString &conversationId);
    std::optional<NimConversation> refreshLast(const QString &conversationId);
    // Gives a team conversation the name and avatar of its team when the team is known;
    // answers whether anything changed.
    bool nameAfterTeam(NimConversation &conversation) const;

    std::map<QString, NimConversation> conversations_;
    std::map<QString, std::vector<NimMessage>> messages_;
    std::map<QString, std::pair<NimTeam, bool>> teams_;
    std::function<void()> onChanged_;
    std::map<QString, qint64> wipeMarks_;
};

// The last-message record of a conversation for a message.
NimLastMessage nimLastMessageOf(const NimMessage &message);

} // namespace orvane
