#pragma once

#include "core/async/wait_scope.h"
#include "imsdk_client/service_link.h"

#include <chrono>
#include <map>
#include <memory>

namespace orvane {

class ImServiceSide;
class TimerSource;
class WireSession;

// A link to an IM service in the same process: the client's frames go straight to a
// WireSession of that service, and its answers and pushes come back on later turns of the
// event loop, in order, as they would over a socket. Uploads move in four steps of
// kUploadStep on the injected timers, so a running upload can be watched and cancelled.
class InProcessLink final : public ServiceLink
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kUploadStep{20};

    InProcessLink(std::shared_ptr<ImServiceSide> service, TimerSource &timers);
    ~InProcessLink() override;

    QCoro::Task<WireAnswer> call(QString method, Json params) override;
    QCoro::Task<NimResult<QString>> upload(QByteArray bytes, QString name, QString scene,
                                           std::shared_ptr<LinkUpload> control) override;
    QCoro::Task<NimResult<QByteArray>> download(QString url) override;
    bool ownsFileUrl(const QString &url) const override;
    void drop() override;

    // The service ends the connection as a network would lose it: the client hears lost().
    void breakConnection();

private:
    struct Pending;
    void ensureSession();
    void take(const QByteArray &frame);

    std::shared_ptr<ImServiceSide> service_;
    TimerSource &timers_;
    std::unique_ptr<WireSession> session_;
    std::map<qint64, std::shared_ptr<Pending>> pending_;
    qint64 nextId_ = 1;
    WaitScope waits_;
};

} // namespace orvane
