#pragma once

#include "im/table/conversation_diff.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace orvane {

class PersonNameBook;

// The rows a conversation list shows, fed with whole shots from the IM SDK's local database,
// the IM cloud and the product server, merged by sequence number. Every change goes out on
// `updates` before the call that made it returns; listeners read the rows, never keep them.
class LocalConversationTable : public QObject
{
    Q_OBJECT
public:
    explicit LocalConversationTable(QObject *parent = nullptr);
    // Rows are shown with the names the book knows.
    explicit LocalConversationTable(const PersonNameBook &book, QObject *parent = nullptr);

    const ConversationRows &rows() const { return rows_; }
    const ConversationTableMerge &merge() const { return merge_; }
    bool disposed() const { return disposed_; }

    // Applies the list's unread holds to the shot, merges it and announces the diff, an
    // ignored one included.
    void offer(const ConversationIngestFlags &flags, const QList<ConversationSummary> &rows,
               ConversationTableRole role, qint64 seq);
    // Shows every row with the names the book knows now; announces only a change.
    void restampDisplayNames();
    // Removes the rows the test matches and answers how many; announces only a removal.
    int dropWhere(const std::function<bool(const ConversationSummary &)> &test);
    // Puts a list's own edit of the rows (a cleared unread count, a removed or restored row) in
    // place of the rows, so the next shot merges over it; announces nothing (the list repaints).
    void replaceRows(ConversationRows rows)
    {
        rows_ = std::move(rows);
        merge_.forgetShot();
    }
    // Ends the announcements; later shots are still merged.
    void dispose() { disposed_ = true; }

Q_SIGNALS:
    void updates(const orvane::ConversationTableDiff &diff);

private:
    void announce(const ConversationTableDiff &diff);

    const PersonNameBook &book_;
    ConversationRows rows_;
    ConversationTableMerge merge_;
    bool disposed_ = false;
};

// The teams whose profile the product server said it does not have: their rows are not asked
// about again until the team loads or is opened anew.
class TeamHydrateMisses
{
public:
    // Ignores a blank id.
    void remember(const QString &teamId);
    void forget(const QString &teamId);
    bool contains(const QString &teamId) const { return ids_.contains(teamId.trimmed()); }
    const QSet<QString> &ids() const { return ids_; }

private:
    QSet<QString> ids_;
};

} // namespace orvane
