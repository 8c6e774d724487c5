/*
 * Turns one JSON object into a receipt by reading four keys, with 0 for a count that comes back
 * empty.
 */
#include "core/records/read_receipt.h"

#include "core/base/json_read.h"

namespace orvane {

MessageReadReceipt parseMessageReadReceipt(const Json &map)
{
    MessageReadReceipt receipt;
    receipt.available = readFlag(map, "available");
    receipt.readCount = readIntNumber(map, "read_count").value_or(0);
    receipt.total = readIntNumber(map, "total").value_or(0);
    receipt.allRead = readFlag(map, "all_read");
    return receipt;
}

} // namespace orvane
