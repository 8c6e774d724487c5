#pragma once

#include <QString>
#include <exception>

namespace orvane {

// The text form of a failure with secrets masked, for texts that may carry a server's raw
// message.
QString teamAdminFailureText(const std::exception_ptr &failure);

} // namespace orvane
