/*
 * Keeps the process-wide flag that holds sending, and watches the system's interfaces for the link
 * going down or coming back. LinkProbe runs a probe at once and then every period; tick reduces
 * the names to up or down, compares that with the last state and calls onEdge on a change. The
 * probe reports only through that callback and does not touch the flag itself.
 */
#include "core/transport/network_link.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <algorithm>

namespace orvane {

NetworkLink &NetworkLink::instance()
{
    static NetworkLink *link = new NetworkLink; // lives for the whole process
    return *link;
}

void NetworkLink::holdSend()
{
    // Holds are not counted: after two holds, one release frees sending.
    if (sendHeld_)
        return;
    sendHeld_ = true;
    Q_EMIT changed(true);
}

void NetworkLink::releaseSend()
{
    if (!sendHeld_)
        return;
    sendHeld_ = false;
    Q_EMIT changed(false);
}

QString linkEdgeText(LinkEdge edge)
{
    switch (edge) {
    case LinkEdge::None: return QStringLiteral("LinkEdge.none");
    case LinkEdge::Lost: return QStringLiteral("LinkEdge.lost");
    case LinkEdge::Recovered: return QStringLiteral("LinkEdge.recovered");
    }
    return QStringLiteral("LinkEdge.none");
}

LinkEdge linkEdgeBetween(std::optional<bool> lastUp, bool up)
{
    // Probes reading up, down, down, up give None, Lost, None, Recovered.
    if (!lastUp)
        return LinkEdge::None;
    if (!*lastUp && up)
        return LinkEdge::Recovered;
    if (*lastUp && !up)
        return LinkEdge::Lost;
    return LinkEdge::None;
}

bool linkUpFromInterfaceNames(const QStringList &names)
{
    for (const QString &name : names) {
        const QString normal = name.trimmed().toLower();
        // " Lo0 " becomes "lo0" and does not count, while "wlan0" does; an empty list means down.
        if (!normal.isEmpty() && !normal.startsWith(QLatin1String("lo")))
            return true;
    }
    return false;
}

QStringList usableLinkNames(const QList<LinkInterface> &interfaces)
{
    QStringList names;
    for (const LinkInterface &entry : interfaces) {
        // An interface without addresses is not usable, as any_of over an empty list is false.
        const bool usable = std::any_of(entry.addresses.cbegin(), entry.addresses.cend(),
                                        [](const QHostAddress &address) {
                                            return !address.isLoopback() && !address.isLinkLocal();
                                        });
        if (usable && !names.contains(entry.name))
            names.append(entry.name);
    }
    return names;
}

QStringList currentLinkNames()
{
    QList<LinkInterface> interfaces;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &system : all) {
        LinkInterface entry{system.humanReadableName(), {}};
        const QList<QNetworkAddressEntry> entries = system.addressEntries();
        for (const QNetworkAddressEntry &address : entries)
            entry.addresses.append(address.ip());
        interfaces.append(entry);
    }
    return usableLinkNames(interfaces);
}

QCoro::Task<QStringList> probeCurrentLinkNames()
{
    co_return currentLinkNames();
}

// Shared with each running tick, so a probe that finishes after the LinkProbe is gone still has
// valid state to check.
struct LinkProbe::State
{
    LinkNamesProbe probe;
    std::function<void(LinkEdge)> onEdge;
    std::optional<bool> lastUp;
    qint64 generation = 0;
};

LinkProbe::LinkProbe(LinkNamesProbe probe, std::function<void(LinkEdge)> onEdge,
                     std::chrono::milliseconds interval, TimerSource &timers)
    : state_(std::make_shared<State>()), interval_(interval), timers_(timers)
{
    state_->probe = std::move(probe);
    state_->onEdge = std::move(onEdge);
}

LinkProbe::~LinkProbe() { stop(); }

std::optional<bool> LinkProbe::lastUp() const { return state_->lastUp; }

void LinkProbe::start()
{
    if (timer_)
        return;
    // Timers are one-shot: each firing arms the next period before it probes.
    timer_ = timers_.createTimer([this] {
        if (!timer_)
            return;
        timer_->start(interval_);
        tick(state_);
    });
    timer_->start(interval_);
    tick(state_);
}

void LinkProbe::stop()
{
    // Makes probes in flight stale. lastUp is kept, so the first probe after a restart can report
    // an edge against the state before the stop.
    ++state_->generation;
    if (timer_) {
        timer_->stop();
        timer_.reset();
    }
}

QCoro::Task<void> LinkProbe::tick(std::shared_ptr<State> state)
{
    const qint64 generation = state->generation;
    QStringList names;
    try {
        names = co_await state->probe();
    } catch (...) {
        // lastUp stays too, so up, a failed probe, then down still reports Lost.
        co_return; // no information: nothing changes
    }
    // The generation moved during the wait, so stop() was called and this result must neither be
    // recorded nor reported.
    if (state->generation != generation)
        co_return;
    const bool up = linkUpFromInterfaceNames(names);
    const LinkEdge edge = linkEdgeBetween(state->lastUp, up);
    // Recorded before onEdge runs, so a callback that asks lastUp() sees the new state.
    state->lastUp = up;
    if (edge != LinkEdge::None && state->onEdge)
        state->onEdge(edge);
}

} // namespace orvane

#include "moc_network_link.cpp"
