#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

// A team operation code from any JSON value: an integer as it is, another number truncated
// toward zero, a text trimmed and read as a decimal whole number; none for anything else.
std::optional<int> opeCode(const Json &value);

// The display line of a team notification ("有成员加入群聊", "群资料已更新：周末", ...) for
// an operation code of any JSON type; "群通知" for an unknown or missing code. `detail` is
// the team name that an information update carries.
QString teamNoticeLine(const Json &code, const std::optional<QString> &detail = std::nullopt);

} // namespace orvane
