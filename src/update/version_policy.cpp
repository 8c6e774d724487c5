/*
 * Parses semantic versions and decides how urgent a newer one is. Everything rests on
 * parseVersion(), which throws on bad text; tryParseVersion() turns that into an empty result. The
 * comparisons use only the three numbers, and updateUrgency() builds its answer from
 * compareVersions() and isRequired().
 */
#include "update/version_policy.h"

#include <QRegularExpression>

namespace orvane {
namespace {

const QRegularExpression &versionPattern()
{
    // Anchored on the whole text: a plain "$" would also accept a trailing line feed.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})"
        "(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?")));
    return pattern;
}

// Compared and not subtracted, since unsigned 1 - 2 would wrap to a large positive number.
int versionNumberOrder(quint32 a, quint32 b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

QString runningVersion() { return QString::fromLatin1(kRunningVersion); }

VersionFormatError::VersionFormatError(QString source)
    : FormatException(QStringLiteral("version")), source_(std::move(source))
{
}

QString VersionFormatError::textForm() const
{
    // A refused text can be of any length, so it is cut to 129 characters here, one over the
    // limit; source() still returns it whole.
    return QStringLiteral("FormatException: version (%1)").arg(source_.left(kVersionMaxLength + 1));
}

Version parseVersion(const QString &text)
{
    // Checked first, so the pattern never runs over a longer text.
    if (text.size() > kVersionMaxLength)
        throw VersionFormatError(text);
    const QRegularExpressionMatch match = versionPattern().match(text);
    if (!match.hasMatch())
        throw VersionFormatError(text);
    // At most nine digits each: always within quint32.
    return {match.capturedView(1).toUInt(), match.capturedView(2).toUInt(), match.capturedView(3).toUInt(), text};
}

std::optional<Version> tryParseVersion(const QString &text)
{
    try {
        return parseVersion(text);
    } catch (const VersionFormatError &) {
        return std::nullopt;
    }
}

int compareCore(const Version &a, const Version &b)
{
    // The first part that differs decides: for 1.2.9 against 1.3.0 the majors tie, the minors give
    // -1, and the patches are not looked at.
    if (const int major = versionNumberOrder(a.major, b.major))
        return major;
    if (const int minor = versionNumberOrder(a.minor, b.minor))
        return minor;
    return versionNumberOrder(a.patch, b.patch);
}

int compareVersions(const QString &text, const QString &running)
{
    // The running version is parsed just as strictly, so a bad one throws too.
    return compareCore(parseVersion(text), parseVersion(running));
}

bool isRequired(const QString &text, const QString &running)
{
    const Version remote = parseVersion(text);
    const Version local = parseVersion(running);
    // The order has to be tested as well, since an older 0.9.0 also differs from 1.0.8 in its
    // major number.
    return compareCore(remote, local) > 0 && (remote.major != local.major || remote.minor != local.minor);
}

UpdateUrgency updateUrgency(const QString &text, const QString &running)
{
    // With 1.0.8 running, 1.0.8-rc.1 gives None, 1.0.9 gives Optional, and both 1.1.0 and 2.0.0
    // give Required.
    if (compareVersions(text, running) <= 0)
        return UpdateUrgency::None;
    return isRequired(text, running) ? UpdateUrgency::Required : UpdateUrgency::Optional;
}

} // namespace orvane
