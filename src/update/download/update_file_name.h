#pragma once

#include <QString>

namespace orvane {

// The file name a downloaded package is kept under: the last non-empty path segment of the
// link with every character but A-Z, a-z, 0-9, ".", "_" and "-" made "_". When that is empty
// or begins with "." (a hidden name, "." or ".."): the brand id, "-", the version and ".deb",
// through the same rule, since the version comes from outside too. Either is cut to its last
// 255 characters.
QString updateFileNameFor(const QString &url, const QString &version);
QString updateFileNameFor(const QString &url, const QString &version, const QString &brandId);

// Every character of `name` outside A-Z, a-z, 0-9, ".", "_" and "-" made "_".
QString updateFileNameCharacters(const QString &name);

} // namespace orvane
