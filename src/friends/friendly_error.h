#pragma once

#include <QString>
#include <exception>

namespace orvane {

// The user text of a failure of the friend search and friend request calls: a fixed text for
// the statuses people can act on, else what the server said (masked); a failure without a
// reply gives its own description (masked).
QString friendlyError(const std::exception_ptr &failure);

} // namespace orvane
