#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <memory>

namespace orvane {

class NimSdk;

// One content-free signal for everything the IM SDK learns that may change what the read
// model shows: conversation syncs that finished or failed, conversations created, changed,
// deleted or read elsewhere (cloud and local), and messages received, modified or revoked.
class RoamSyncSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~RoamSyncSignals() override;

Q_SIGNALS:
    // One signal per SDK event, with no coalescing; nothing is replayed to late listeners.
    void onRefresh();
};

// The signals of the process's SDK. It subscribes at construction, before any sign-in,
// and stays subscribed for its whole life, across sign-outs and account switches.
class SdkRoamSync final : public RoamSyncSignals
{
    Q_OBJECT
public:
    explicit SdkRoamSync(NimSdk &sdk, QObject *parent = nullptr);
    ~SdkRoamSync() override;

    // How many of the SDK's streams it listens to (fifteen unless one refused).
    int subscriptionCount() const { return int(subscriptions_.size()); }

private:
    void kick();
    void streamFailed(int code, const QString &desc);
    void keep(const QMetaObject::Connection &connection, const char *stream);

    QList<QMetaObject::Connection> subscriptions_;
};

std::unique_ptr<SdkRoamSync> createRoamSync(NimSdk &sdk);

} // namespace orvane
