/*
 * Gives callers with unchecked text answers in place of the exceptions of the version policy, and
 * clamps byte counts before they are formatted.
 */
#include "update/update_versions.h"

#include "lumet/lumet_copy.h"
#include "update/version_policy.h"

namespace orvane {

UpdateUrgency updateUrgencyFor(const QString &text)
{
    try {
        return updateUrgency(text);
    } catch (const VersionFormatError &) {
        return UpdateUrgency::None;
    }
}

bool isRemoteNewer(const QString &text) { return updateUrgencyFor(text) != UpdateUrgency::None; }

bool sameCoreVersion(const QString &a, const QString &b)
{
    // Two texts that do not parse are never the same version, even when they are identical.
    const auto left = tryParseVersion(a);
    const auto right = tryParseVersion(b);
    return left && right && compareCore(*left, *right) == 0;
}

QString formatByteSize(qint64 bytes) { return formatBytes(qMax<qint64>(bytes, 0)); }

} // namespace orvane
