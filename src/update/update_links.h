#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// A package link made absolute: an http(s) link as it is, else the trimmed base (one trailing
// "/" removed) joined with the path by exactly one "/".
QString joinUpdateUrl(const QString &base, const QString &path);

// The links a package can be fetched from: an absolute link alone, else the link on the API
// base and then on each mirror base, blanks skipped and repeats dropped, in that order.
QStringList updateDownloadUrls(const QString &url, const QString &apiBase, const QStringList &mirrors = {});

// The brand's download page: "https://" + its web site host + "/download"; empty when the
// brand has no web site.
QString officialDownloadUrl();
// The application-store link; this build has none, so it is the official download page.
QString updateStoreTapUrl();

} // namespace orvane
