#pragma once

#include "core/core_client.h"
#include "core/core_transport.h"

#include <memory>

namespace orvane {

class IoCoreClient : public CoreClient
{
public:
    explicit IoCoreClient(QString apiBase, TimerSource &timers = systemTimers());
    ~IoCoreClient() override;

    QString absoluteUrl(const QString &path) const override;
    void resetTransport() override;

    const QString &apiBase() const { return transport_->apiBase(); }

protected:
    QCoro::Task<Json> jsonAny(JsonRequest request) { return transport_->jsonAny(std::move(request)); }
    QCoro::Task<Json> json(JsonRequest request) { return transport_->json(std::move(request)); }

private:
    std::unique_ptr<CoreTransport> transport_;
};

} // namespace orvane
