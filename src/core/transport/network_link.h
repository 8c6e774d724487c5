#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Whether sending is held because the network link went down. One per process.
class NetworkLink : public QObject
{
    Q_OBJECT
public:
    static NetworkLink &instance();

    bool sendHeld() const { return sendHeld_; }
    // Both notify only when the flag really changes.
    void holdSend();
    void releaseSend();

Q_SIGNALS:
    void changed(bool sendHeld);

private:
    NetworkLink() = default;
    bool sendHeld_ = false;
};

inline NetworkLink &networkLink() { return NetworkLink::instance(); }

enum class LinkEdge { None, Lost, Recovered };

// "LinkEdge.none", "LinkEdge.lost", "LinkEdge.recovered".
QString linkEdgeText(LinkEdge edge);

// The edge between the state seen by the previous completed probe (none before the first)
// and the state seen now: the first probe only records.
LinkEdge linkEdgeBetween(std::optional<bool> lastUp, bool up);

// Whether a list of usable interface names means the link is up: some name, trimmed and
// lower-cased, is not empty and does not begin with "lo" (loopback, and Windows'
// "Local Area Connection" / "Loopback Pseudo-Interface" names).
bool linkUpFromInterfaceNames(const QStringList &names);

struct LinkInterface
{
    QString name;
    QList<QHostAddress> addresses;
};

// The names of the interfaces with at least one address that is neither loopback nor
// link-local, once each, in the given order.
QStringList usableLinkNames(const QList<LinkInterface> &interfaces);

// usableLinkNames over the system's interfaces.
QStringList currentLinkNames();

using LinkNamesProbe = std::function<QCoro::Task<QStringList>()>;

// The default probe: currentLinkNames, asynchronously.
QCoro::Task<QStringList> probeCurrentLinkNames();

// Lists the usable interfaces every `interval` and reports when the link goes down or comes
// back. Nothing is sent to any server. A probe that fails reports nothing; a probe still in
// flight when the watch is stopped is ignored.
class LinkProbe
{
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    LinkProbe(LinkNamesProbe probe, std::function<void(LinkEdge)> onEdge,
              std::chrono::milliseconds interval = kInterval, TimerSource &timers = systemTimers());
    ~LinkProbe();

    LinkProbe(const LinkProbe &) = delete;
    LinkProbe &operator=(const LinkProbe &) = delete;

    // Starts the period and probes once at once; nothing when already started.
    void start();
    // Stops the period; a probe in flight is ignored. A stopped probe can start again.
    void stop();

    bool isRunning() const { return timer_ != nullptr; }
    std::optional<bool> lastUp() const;

private:
    struct State;
    static QCoro::Task<void> tick(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::chrono::milliseconds interval_;
    TimerSource &timers_;
    std::unique_ptr<Timer> timer_;
};

} // namespace orvane
