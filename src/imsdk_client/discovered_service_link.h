#pragma once

#include "core/async/one_shot.h"
#include "core/transport/http1_client.h"
#include "imsdk_client/service_link.h"

#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>
#include <optional>

namespace orvane {

class TimerSource;

// A link whose address is found on first use: the configured link address when it is one,
// else the first address that discovery answers. Until an address is found every call answers
// as an unreachable service does, and the next call tries again.
class DiscoveredServiceLink final : public ServiceLink
{
    Q_OBJECT
public:
    DiscoveredServiceLink(QString nimLinkUrl, QString nimLbsUrl, TimerSource &timers);
    ~DiscoveredServiceLink() override;

    QCoro::Task<WireAnswer> call(QString method, Json params) override;
    QCoro::Task<NimResult<QString>> upload(QByteArray bytes, QString name, QString scene,
                                           std::shared_ptr<LinkUpload> control) override;
    QCoro::Task<NimResult<QByteArray>> download(QString url) override;
    bool ownsFileUrl(const QString &url) const override;
    void drop() override;

private:
    // The link to the found address; null while none is found.
    QCoro::Task<ServiceLink *> inner();

    QString nimLinkUrl_;
    QString nimLbsUrl_;
    TimerSource &timers_;
    Http1Client network_;
    std::unique_ptr<ServiceLink> inner_;
    // Open while a discovery runs: later callers wait for it rather than start their own.
    std::optional<OneShot> discovering_;
};

} // namespace orvane
