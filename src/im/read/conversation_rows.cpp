/*
 * Wraps conversation rows in shared pointers, unwraps them again and sorts such lists. Sorting
 * moves pointers only, so each row object survives a reordering. The result may share rows with
 * its input, which is fine because the rows are const.
 */
#include "im/read/conversation_rows.h"

#include "im/read/nim_conversation_mapping.h"

namespace orvane {

ConversationRow shareConversationRow(ConversationSummary row)
{
    return std::make_shared<const ConversationSummary>(std::move(row));
}

ConversationRows shareConversationRows(QList<ConversationSummary> rows)
{
    ConversationRows shared;
    shared.reserve(rows.size());
    // A list nobody else holds can give its rows away. Looping over a shared one by mutable
    // reference would first copy the whole list, so its rows are copied singly instead.
    if (rows.isDetached()) {
        for (ConversationSummary &row : rows)
            shared.append(shareConversationRow(std::move(row)));
    } else {
        for (const ConversationSummary &row : std::as_const(rows))
            shared.append(shareConversationRow(row));
    }
    return shared;
}

QList<ConversationSummary> conversationValues(const ConversationRows &rows)
{
    QList<ConversationSummary> values;
    values.reserve(rows.size());
    for (const ConversationRow &row : rows)
        values.append(*row);
    return values;
}

ConversationRows sortConversationRows(const ConversationRows &rows)
{
    // Lists are mostly in order already (a merge keeps the order, one row moves at a time):
    // one pass over neighbours settles that without sorting.
    bool ordered = true;
    for (qsizetype i = 1; i < rows.size() && ordered; ++i)
        ordered = compareConversationRecency(*rows.at(i - 1), *rows.at(i)) <= 0;
    if (ordered)
        return rows;
    // Reached only when some neighbouring pair is out of order; the result lists old positions in
    // their new order.
    const QList<qsizetype> order = conversationRecencyOrder(
        rows.size(), [&rows](qsizetype i) -> const ConversationSummary & { return *rows.at(i); });
    bool inOrder = true;
    for (qsizetype i = 0; i < order.size() && inOrder; ++i)
        inOrder = order.at(i) == i;
    if (inOrder)
        return rows;
    ConversationRows sorted;
    sorted.reserve(rows.size());
    for (const qsizetype at : order)
        sorted.append(rows.at(at));
    return sorted;
}

} // namespace orvane
