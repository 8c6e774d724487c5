#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

class PersonNameBook;
struct ConversationSummary;
struct NameBookFriend;

// Conversations whose notifications are muted: "t:" + team id, "p:" + account id.
class NotifyMuteBook
{
public:
    // The trimmed, lower-cased id behind "t:" (team) or "p:"; empty for a blank id.
    static QString key(bool team, const QString &id);

    // Adds the row's key when the row is muted, removes it otherwise.
    void remember(const ConversationSummary &row);
    bool contains(const QString &key) const { return keys_.contains(key); }
    void clear() { keys_.clear(); }
    qsizetype size() const { return keys_.size(); }

private:
    QSet<QString> keys_;
};

// Team titles by team key. Clearing it clears the person name book as well.
class NotifyTitleBook
{
public:
    explicit NotifyTitleBook(PersonNameBook &names) : names_(names) {}

    // The trimmed, lower-cased id: the key of teams here and of people in the name book.
    static QString key(const QString &id);

    // Keeps a title that is neither blank nor "群聊"; otherwise forgets the team's title.
    void rememberTeam(const QString &teamId, const std::optional<QString> &title);
    std::optional<QString> titleOf(const QString &teamId) const;
    void clear();

private:
    PersonNameBook &names_;
    QMap<QString, QString> titles_;
};

// Notification counts and fold keys per conversation key; a fold key is the conversation
// key, a line feed and more text.
class NotifyFoldLedger
{
public:
    void record(const QString &conversationKey, const QString &detail);
    int countOf(const QString &conversationKey) const { return counts_.value(conversationKey); }
    bool hasFold(const QString &foldKey) const { return folds_.contains(foldKey); }

    // Forgets one conversation's count and folds.
    void reset(const QString &conversationKey);
    void resetAll();

private:
    QMap<QString, int> counts_;
    QSet<QString> folds_;
};

// The notification books of the process, filled while conversations are read and emptied
// at every IM sign-out.
class NotifyRuntimeBooks
{
public:
    static NotifyRuntimeBooks &instance();

    explicit NotifyRuntimeBooks(PersonNameBook &names);

    NotifyMuteBook &muteBook() { return mute_; }
    NotifyTitleBook &titleBook() { return titles_; }
    NotifyFoldLedger &foldLedger() { return folds_; }
    // IM conversation ids whose notifications were read, without repeats, oldest first.
    const QStringList &pendingReads() const { return pendingReads_; }

    void resetFold(const QString &nimConversationId);
    void resetRuntimeCache();
    void rememberTitles(const QList<ConversationSummary> &rows);
    void rememberFriends(const QList<NameBookFriend> &friends, bool replaceRoster);

private:
    PersonNameBook &names_;
    NotifyMuteBook mute_;
    NotifyTitleBook titles_;
    NotifyFoldLedger folds_;
    QStringList pendingReads_;
};

// The process-wide books' entry points.
void resetNotifyFold(const QString &nimConversationId);
void resetNotifyRuntimeCache();
void rememberNotifyTitles(const QList<ConversationSummary> &rows);
void rememberNotifyFriends(const QList<NameBookFriend> &friends, bool replaceRoster = false);

} // namespace orvane
