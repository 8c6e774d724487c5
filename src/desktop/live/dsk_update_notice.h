#pragma once

#include "desktop/ports/dsk_port_records.h"
#include "lumet/update_urgency.h"
#include "update/update_manifest.h"

#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// The toast of a newly found update: each version once per run.
class DskUpdateAnnouncer
{
public:
    // The notice to show for this manifest, or none when it has no version or the version
    // was announced already.
    std::optional<DskNotice> take(const std::optional<UpdateManifest> &manifest, UpdateUrgency urgency);

private:
    QSet<QString> announced_;
};

} // namespace orvane
