#pragma once

namespace orvane {

// The version of this program: compared with every version the update service announces and
// reported with every feedback item.
inline constexpr char kRunningVersion[] = "1.0.9+94";

} // namespace orvane
