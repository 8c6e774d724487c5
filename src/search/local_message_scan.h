#pragma once

#include "core/base/time_source.h"
#include "im/read/nim_read_port.h"
#include "search/search_records.h"
#include "search/search_ticket.h"

#include <QCoro/QCoroTask>
#include <chrono>

namespace orvane {

// The bounds of the local scan.
inline constexpr int kSearchConversations = 50;
inline constexpr Instant kSearchWindowMicros = Instant(90) * 24 * 3600 * 1000 * 1000;
inline constexpr int kSearchMessagesPerConversation = 300;
inline constexpr int kSearchPageSize = 100;
inline constexpr int kSearchLocalHits = 100;
inline constexpr std::chrono::milliseconds kSearchPageLimit{3000};

// What one search works with; null members take the program's own clock and timers. The
// ticket tells a search that a newer one overtook it.
struct SearchContext
{
    const Clock *clock = nullptr;
    TimerSource *timers = nullptr;
    SearchTicket ticket;
};

// Searches the message bodies of the 50 newest conversations of the IM service's local
// store (hidden ones too), one conversation after the other, each back to 90 days and at most
// 300 messages, in pages of at most 100 read from the local store only. A failed listing gives
// an empty scan; a page that fails or takes longer than 3 s ends only its conversation's walk.
// Fails with SearchOvertaken before a page read once the ticket is overtaken.
QCoro::Task<LocalMessageScan> scanLocalMessages(NimReadPort &readPort, QString query, QString accid,
                                                SearchContext context = {});

} // namespace orvane
