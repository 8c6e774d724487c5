#include "conv_cloud_delete_fakes.h"

#include <QCoreApplication>

namespace orvane::test {

QCoro::Task<std::optional<CloudConversationSnapshot>> FakeDeleteSide::probeCall(QString id)
{
    calls.append(QStringLiteral("probe:") + id);
    if (gatedStep == QLatin1String("probe")) {
        if (auto waitFor = gate)
            co_await waitFor->wait();
    }
    co_return probe(id);
}

QCoro::Task<void> FakeDeleteSide::stepCall(QString step, QString id)
{
    calls.append(step + QLatin1Char(':') + id);
    if (gatedStep == step) {
        if (auto waitFor = gate)
            co_await waitFor->wait();
    }
    if (step == QLatin1String("cloud"))
        cloud(id);
    else if (step == QLatin1String("local"))
        local(id);
    else
        core(id);
}

void FakeDeleteSide::openGate()
{
    gatedStep.clear();
    if (auto open = std::exchange(gate, nullptr)) {
        open->settle();
        // The gated call resumes on a later turn: let it finish now, while this fake (which
        // it reads) still exists, not in whichever test spins the loop next.
        QCoreApplication::processEvents();
    }
}

QCoro::Task<QList<PendingCloudDelete>> CountingCloudDeleteStore::load()
{
    ++loads;
    return inner_->load();
}

QCoro::Task<void> CountingCloudDeleteStore::save(QList<PendingCloudDelete> entries)
{
    ++saves;
    return inner_->save(std::move(entries));
}

} // namespace orvane::test
