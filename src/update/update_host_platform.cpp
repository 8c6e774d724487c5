/*
 * Maps host kinds to the service's path segments and to the way an update is installed, and finds
 * the host kind for a tag. A kind without a mapping yields no segment and Unsupported.
 */
#include "update/update_host_platform.h"

namespace orvane {

UpdateHostPlatform updateHostPlatformFor(const QString &tag)
{
    // Searches through updateApiPlatform(), so the tags are spelled in one place and both
    // directions agree. The match is exact: "windows" gives Windows, but "Windows" falls through
    // to Other, which is left out of the list because it has no tag.
    for (UpdateHostPlatform platform : {UpdateHostPlatform::Ios, UpdateHostPlatform::Android,
                                        UpdateHostPlatform::Windows, UpdateHostPlatform::Web}) {
        if (updateApiPlatform(platform) == tag)
            return platform;
    }
    return UpdateHostPlatform::Other;
}

std::optional<QString> updateApiPlatform(UpdateHostPlatform platform)
{
    switch (platform) {
    case UpdateHostPlatform::Ios: return QStringLiteral("ios");
    case UpdateHostPlatform::Android: return QStringLiteral("android");
    case UpdateHostPlatform::Windows: return QStringLiteral("windows");
    case UpdateHostPlatform::Web: return QStringLiteral("web");
    case UpdateHostPlatform::Other: break;
    }
    return std::nullopt;
}

InstallCapability updateInstallCapability(UpdateHostPlatform platform)
{
    switch (platform) {
    case UpdateHostPlatform::Ios: return InstallCapability::Store;
    case UpdateHostPlatform::Android: return InstallCapability::InApp;
    case UpdateHostPlatform::Windows: return InstallCapability::External;
    case UpdateHostPlatform::Web: return InstallCapability::Reload;
    case UpdateHostPlatform::Other: break;
    }
    return InstallCapability::Unsupported;
}

} // namespace orvane
