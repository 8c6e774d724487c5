#pragma once

#include "core/transport/errors.h"
#include "update/update_fetch.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class TimerSource;

// A check that got no usable answer: "fetch failed" or "bad manifest".
class UpdateCheckException : public Failure
{
public:
    using Failure::Failure;
    QString textForm() const override;
};

enum class ManualUpdateStatus { Idle, Checking, UpToDate, Available, Failed };

struct ManualUpdateOutcome
{
    ManualUpdateStatus status = ManualUpdateStatus::Idle;
    std::optional<UpdateManifest> manifest; // for Available

    bool operator==(const ManualUpdateOutcome &) const = default;
};

inline constexpr std::chrono::milliseconds kUpdateCheckTimeout{3'000};

// Asks the update service for the latest release of a platform and channel. Works before
// sign-in: the request carries no session token.
class UpdateClient
{
public:
    // One manifest request; fetchUpdateJson on the client's timers unless replaced.
    using Fetcher = std::function<QCoro::Task<UpdateFetchResult>(QUrl uri, std::chrono::milliseconds timeout)>;

    UpdateClient(QString apiBase, std::chrono::milliseconds timeout, Fetcher fetcher);

    const QString &apiBase() const { return apiBase_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

    // <API base>/api/update/<platform>/<channel>/latest, each segment percent-encoded. Fails
    // with CoreException for an empty, "." or ".." segment.
    QUrl latestUri(const QString &channel, const QString &platform) const;

    // The manifest, or none when the service has no release here (404). Fails with
    // UpdateCheckException("fetch failed") when the request failed and ("bad manifest") when a
    // 200 holds no valid manifest.
    QCoro::Task<std::optional<UpdateManifest>> fetchLatest(QString channel, QString platform) const;
    // Available with a manifest newer than the running version; UpToDate when there is none or
    // it is not newer; Failed on any failure. Never fails itself.
    QCoro::Task<ManualUpdateOutcome> checkManual(QString channel, QString platform) const;

    QString absoluteDownloadUrl(const QString &url) const;
    QStringList downloadUrls(const QString &url) const;

private:
    QString apiBase_;
    std::chrono::milliseconds timeout_;
    Fetcher fetcher_;
};

// The client on the API base: a 3 s limit, each request on a client of its own.
std::shared_ptr<UpdateClient> createUpdateClient(QString apiBase, TimerSource &timers);
std::shared_ptr<UpdateClient> createUpdateClient(QString apiBase);

} // namespace orvane
