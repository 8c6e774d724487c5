/*
 * Turns the link of an update package into the addresses it can be fetched from, and picks the
 * page a user is sent to. updateDownloadUrls() goes through joinUpdateUrl() for a relative link,
 * once for each base that is not blank. updateStoreTapUrl() falls back on officialDownloadUrl()
 * while the store link is blank.
 */
#include "update/update_links.h"

#include "core/base/brand.h"

namespace orvane {
namespace {

bool updateLinkIsAbsolute(const QString &link)
{
    return link.startsWith(QLatin1String("http://")) || link.startsWith(QLatin1String("https://"));
}

// No application store is known to this build.
const char kUpdateStoreUrl[] = "";

} // namespace

QString joinUpdateUrl(const QString &base, const QString &path)
{
    const QString link = path.trimmed();
    if (updateLinkIsAbsolute(link))
        return link;
    QString root = base.trimmed();
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return link.startsWith(QLatin1Char('/')) ? root + link : root + QLatin1Char('/') + link;
}

QStringList updateDownloadUrls(const QString &url, const QString &apiBase, const QStringList &mirrors)
{
    const QString link = url.trimmed();
    if (updateLinkIsAbsolute(link))
        return {link};
    QStringList out;
    QStringList bases{apiBase};
    bases += mirrors;
    for (const QString &base : bases) {
        if (base.trimmed().isEmpty())
            continue;
        const QString joined = joinUpdateUrl(base, link);
        if (!out.contains(joined))
            out << joined;
    }
    return out;
}

QString officialDownloadUrl()
{
    const QString host = BrandCopy::website();
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host + QStringLiteral("/download");
}

QString updateStoreTapUrl()
{
    const QString store = QString::fromLatin1(kUpdateStoreUrl).trimmed();
    return store.isEmpty() ? officialDownloadUrl() : store;
}

} // namespace orvane
