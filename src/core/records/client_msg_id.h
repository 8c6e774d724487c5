#pragma once

#include <QString>

namespace orvane {

class Clock;

// A new client message id: "c", the clock's UTC microseconds since the epoch and a random
// number below 999999, zero-padded to six digits.
QString newClientMsgId(const Clock &clock);

} // namespace orvane
