#pragma once

#include <QString>
#include <exception>

namespace orvane {

// The user text of a failed friends call (finding people, asking, answering requests), by the
// reply's HTTP status: the server's own words where they help, fixed texts where they do not.
// A failure that got no reply at all says the network is away. Every text taken from the
// server or a failure passes through redact().
QString friendlyError(const std::exception_ptr &failure);

} // namespace orvane
