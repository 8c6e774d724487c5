#include "im/table/local_conversation_table.h"

#include "contacts/person_name_book.h"

namespace orvane {

LocalConversationTable::LocalConversationTable(QObject *parent)
    : LocalConversationTable(PersonNameBook::instance(), parent)
{
}

LocalConversationTable::LocalConversationTable(const PersonNameBook &book, QObject *parent)
    : QObject(parent), book_(book), merge_(book)
{
}

void LocalConversationTable::offer(const ConversationIngestFlags &flags, const QList<ConversationSummary> &rows,
                                   ConversationTableRole role, qint64 seq)
{
    if (!flags.unreadHolds || flags.unreadHolds->isEmpty()) {
        announce(merge_.apply(rows_, flags, rows, role, seq));
        return;
    }
    // The shot is copied only when a hold changes one of its rows.
    const UnreadHoldIndex index(*flags.unreadHolds);
    QList<ConversationSummary> held = rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!index.mayHold(rows.at(i)))
            continue;
        ConversationSummary applied = applyUnreadHold(rows.at(i), *flags.unreadHolds);
        if (applied != rows.at(i))
            held[i] = std::move(applied);
    }
    announce(merge_.apply(rows_, flags, std::move(held), role, seq));
}

void LocalConversationTable::restampDisplayNames()
{
    int changed = 0;
    for (ConversationRow &row : rows_) {
        ConversationSummary shown = presentConversationName(*row, *row, book_);
        if (shown == *row)
            continue;
        row = shareConversationRow(std::move(shown));
        ++changed;
    }
    if (changed == 0)
        return;
    merge_.forgetShot();
    ConversationTableDiff diff = ConversationTableDiff::ignored(rows_, ConversationTableRole::Sync);
    diff.changed = true;
    diff.updated = changed;
    announce(diff);
}

int LocalConversationTable::dropWhere(const std::function<bool(const ConversationSummary &)> &test)
{
    const int removed = int(rows_.removeIf([&test](const ConversationRow &row) { return test(*row); }));
    if (removed > 0) {
        merge_.forgetShot();
        ConversationTableDiff diff = ConversationTableDiff::ignored(rows_, ConversationTableRole::Sync);
        diff.changed = true;
        diff.removed = removed;
        announce(diff);
    }
    return removed;
}

void LocalConversationTable::announce(const ConversationTableDiff &diff)
{
    if (!disposed_)
        Q_EMIT updates(diff);
}

void TeamHydrateMisses::remember(const QString &teamId)
{
    const QString id = teamId.trimmed();
    if (!id.isEmpty())
        ids_.insert(id);
}

void TeamHydrateMisses::forget(const QString &teamId) { ids_.remove(teamId.trimmed()); }

} // namespace orvane

#include "moc_local_conversation_table.cpp"
