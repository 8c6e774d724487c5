/*
 * Turns data sources into names and back, and picks the source in effect. The parser compares its
 * input with the names ovixDataSourceName gives, so renaming a source there also changes which
 * texts parse.
 */
#include "im/read/data_source.h"

// The build may name a default source for accounts without a stored choice; none here.
#ifndef ORVANE_DEFAULT_DATA_SOURCE
#define ORVANE_DEFAULT_DATA_SOURCE ""
#endif

namespace orvane {

QString ovixDataSourceName(OvixDataSource source)
{
    switch (source) {
    case OvixDataSource::Auto: return QStringLiteral("auto");
    case OvixDataSource::Local: return QStringLiteral("local");
    case OvixDataSource::Nim: return QStringLiteral("nim");
    case OvixDataSource::Core: return QStringLiteral("core");
    }
    return QStringLiteral("auto");
}

QString ovixDataSourceText(OvixDataSource source)
{
    return QStringLiteral("OvixDataSource.") + ovixDataSourceName(source);
}

std::optional<OvixDataSource> parseOvixDataSource(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // " NIM " becomes "nim" and matches; the prefixed form from ovixDataSourceText does not parse
    // back.
    const QString normal = text->trimmed().toLower();
    if (normal.isEmpty())
        return std::nullopt;
    for (OvixDataSource source : {OvixDataSource::Auto, OvixDataSource::Local, OvixDataSource::Nim,
                                  OvixDataSource::Core}) {
        if (ovixDataSourceName(source) == normal)
            return source;
    }
    return std::nullopt;
}

DataSourceChoice resolveOvixDataSource(bool localDefault, std::optional<OvixDataSource> stored)
{
    // A stored Auto is a choice too: it ends the search here, and localDefault is not asked.
    if (stored)
        return {*stored};
    // A default text that names no source falls through to localDefault.
    if (auto built = parseOvixDataSource(QStringLiteral(ORVANE_DEFAULT_DATA_SOURCE)))
        return {*built};
    return {localDefault ? OvixDataSource::Local : OvixDataSource::Auto};
}

} // namespace orvane
