#pragma once

#include <QObject>
#include <memory>

namespace orvane {

class CoreClient;

// What a signed-in page follows of the run that opened it: the product-server client, which a
// session refresh replaces, and whether the run is offline. Pages read both when they act and
// listen for changes; they never keep a copy taken when they were built.
class LiveLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LiveLink() override;

    virtual const std::shared_ptr<CoreClient> &coreClient() const = 0;
    virtual bool offline() const = 0;

Q_SIGNALS:
    void offlineChanged(bool offline);
    void coreClientChanged();
};

// A link whose client and offline flag are set by its owner: for a page opened without a home
// (a test, a tool window), and for hosts that relay a link of their own.
class HeldLiveLink final : public LiveLink
{
    Q_OBJECT

public:
    explicit HeldLiveLink(std::shared_ptr<CoreClient> client = {}, bool offline = false, QObject *parent = nullptr);

    const std::shared_ptr<CoreClient> &coreClient() const override { return client_; }
    bool offline() const override { return offline_; }

    void setCoreClient(std::shared_ptr<CoreClient> client);
    void setOffline(bool offline);

private:
    std::shared_ptr<CoreClient> client_;
    bool offline_ = false;
};

} // namespace orvane
