#pragma once

#include "core/async/one_shot.h"
#include "im/housekeeping/conv_cloud_delete_entry.h"
#include "im/housekeeping/conv_cloud_delete_store.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::test {

// The IM side and the product server as the cloud-delete queue sees them: every call is
// recorded as "probe:<id>", "cloud:<id>", "local:<id>" or "core:<id>", and answers as
// scripted (a throwing script fails the call).
struct FakeDeleteSide
{
    QStringList calls;
    std::function<std::optional<CloudConversationSnapshot>(const QString &)> probe = [](const QString &) {
        return std::optional<CloudConversationSnapshot>(CloudConversationSnapshot{});
    };
    std::function<void(const QString &)> cloud = [](const QString &) {};
    std::function<void(const QString &)> local = [](const QString &) {};
    std::function<void(const QString &)> core = [](const QString &) {};
    // While set, the named step ("probe", "cloud", …) waits for it before answering.
    QString gatedStep;
    std::shared_ptr<OneShot> gate;

    QCoro::Task<std::optional<CloudConversationSnapshot>> probeCall(QString id);
    QCoro::Task<void> stepCall(QString step, QString id);
    // Lets a gated call answer; later calls of that step answer at once.
    void openGate();
};

// A store that counts how often the queue reads and writes it.
class CountingCloudDeleteStore final : public ConvCloudDeleteStore
{
public:
    explicit CountingCloudDeleteStore(std::shared_ptr<ConvCloudDeleteStore> inner) : inner_(std::move(inner)) {}
    QCoro::Task<QList<PendingCloudDelete>> load() override;
    QCoro::Task<void> save(QList<PendingCloudDelete> entries) override;

    int loads = 0;
    int saves = 0;

private:
    std::shared_ptr<ConvCloudDeleteStore> inner_;
};

} // namespace orvane::test
