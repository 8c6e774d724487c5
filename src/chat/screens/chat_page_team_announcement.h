#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// 64-bit FNV-1a over the UTF-16 code units of the text, as 16 lower-case hexadecimal digits.
QString announcementContentHash(const QString &text);

// What a team conversation does about its announcement: prompt it (with its hash), forget the
// team's seen entry (the announcement was cleared), or nothing.
struct AnnouncementPromptDecision
{
    enum class Action { None, Prompt, Forget };
    Action action = Action::None;
    QString hash;

    bool operator==(const AnnouncementPromptDecision &) const = default;
};

// The hash is prompted only when it equals none of the three it is already known by: the page's
// last prompt, this device's seen entry and the server's seen mark (read on another device).
AnnouncementPromptDecision decideAnnouncementPrompt(const std::optional<QString> &text, bool isTeam,
                                                    const std::optional<QString> &lastPrompted,
                                                    const std::optional<QString> &seenLocal,
                                                    const std::optional<QString> &seenServer);

using AnnouncementSeenMap = QHash<QString, QString>; // team id -> hash

// The hashes of the announcements each account has seen, per team.
class AnnouncementSeenStore
{
public:
    explicit AnnouncementSeenStore(std::shared_ptr<SecureStorage> storage);
    ~AnnouncementSeenStore();

    // An empty map when nothing is stored or the read fails.
    QCoro::Task<AnnouncementSeenMap> load(QString accountId);
    // Writes after any earlier write; a failed write is dropped.
    QCoro::Task<void> save(QString accountId, AnnouncementSeenMap map);

private:
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
};

// The store over the program's secure storage.
std::shared_ptr<AnnouncementSeenStore> createAnnouncementSeenStore();

} // namespace orvane
