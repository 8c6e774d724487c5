#pragma once

#include "core/base/running_version.h"
#include "core/transport/errors.h"
#include "lumet/update_urgency.h"

#include <QString>
#include <optional>

namespace orvane {

// kRunningVersion as text.
QString runningVersion();

// A text that is no semantic version (or is longer than any version we accept). Its message
// is "version"; the refused text travels with it.
class VersionFormatError : public FormatException
{
public:
    explicit VersionFormatError(QString source);
    const QString &source() const { return source_; }
    QString textForm() const override;

private:
    QString source_;
};

// One parsed semantic version. Pre-release and build parts are checked but play no part in
// ordering, so 1.0.9-rc.1, 1.0.9 and 1.0.9+94 are the same core version.
struct Version
{
    quint32 major = 0;
    quint32 minor = 0;
    quint32 patch = 0;
    QString raw; // the text exactly as parsed

    const QString &toString() const { return raw; }
    bool operator==(const Version &) const = default;
};

inline constexpr int kVersionMaxLength = 128;

// Strict: no leading zeros, no missing parts, no "v", no surrounding blanks (callers trim).
// Fails with VersionFormatError.
Version parseVersion(const QString &text);
// None where parseVersion fails with VersionFormatError.
std::optional<Version> tryParseVersion(const QString &text);

// -1, 0 or 1 by major, then minor, then patch.
int compareCore(const Version &a, const Version &b);
// The text against the running version; fails with VersionFormatError when it does not parse.
int compareVersions(const QString &text, const QString &running = runningVersion());
// Newer than the running version and differing from it in major or minor.
bool isRequired(const QString &text, const QString &running = runningVersion());
// The policy: not newer is none, a newer major or minor is required, a newer patch optional.
// Nothing else (a "required" flag of a manifest included) changes it. Fails with
// VersionFormatError.
UpdateUrgency updateUrgency(const QString &text, const QString &running = runningVersion());

} // namespace orvane
