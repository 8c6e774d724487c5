#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// Where a window's frame is kept between runs. Never fails towards the caller: a read that
// fails yields none, a write that fails is dropped.
class DskFrameStore
{
public:
    virtual ~DskFrameStore() = default;
    virtual QCoro::Task<std::optional<DskWindowFrame>> read(QString windowId) = 0;
    virtual QCoro::Task<void> save(QString windowId, DskWindowFrame frame) = 0;
};

// For the life of the object: where no storage is given.
class DskMemoryFrameStore final : public DskFrameStore
{
public:
    QCoro::Task<std::optional<DskWindowFrame>> read(QString windowId) override;
    QCoro::Task<void> save(QString windowId, DskWindowFrame frame) override;

private:
    QHash<QString, DskWindowFrame> frames_;
};

// In the secure storage under "dsk.window.frame.<id>".
//
// Saves come on every move and resize, several in flight at once; they run one after another
// and a save that a newer one has overtaken while it waited is skipped, so the newest frame
// always lands last. The storage must outlive the store's calls.
class DskSecureFrameStore final : public DskFrameStore
{
public:
    explicit DskSecureFrameStore(SecureStorage &storage);
    ~DskSecureFrameStore() override;

    QCoro::Task<std::optional<DskWindowFrame>> read(QString windowId) override;
    QCoro::Task<void> save(QString windowId, DskWindowFrame frame) override;

    static QString keyFor(const QString &windowId);

private:
    struct State;
    // The write of one save, skipped when a newer save of the window has been asked for.
    static std::function<QCoro::Task<void>()> latestWrite(std::shared_ptr<State> state, QString windowId,
                                                          quint64 generation, QString text);

    std::shared_ptr<State> state_;
};

} // namespace orvane
