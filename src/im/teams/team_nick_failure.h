#pragma once

#include <QString>
#include <optional>

namespace orvane {

// The user text of a failed change of the own team nickname for an IM result code.
QString teamNickFailureText(std::optional<int> code);

} // namespace orvane
