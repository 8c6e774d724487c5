#pragma once

#include "core/base/json.h"

namespace orvane {

// The read receipt of one message.
struct MessageReadReceipt
{
    bool available = false;
    int readCount = 0;
    int total = 0;
    bool allRead = false;

    bool operator==(const MessageReadReceipt &) const = default;
};

// A read-receipt object of the product server; a non-number count fails with JsonParseError.
MessageReadReceipt parseMessageReadReceipt(const Json &map);

} // namespace orvane
