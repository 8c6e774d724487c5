/*
 * Holds the client's construction, its small helpers and the factory that hands it out as a
 * CoreClient.
 */
#include "core/api/io_core_client.h"

#include "core/transport/core_exception.h"
#include "core/base/notice_watch.h"

namespace orvane {

IoCoreClient::IoCoreClient(QString apiBase, TimerSource &timers)
    : transport_(std::make_unique<CoreTransport>(std::move(apiBase), timers))
{
}

IoCoreClient::~IoCoreClient() = default;

QString IoCoreClient::absoluteUrl(const QString &path) const { return absoluteUrlFor(apiBase(), path); }

// The arrow matters: this resets the CoreTransport's connections, whereas transport_.reset() would
// delete the transport and leave later calls a null pointer.
void IoCoreClient::resetTransport() { transport_->reset(); }

QString IoCoreClient::pathId(const QString &id) { return encodePathSegment(id); }

JsonRequest IoCoreClient::request(const char *method, QString path, std::optional<QString> bearer,
                                  std::optional<Json> body, TextPairs query)
{
    // The initialisers are positional and must follow JsonRequest's member order; the last member
    // stays empty.
    return JsonRequest{QString::fromLatin1(method), std::move(path), std::move(bearer), std::move(body),
                       std::move(query), {}};
}

std::shared_ptr<CoreClient> createCoreClient(const QString &apiBase)
{
    installTeamClearNoticeWatch();
    installMemoryWipeWatch();
    return std::make_shared<IoCoreClient>(apiBase);
}

void resetCoreTransport(CoreClient &client) { client.resetTransport(); }

} // namespace orvane
