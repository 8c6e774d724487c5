/*
 * Decides from the address alone whether media may be sent on as chat media. The scheme and host
 * are checked first. A media domain is then accepted with any path, while another host must be one
 * of the brand's and have the file under "/files".
 */
#include "im/favourites/favourite_forward_media.h"

#include "core/base/brand.h"

#include <QUrl>

namespace orvane {
namespace {

bool favouriteMediaHostIs(const QString &host, const QString &domain)
{
    // The added dot keeps the match on whole labels: "a.nos.im-service.example" passes,
    // "anos.im-service.example" does not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace

const QStringList &nimMediaDomains()
{
    static const QStringList domains{QStringLiteral("nos.im-service.example"),
                                     QStringLiteral("nosdn.im-service.example"),
                                     QStringLiteral("nim-nosdn.im-service.example")};
    return domains;
}

bool chatMediaUrlAllowed(const QString &url)
{
    // Strict mode rejects a malformed address, where the default mode would try to repair it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return false;
    const QString host = parsed.host().toLower();
    if (parsed.scheme().toLower() != QStringLiteral("https") || host.isEmpty())
        return false;
    for (const QString &domain : nimMediaDomains()) {
        if (favouriteMediaHostIs(host, domain))
            return true;
    }
    // Dot segments are resolved first: "/files/../x" is not under "/files".
    const QString path = parsed.adjusted(QUrl::NormalizePathSegments).path();
    // The closing slash matters: "/files/x" passes but "/filesystem/x" does not.
    const bool filesPath = path == QStringLiteral("/files") || path.startsWith(QStringLiteral("/files/"));
    return filesPath && brandFilesHostAllowed(host);
}

} // namespace orvane
