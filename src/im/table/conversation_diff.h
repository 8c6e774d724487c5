#pragma once

#include "core/records/conversation_summary.h"
#include "im/read/conversation_rows.h"
#include "im/read/conversation_table_shot.h"
#include "im/read/unread_hold.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class PersonNameBook;

// What a list hands in with every shot it offers its table.
struct ConversationIngestFlags
{
    // The list's own holds, changed in place when a newer message ends one; none: no holds.
    UnreadHoldMap *unreadHolds = nullptr;
    // By product-server conversation id: what the user set here, over what any source says.
    QHash<qint64, bool> stickTopOverrides;
    QHash<qint64, bool> muteOverrides;
    // Until the stored stick-top set is loaded, a row keeps the pin it shows.
    bool stickTopsRestored = false;
    // A row the shot lacks stays while this answers true (the list's hidden conversations).
    std::function<bool(const ConversationSummary &)> keep;
};

// What one change did to a table. `rows` is the table's own list, valid until its next change:
// read it, do not keep it.
struct ConversationTableDiff
{
    const ConversationRows *rowList = nullptr;
    bool changed = false;
    int added = 0;
    int updated = 0;
    int removed = 0;
    bool reordered = false;
    ConversationTableRole role = ConversationTableRole::Sync;

    const ConversationRows &rows() const { return *rowList; }
    // A shot that changed nothing.
    static ConversationTableDiff ignored(const ConversationRows &rows, ConversationTableRole role);
};

// The key by which an incoming row finds the row it replaces: "team:<team id>" with its case,
// "p2p:<account>" lower-cased, or "id:<id>" for a row with neither.
QString conversationTableRowKey(const ConversationSummary &row);

// The last-message time a row keeps when two reads report it: the earlier of the two for the
// same last message (the first report is the true one), the later for different messages; the
// one present when the other is absent; `a`'s on a tie.
std::optional<Instant> pinnedConversationSortAt(const ConversationSummary &a, const ConversationSummary &b);

// How successive shots from different sources fold into one table: by sequence number, so a
// late answer changes nothing, and so that local states (a cleared unread count, a pin, a
// mute) survive a shot that is not newer than the row.
class ConversationTableMerge
{
public:
    // The book gives the names rows are shown with.
    explicit ConversationTableMerge(const PersonNameBook &book);

    qint64 lastSeq() const { return lastSeq_; }
    qint64 lastSyncSeq() const { return lastSyncSeq_; }

    // Merges the incoming rows (holds already applied) into `rows` and says what changed. A
    // stale shot, a cache shot after a sync shot and an empty shot change nothing.
    ConversationTableDiff apply(ConversationRows &rows, const ConversationIngestFlags &flags,
                                QList<ConversationSummary> incoming, ConversationTableRole role, qint64 seq);
    // The rows were changed outside a merge: the next shot is merged in full.
    void forgetShot() { memo_.valid = false; }

private:
    // The last shot merged and the row each of its rows became. A shot that repeats it with a
    // few rows changed (a poll, a refresh signal) is merged row by row for those few only.
    struct ShotMemo
    {
        bool valid = false;
        QList<ConversationSummary> incoming;
        ConversationRows merged; // by incoming position
        QHash<qint64, bool> stickTopOverrides;
        QHash<qint64, bool> muteOverrides;
        bool stickTopsRestored = false;
        quint64 names = 0;
    };
    // At most this many changed rows take the short road; more are merged in full.
    static constexpr qsizetype kFewChanges = 32;

    ConversationTableDiff patch(ConversationRows &rows, const ConversationIngestFlags &flags,
                                QList<ConversationSummary> incoming, ConversationTableRole role,
                                ConversationRows *mergedOut) const;
    // The short road; none when the shot does not qualify.
    std::optional<ConversationTableDiff> patchFew(ConversationRows &rows, const ConversationIngestFlags &flags,
                                                  const QList<ConversationSummary> &incoming,
                                                  ConversationTableRole role);
    void remember(const ConversationIngestFlags &flags, QList<ConversationSummary> incoming,
                  ConversationRows merged, const ConversationRows &rows);
    // The row shown for a current row and the incoming row of the same conversation; the
    // current row object itself when nothing shown would change.
    ConversationRow mergedRow(const ConversationRow &current, ConversationSummary incoming,
                              const ConversationIngestFlags &flags) const;
    // A row new to the table, as shown.
    ConversationSummary addedRow(const ConversationSummary &incoming, const ConversationIngestFlags &flags) const;

    const PersonNameBook &book_;
    qint64 lastSeq_ = 0;
    qint64 lastSyncSeq_ = 0;
    ShotMemo memo_;
};

} // namespace orvane
