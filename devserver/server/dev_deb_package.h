#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// A small Debian package made in memory, for trying the client's update download and its
// hand-over to the system's package installer: an ar archive holding "debian-binary" (2.0),
// control.tar.gz (one control file) and data.tar.gz (one note under /usr/share/doc).
// Its package name is kDevTestPackageName, never the client's own, so that installing it by
// mistake replaces nothing.
inline constexpr const char *kDevTestPackageName = "orvane-dev-test-update";

// `version` is a Debian version text (digits and dots here); `mtimeSeconds` stamps every entry.
QByteArray devTestDebPackage(const QString &version, qint64 mtimeSeconds);

} // namespace orvane
