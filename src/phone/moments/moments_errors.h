#pragma once

#include <QString>
#include <exception>

namespace orvane {

// The user texts of failed moments calls. Each phone screen words its failures its own way:
// the timeline speaks of loading, the detail of permissions and missing moments, the compose
// page of picture limits. A server message is shown only redacted.
QString momentsTimelineError(const std::exception_ptr &failure);
QString momentDetailError(const std::exception_ptr &failure);
QString momentCreateError(const std::exception_ptr &failure);

} // namespace orvane
