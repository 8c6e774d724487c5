#pragma once

#include "social/moment_rules.h"

#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// The user text of a failed moments call: fixed texts for the statuses a user can act on, the
// server's own (redacted) message for other refusals, the operation's fallback otherwise.
QString dskMomentError(const std::exception_ptr &failure, const QString &fallback);

// The desktop compose screen's names for the shared image check.
inline QString dskMomentExt(const QString &name) { return momentImageExt(name); }
inline constexpr qint64 kDskMomentImageMaxBytes = kMomentImageMaxBytes;
inline constexpr int kDskMomentMaxImages = kMomentMaxImages;
inline std::optional<QString> dskMomentImageError(const QString &name, qint64 size)
{
    return momentImageError(name, size);
}

} // namespace orvane
