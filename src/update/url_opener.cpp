/*
 * Passes outside links to the system browser after checking them. openExternalUrl() parses and
 * checks the text, then returns either the opener's task or one that fails.
 */
#include "update/url_opener.h"

#include <QDesktopServices>

namespace orvane {
namespace {

class DesktopUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<void> open(QUrl url) override
    {
        if (!QDesktopServices::openUrl(url))
            throw UrlOpenFailure(QStringLiteral("the system did not open the link"));
        co_return;
    }
};

// The co_return makes this a coroutine, so the exception is kept in the task and reaches whoever
// awaits it. Thrown in openExternalUrl(), which is no coroutine, it would escape from the call
// itself.
QCoro::Task<void> refuseExternalUrl()
{
    throw UrlOpenFailure(QStringLiteral("not an http(s) link"));
    co_return;
}

} // namespace

std::shared_ptr<UrlOpener> desktopUrlOpener() { return std::make_shared<DesktopUrlOpener>(); }

bool externalUrlAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QCoro::Task<void> openExternalUrl(UrlOpener &opener, QString url)
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!externalUrlAllowed(parsed))
        return refuseExternalUrl();
    return opener.open(parsed);
}

} // namespace orvane
