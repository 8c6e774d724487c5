/*
 * Finds the service's address on first use, builds a WebSocket link to it and forwards calls,
 * uploads and downloads there. Each of these goes through inner(), which returns the existing
 * link, waits for a discovery already running or starts one. Once made, the inner link is kept for
 * the life of this object; a failed discovery leaves nothing behind, so a later call can try
 * again.
 */
#include "imsdk_client/discovered_service_link.h"

#include "imsdk/nim_codes.h"
#include "imsdk_client/net/im_link_url.h"
#include "imsdk_client/net/websocket_service_link.h"

#include <QPointer>

namespace orvane {

namespace {
QString discoveredUnreachableText() { return QStringLiteral("IM service not reachable"); }
} // namespace

DiscoveredServiceLink::DiscoveredServiceLink(QString nimLinkUrl, QString nimLbsUrl, TimerSource &timers)
    : nimLinkUrl_(std::move(nimLinkUrl)), nimLbsUrl_(std::move(nimLbsUrl)), timers_(timers)
{
}

DiscoveredServiceLink::~DiscoveredServiceLink() = default;

QCoro::Task<ServiceLink *> DiscoveredServiceLink::inner()
{
    // This object may be destroyed during a wait, so no member is touched after one until this
    // pointer has been checked.
    QPointer<DiscoveredServiceLink> self(this);
    while (!inner_ && discovering_) {
        // A copy, because the run that finishes resets discovering_ before it wakes the waiters.
        const OneShot running = *discovering_;
        co_await running.wait();
        if (!self)
            co_return nullptr;
        if (!inner_)
            co_return nullptr; // that discovery found nothing; this call fails with it
    }
    if (inner_)
        co_return inner_.get();
    OneShot done;
    discovering_ = done;
    const std::optional<QUrl> url = co_await resolveImLinkUrl(nimLinkUrl_, nimLbsUrl_, network_, timers_);
    if (!self)
        co_return nullptr;
    // Cleared before the waiters wake, so after a failure the next new call starts its own
    // discovery instead of waiting on a finished one.
    discovering_.reset();
    if (url) {
        auto link = std::make_unique<WebSocketServiceLink>(*url, timers_);
        // The sink and the lost signal are wired before inner_ is set, so no caller gets a link
        // whose pushes or loss would go unheard.
        link->setPushSink(sink());
        connect(link.get(), &ServiceLink::lost, this, &ServiceLink::lost);
        inner_ = std::move(link);
    }
    done.settle();
    co_return inner_.get();
}

QCoro::Task<WireAnswer> DiscoveredServiceLink::call(QString method, Json params)
{
    ServiceLink *link = co_await inner();
    // Null also covers this object having been destroyed during the wait, so this branch uses no
    // member.
    if (!link)
        co_return WireAnswer::failure(nimcode::kNotConnected, discoveredUnreachableText());
    // The sink may have been set after the inner link was made.
    link->setPushSink(sink());
    co_return co_await link->call(std::move(method), std::move(params));
}

QCoro::Task<NimResult<QString>> DiscoveredServiceLink::upload(QByteArray bytes, QString name, QString scene,
                                                              std::shared_ptr<LinkUpload> control)
{
    ServiceLink *link = co_await inner();
    if (!link)
        co_return NimResult<QString>::failure(nimcode::kNotConnected, discoveredUnreachableText());
    co_return co_await link->upload(std::move(bytes), std::move(name), std::move(scene), std::move(control));
}

bool DiscoveredServiceLink::ownsFileUrl(const QString &url) const
{
    // Before discovery no address is known to be the service's own.
    return inner_ && inner_->ownsFileUrl(url);
}

QCoro::Task<NimResult<QByteArray>> DiscoveredServiceLink::download(QString url)
{
    ServiceLink *link = co_await inner();
    if (!link)
        co_return NimResult<QByteArray>::failure(nimcode::kNotConnected, discoveredUnreachableText());
    co_return co_await link->download(std::move(url));
}

// Ends the connection but keeps the inner link, so the next call uses the same address without a
// new discovery. A discovery still running isn't stopped.
void DiscoveredServiceLink::drop()
{
    if (inner_)
        inner_->drop();
}

} // namespace orvane

#include "moc_discovered_service_link.cpp"
