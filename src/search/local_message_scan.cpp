/*
 * Walks the newest conversations of the local store one after the other and collects the messages
 * whose body contains the query. scanLocalMessages picks the rows and the cut-off time, and
 * walkConversation pages backwards through one row, adding hits and counts to the shared scan.
 * Sorting and cutting the hits comes last, once every walk has ended.
 */
#include "search/local_message_scan.h"

#include "core/async/deadline.h"
#include "im/read/nim_conversation_mapping.h"
#include "search/message_hits.h"

#include <algorithm>

namespace orvane {
namespace {

// Rounds down to whole milliseconds for negative times too: -1 gives -((1 + 999) / 1000) = -1,
// where plain division would give 0.
qint64 scanMillisOf(Instant at)
{
    return at >= 0 ? at / 1000 : -((-at + 999) / 1000);
}

// Holds references into the frame of scanLocalMessages, so each walk must be awaited before that
// frame ends.
struct ConversationWalk
{
    NimReadPort &readPort;
    const QString &needle;
    Instant cutOff;
    TimerSource &timers;
    const SearchTicket &ticket;
    LocalMessageScan &scan;
};

QCoro::Task<void> walkConversation(ConversationWalk walk, ConversationSummary conversation)
{
    int accepted = 0;
    std::optional<Instant> anchor;
    while (accepted < kSearchMessagesPerConversation) {
        walk.ticket.ensureCurrent();
        const int limit = std::min(kSearchPageSize, kSearchMessagesPerConversation - accepted);
        MessagesPage page;
        try {
            page = co_await withTimeout(walk.readPort.listMessages(anchor, conversation, limit, true),
                                        kSearchPageLimit, QStringLiteral("search page"), walk.timers);
        } catch (const SearchOvertaken &) {
            // Rethrown ahead of the catch-all, which would otherwise take an overtaken search for
            // a failed page.
            throw;
        } catch (...) {
            co_return; // this conversation ends here; its hits so far stay
        }
        if (page.items.isEmpty())
            co_return;
        // Items come oldest first, so reading from the back lets the first message before the
        // cut-off end the walk; that message counts as scanned but not as accepted.
        for (auto it = page.items.crbegin(); it != page.items.crend(); ++it) {
            ++walk.scan.messagesScanned;
            if (it->sentAt < walk.cutOff)
                co_return;
            ++accepted;
            // Every text contains the empty string, so without the first test a blank needle would
            // match each message.
            if (!walk.needle.isEmpty() && it->body.toLower().contains(walk.needle))
                walk.scan.hits.append(localHitOf(*it, conversation));
            if (accepted >= kSearchMessagesPerConversation)
                co_return;
        }
        if (!page.hasMore)
            co_return;
        // The next page ends a millisecond before the oldest message read, so that every
        // page is whole and no message is read twice.
        anchor = (scanMillisOf(page.items.front().sentAt) - 1) * 1000;
    }
}

} // namespace

QCoro::Task<LocalMessageScan> scanLocalMessages(NimReadPort &readPort, QString query, QString accid,
                                                SearchContext context)
{
    LocalMessageScan scan;
    const Clock &clock = context.clock ? *context.clock : systemClock();
    TimerSource &timers = context.timers ? *context.timers : systemTimers();
    const QString needle = searchNeedle(query);

    QList<ConversationSummary> rows;
    try {
        rows = co_await readPort.listConversations(true, accid);
    } catch (...) {
        co_return scan;
    }
    rows = sortConversations(rows);
    if (rows.size() > kSearchConversations)
        rows.resize(kSearchConversations);
    const Instant cutOff = clock.nowMicros() - kSearchWindowMicros;

    for (const ConversationSummary &row : rows) {
        co_await walkConversation(ConversationWalk{readPort, needle, cutOff, timers, context.ticket, scan}, row);
        ++scan.conversationsScanned;
    }
    // Sorted before the cut, so that the newest hits are the ones kept.
    sortLocalHits(scan.hits);
    if (scan.hits.size() > kSearchLocalHits)
        scan.hits.resize(kSearchLocalHits);
    co_return scan;
}

} // namespace orvane
