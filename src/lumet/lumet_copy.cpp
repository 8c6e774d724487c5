/*
 * Turns byte counts into short labels and fills the placeholders of the host's text templates.
 */
#include "lumet/lumet_copy.h"

#include <array>

namespace orvane {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const std::array<const char *, 3> units{"KB", "MB", "GB"};
    double value = double(bytes);
    std::size_t unit = 0;
    // The first division stands before the loop so that unit 0 already means KB: 1536 becomes 1.5
    // and reads "1.5 KB".
    value /= 1024;
    // The second condition stops at GB, so units is not indexed past its end and larger values
    // just grow in GB.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString LumetCopy::titleFor(const QString &version) const
{
    return QString(titleTemplate).replace(QLatin1String("{v}"), version);
}

QString LumetCopy::badgeOptionalFor(const QString &version) const
{
    return QString(badgeOptionalTemplate).replace(QLatin1String("{v}"), version);
}

QString LumetCopy::sizeFor(qint64 bytes) const
{
    return QString(sizeTemplate).replace(QLatin1String("{size}"), formatBytes(bytes));
}

} // namespace orvane
