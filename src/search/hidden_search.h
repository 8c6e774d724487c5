#pragma once

#include "core/api/core_client.h"
#include "im/read/nim_read_port.h"
#include "search/local_message_scan.h"
#include "search/search_records.h"

#include <QCoro/QCoroTask>

namespace orvane {

// The product server's message search answers at most this many hits.
inline constexpr int kSearchCloudLimit = 50;

// One query looked up at once in the local message store (hidden conversations too), the
// friend and joined-team directories and the product server's message search, joined into
// one snapshot. The query comes trimmed and not empty. A directory that cannot be read gives
// no hits; a failed cloud search counts as unavailable ("error"), one refused with "tier" is
// not applicable. Fails with SearchOvertaken when the ticket was overtaken; the client and
// the port must outlive the call.
QCoro::Task<SearchSnapshot> runHiddenSearch(QString token, CoreClient &client, NimReadPort &readPort, QString query,
                                            QString accid, SearchContext context = {});

} // namespace orvane
