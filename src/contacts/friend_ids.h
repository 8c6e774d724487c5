#pragma once

#include "core/base/json.h"

#include <QtGlobal>
#include <optional>

namespace orvane {

// A friend-request id from outside: a positive integer, or a positive number without a
// fraction taken as that integer; none for anything else (a numeric text included).
std::optional<qint64> friendIdOfJson(const Json &value);

} // namespace orvane
