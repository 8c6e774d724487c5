#pragma once

#include "lumet/lumet_view_state.h"

#include <QString>
#include <optional>

namespace orvane {

// The kind of host the program runs as. This build is always Windows (a protocol value the
// update service relies on); the others keep the rules of the update service complete.
enum class UpdateHostPlatform { Ios, Android, Windows, Web, Other };

// The host of a platform tag ("windows" here, see currentPlatformTag); any other tag is Other.
UpdateHostPlatform updateHostPlatformFor(const QString &tag);

// The service's path segment; none for a host it does not serve.
std::optional<QString> updateApiPlatform(UpdateHostPlatform platform);
InstallCapability updateInstallCapability(UpdateHostPlatform platform);

} // namespace orvane
