/*
 * Starts one ranged GET per link at the same moment and measures what each delivers. The reply
 * signals, the budget timer and stop() all finish a probe through end(), which fixes its result
 * and drops its reply. When the last probe is over, done_ settles, and scores() gives the speeds
 * that rankUpdateLinks() sorts by.
 */
#include "update/download/update_link_probes.h"

#include "core/transport/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>

namespace orvane {

UpdateLinkProbes::UpdateLinkProbes(QNetworkAccessManager &http, const QStringList &links, TimerSource &timers,
                                   Clock &clock, std::chrono::milliseconds budget, qint64 probeBytes, QObject *parent)
    : QObject(parent), clock_(clock), probeBytes_(probeBytes), startedAt_(clock.nowMicros())
{
    // Running out of budget counts the bytes that came so far, so a slow link still gets a score;
    // stop() leaves unfinished probes without one.
    budget_ = timers.createTimer([this] {
        for (int i = 0; i < int(probes_.size()); ++i)
            end(i, true);
    });
    budget_->start(budget);
    probes_.resize(std::size_t(links.size()));
    for (int i = 0; i < int(links.size()); ++i) {
        QNetworkRequest request(QUrl(links.at(i)));
        useHttp1(request);
        request.setRawHeader("accept-encoding", "identity");
        // Both ends of a range are included: 262144 probe bytes become "bytes=0-262143".
        request.setRawHeader("range", "bytes=0-" + QByteArray::number(probeBytes - 1));
        QNetworkReply *reply = http.get(request);
        probes_[std::size_t(i)].reply = reply;
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, i] { onHead(i); });
        connect(reply, &QNetworkReply::readyRead, this, [this, i] { onReadyRead(i); });
        connect(reply, &QNetworkReply::finished, this, [this, i] { onFinished(i); });
    }
    // An empty list has no probe whose end() could settle done_, so it settles here.
    settleWhenAllOver();
}

// The replies are children of the access manager, so without this they would go on loading after
// the probes are gone.
UpdateLinkProbes::~UpdateLinkProbes() { stop(); }

std::vector<std::optional<double>> UpdateLinkProbes::scores() const
{
    std::vector<std::optional<double>> scores;
    for (const Probe &probe : probes_) {
        if (!probe.scored || probe.bytes <= 0) {
            scores.emplace_back();
            continue;
        }
        // A probe that ended within the clock's resolution still ranks: at least 1 µs.
        const double seconds = double(std::max<Instant>(probe.endedAt - startedAt_, 1)) / 1e6;
        // startedAt_ is shared, so connecting counts as well: 262144 bytes by 0.5 s score 524288.
        scores.emplace_back(double(probe.bytes) / seconds);
    }
    return scores;
}

void UpdateLinkProbes::stop()
{
    if (budget_)
        budget_->stop();
    for (int i = 0; i < int(probes_.size()); ++i)
        end(i, false);
    done_.settle();
}

void UpdateLinkProbes::onHead(int index)
{
    Probe &probe = probes_[std::size_t(index)];
    if (probe.over || !probe.reply)
        return;
    const int status = probe.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means none was reported, and the probe goes on. A 200 ignores the range and sends
    // the whole body, which onReadyRead() still ends at probeBytes_.
    if (status > 0 && status != 200 && status != 206)
        end(index, false);
}

void UpdateLinkProbes::onReadyRead(int index)
{
    Probe &probe = probes_[std::size_t(index)];
    if (probe.over || !probe.reply)
        return;
    probe.bytes += probe.reply->readAll().size(); // counted, not kept
    if (probe.bytes >= probeBytes_)
        end(index, true);
}

void UpdateLinkProbes::onFinished(int index)
{
    Probe &probe = probes_[std::size_t(index)];
    if (probe.over || !probe.reply)
        return;
    // Bytes left in the buffer count first. They may reach the limit and end the probe, which
    // clears its reply, hence the second check before error() is read.
    onReadyRead(index);
    if (probe.over)
        return;
    end(index, probe.reply->error() == QNetworkReply::NoError);
}

void UpdateLinkProbes::end(int index, bool counts)
{
    Probe &probe = probes_[std::size_t(index)];
    if (probe.over)
        return;
    // The first ending wins: later calls return above, so a score and its time never change.
    probe.over = true;
    probe.scored = counts;
    probe.endedAt = clock_.nowMicros();
    if (QNetworkReply *reply = probe.reply) {
        probe.reply = nullptr;
        // abort() emits finished synchronously, so the connections go first; deleteLater because
        // this may run inside one of the reply's own signals.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    settleWhenAllOver();
}

void UpdateLinkProbes::settleWhenAllOver()
{
    if (std::all_of(probes_.begin(), probes_.end(), [](const Probe &p) { return p.over; })) {
        if (budget_)
            budget_->stop();
        done_.settle();
    }
}

// Links without a score are left out: scores {none, 200, 500, 200} for a, b, c, d give c, b, d.
QStringList rankUpdateLinks(const QStringList &links, const std::vector<std::optional<double>> &scores)
{
    std::vector<int> order;
    for (int i = 0; i < int(links.size()); ++i) {
        if (std::size_t(i) < scores.size() && scores[std::size_t(i)])
            order.push_back(i);
    }
    if (order.empty())
        return links.isEmpty() ? QStringList() : QStringList{links.first()};
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return *scores[std::size_t(a)] > *scores[std::size_t(b)]; });
    QStringList ranked;
    for (int i : order)
        ranked.append(links.at(i));
    return ranked;
}

} // namespace orvane

#include "moc_update_link_probes.cpp"
