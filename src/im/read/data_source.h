#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Where the read model reads conversations and messages from.
enum class OvixDataSource
{
    Auto,  // local, then nim, then core
    Local, // the IM SDK's local database
    Nim,   // the IM service's cloud through the SDK
    Core,  // the product server
};

// "auto", "local", "nim", "core".
QString ovixDataSourceName(OvixDataSource source);
// "OvixDataSource." followed by the name.
QString ovixDataSourceText(OvixDataSource source);

// The source a text names, trimmed and case-blind; none for anything else.
std::optional<OvixDataSource> parseOvixDataSource(const std::optional<QString> &text);

struct DataSourceChoice
{
    OvixDataSource source = OvixDataSource::Auto;

    bool operator==(const DataSourceChoice &) const = default;
};

// The stored choice when there is one; else the build's default source when it names one;
// else local when localDefault is set; else auto.
DataSourceChoice resolveOvixDataSource(bool localDefault, std::optional<OvixDataSource> stored);

} // namespace orvane
