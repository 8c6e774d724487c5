/*
 * Implements the settable link, which stores a client and an offline flag and signals only when a
 * setter really changes one of them.
 */
#include "core/api/live_link.h"

namespace orvane {

LiveLink::~LiveLink() = default;

HeldLiveLink::HeldLiveLink(std::shared_ptr<CoreClient> client, bool offline, QObject *parent)
    : LiveLink(parent), client_(std::move(client)), offline_(offline)
{
}

void HeldLiveLink::setCoreClient(std::shared_ptr<CoreClient> client)
{
    // Compares the pointers, so setting the same client object again stays silent.
    if (client_ == client)
        return;
    // Stored before the signal, so a directly connected slot that calls coreClient() already gets
    // the new one.
    client_ = std::move(client);
    Q_EMIT coreClientChanged();
}

void HeldLiveLink::setOffline(bool offline)
{
    if (offline_ == offline)
        return;
    offline_ = offline;
    Q_EMIT offlineChanged(offline);
}

} // namespace orvane

#include "moc_live_link.cpp"
