#pragma once

#include <QString>

namespace orvane {

// The last path segment of a file name or path ("\" counts as "/"), without NUL
// characters; "file" when nothing is left; at most 255 code units.
QString fileNameOnly(const QString &name);

// The lower-cased text after the last dot of fileNameOnly(name); the fallback when there is
// none (no dot, or a dot at the very end); at most 16 code units either way.
QString fileExtOf(const QString &name, const QString &fallback = QStringLiteral("bin"));

} // namespace orvane
