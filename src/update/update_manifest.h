#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// What the update service announces as the latest release of a platform and channel.
struct UpdateManifest
{
    QString version; // trimmed, a valid semantic version
    QString url;     // trimmed, absolute or relative to the API base
    QString sha256;  // "" when the manifest names none
    qint64 size = 0; // package bytes; 0 when not given or unreadable
    QString notes;

    QString sizeLabel() const;

    // The manifest of a decoded document; none when it is not an object or breaks a rule
    // (no version or url, a version that is not semantic, a schema other than 1 or 2).
    static std::optional<UpdateManifest> tryParse(const Json &value);

    bool operator==(const UpdateManifest &) const = default;
};

// The JSON object of a reply body; none when the body is not strict UTF-8, not JSON or not an
// object.
std::optional<Json> decodeUpdateJson(const QByteArray &body);

} // namespace orvane
