/*
 * Builds the address of the latest-release request, sends it through the injected fetcher and
 * turns the answer into a manifest, none or an exception. fetchLatest passes copies of the
 * client's settings to a free coroutine, which does the waiting and the parsing. checkManual wraps
 * that same task and folds its result or exception into a status. The client changes none of its
 * own fields after construction.
 */
#include "update/update_client.h"

#include "core/transport/core_url.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "update/update_links.h"
#include "update/update_versions.h"

namespace orvane {
namespace {

// The parameters are taken by value since a coroutine keeps them in its own frame, where they stay
// valid across the wait.
QCoro::Task<std::optional<UpdateManifest>> fetchLatestWith(UpdateClient::Fetcher fetcher, std::optional<QUrl> uri,
                                                           std::chrono::milliseconds timeout)
{
    // No address means that latestUri() threw. Throwing here, inside the coroutine, stores the
    // failure in the task, so the caller meets it at co_await just like a failed request.
    if (!uri)
        throw UpdateCheckException(QStringLiteral("fetch failed"));
    const UpdateFetchResult result = co_await fetcher(*uri, timeout);
    switch (result.kind) {
    case UpdateFetchKind::NotFound:
        co_return std::nullopt;
    case UpdateFetchKind::Failed:
        throw UpdateCheckException(QStringLiteral("fetch failed"));
    case UpdateFetchKind::Ok:
        break;
    }
    std::optional<UpdateManifest> manifest = UpdateManifest::tryParse(result.object);
    if (!manifest)
        throw UpdateCheckException(QStringLiteral("bad manifest"));
    co_return manifest;
}

QCoro::Task<ManualUpdateOutcome> manualOutcomeOf(QCoro::Task<std::optional<UpdateManifest>> fetch)
{
    try {
        std::optional<UpdateManifest> manifest = co_await std::move(fetch);
        // A manifest that is not newer is dropped and counts as UpToDate, so an outcome that
        // carries a manifest is Available.
        if (manifest && isRemoteNewer(manifest->version))
            co_return ManualUpdateOutcome{ManualUpdateStatus::Available, std::move(manifest)};
        co_return ManualUpdateOutcome{ManualUpdateStatus::UpToDate, std::nullopt};
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("manual update check: ") + failureText(failure));
        co_return ManualUpdateOutcome{ManualUpdateStatus::Failed, std::nullopt};
    }
}

} // namespace

QString UpdateCheckException::textForm() const
{
    return QStringLiteral("UpdateCheckException(") + message() + QLatin1Char(')');
}

UpdateClient::UpdateClient(QString apiBase, std::chrono::milliseconds timeout, Fetcher fetcher)
    : apiBase_(std::move(apiBase)), timeout_(timeout), fetcher_(std::move(fetcher))
{
}

QUrl UpdateClient::latestUri(const QString &channel, const QString &platform) const
{
    // Platform "windows" and channel "stable" give /api/update/windows/stable/latest: the platform
    // comes first in the path but second in the parameter list.
    const QString path = QStringLiteral("/api/update/") + encodePathSegment(platform) + QLatin1Char('/')
        + encodePathSegment(channel) + QStringLiteral("/latest");
    return buildCoreUrl(apiBase_, path, {});
}

QCoro::Task<std::optional<UpdateManifest>> UpdateClient::fetchLatest(QString channel, QString platform) const
{
    std::optional<QUrl> uri;
    try {
        // latestUri() throws on a bad segment, and this function is no coroutine, so the exception
        // would leave the call itself. checkManual() calls it before manualOutcomeOf() has entered
        // its try block, and would then fail instead of answering Failed.
        uri = latestUri(channel, platform);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update check: ") + failureText(failure));
    }
    // Everything the request needs is copied: the call may outlive the client.
    return fetchLatestWith(fetcher_, std::move(uri), timeout_);
}

QCoro::Task<ManualUpdateOutcome> UpdateClient::checkManual(QString channel, QString platform) const
{
    return manualOutcomeOf(fetchLatest(std::move(channel), std::move(platform)));
}

QString UpdateClient::absoluteDownloadUrl(const QString &url) const { return joinUpdateUrl(apiBase_, url); }

QStringList UpdateClient::downloadUrls(const QString &url) const { return updateDownloadUrls(url, apiBase_); }

std::shared_ptr<UpdateClient> createUpdateClient(QString apiBase, TimerSource &timers)
{
    // The timers are captured by reference and must outlive the client as well as the requests
    // started through it.
    return std::make_shared<UpdateClient>(
        std::move(apiBase), kUpdateCheckTimeout,
        [&timers](QUrl uri, std::chrono::milliseconds timeout) { return fetchUpdateJson(uri, timeout, timers); });
}

std::shared_ptr<UpdateClient> createUpdateClient(QString apiBase)
{
    return createUpdateClient(std::move(apiBase), systemTimers());
}

} // namespace orvane
