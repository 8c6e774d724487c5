/*
 * Binds the client to one CoreTransport and offers free functions that work through CoreClient, so
 * callers need no concrete type.
 */
#include "core/io_core_client.h"

#include "core/notice_watch.h"

namespace orvane {

IoCoreClient::IoCoreClient(QString apiBase, TimerSource &timers)
    : transport_(std::make_unique<CoreTransport>(std::move(apiBase), timers))
{
}

IoCoreClient::~IoCoreClient() = default;

QString IoCoreClient::absoluteUrl(const QString &path) const { return absoluteUrlFor(apiBase(), path); }

void IoCoreClient::resetTransport() { transport_->reset(); }

std::shared_ptr<CoreClient> createCoreClient(const QString &apiBase)
{
    // Both watches are installed before the client is built, ahead of any request it sends.
    installTeamClearNoticeWatch();
    installMemoryWipeWatch();
    return std::make_shared<IoCoreClient>(apiBase);
}

void resetCoreTransport(CoreClient &client) { client.resetTransport(); }

} // namespace orvane
