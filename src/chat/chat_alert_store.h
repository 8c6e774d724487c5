#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// The sound and banner switches of one conversation; both on unless the user turned them off.
struct ChatAlertPrefs
{
    bool sound = true;
    bool banner = true;

    bool operator==(const ChatAlertPrefs &) const = default;
};

// Whether a new message of the conversation plays the message sound.
struct ChatAlertDecision
{
    bool playSound = true;

    bool operator==(const ChatAlertDecision &) const = default;
};

// "1,0": sound first, "1" on and "0" off.
QString encodeChatAlertPrefs(const ChatAlertPrefs &prefs);
// A missing or empty text is both on; each position reads "0" as off, anything else as on.
ChatAlertPrefs decodeChatAlertPrefs(const std::optional<QString> &text);

// A muted conversation never plays; otherwise the sound switch decides. The banner switch
// is only kept and shown.
ChatAlertDecision decideChatAlert(bool muted, const ChatAlertPrefs &prefs);

// "<prefix>.chat_alert.<account or guest>.<conversation key>".
QString chatAlertStorageKey(const QString &accountId, const QString &conversationKey);

// The alert switches of every conversation, per account, with a copy in memory. Callers
// other than conversations pass a fixed key of their own ("friend_request").
class ChatAlertStore
{
public:
    static ChatAlertStore &instance();

    explicit ChatAlertStore(std::shared_ptr<SecureStorage> storage);
    ~ChatAlertStore();

    // From memory when known; otherwise read, decoded and remembered. A failed read answers
    // both on and remembers nothing. Never fails.
    QCoro::Task<ChatAlertPrefs> load(QString accountId, QString conversationKey);
    // Remembers, then writes; a failed write is dropped.
    QCoro::Task<void> save(QString accountId, QString conversationKey, ChatAlertPrefs prefs);
    // Forgets the memory copy and the stored value; a failed delete is dropped.
    QCoro::Task<void> forget(QString accountId, QString conversationKey);

private:
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    QHash<QString, ChatAlertPrefs> prefs_;
};

} // namespace orvane
