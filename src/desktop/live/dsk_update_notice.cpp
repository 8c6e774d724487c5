/*
 * Turns an update manifest into a toast and remembers its trimmed version, so a repeat yields
 * none.
 */
#include "desktop/live/dsk_update_notice.h"

namespace orvane {

std::optional<DskNotice> DskUpdateAnnouncer::take(const std::optional<UpdateManifest> &manifest, UpdateUrgency urgency)
{
    if (!manifest)
        return std::nullopt;
    const QString version = manifest->version.trimmed();
    if (version.isEmpty() || announced_.contains(version))
        return std::nullopt;
    // The version alone is the key: a later change of urgency does not announce it again.
    announced_.insert(version);
    DskNotice notice;
    notice.title = QStringLiteral("版本更新");
    notice.body = QStringLiteral("发现新版本 ") + version;
    notice.level = urgency == UpdateUrgency::Required ? DskNoticeLevel::urgent : DskNoticeLevel::normal;
    return notice;
}

} // namespace orvane
