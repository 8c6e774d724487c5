#pragma once

#include "core/async/write_chain.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvane {

// Writes of a store, run one after another in the order they were asked for, so that an
// older value can never land after a newer one. A failed write is logged and swallowed.
class StoreWriteChain
{
public:
    // `what` names the store in the log line of a failed write.
    explicit StoreWriteChain(QString what);
    ~StoreWriteChain();

    // Completes when this write has run (after every earlier one); never fails.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> write);
    // The same, but a failure of this write reaches the caller instead of the log.
    QCoro::Task<void> runChecked(std::function<QCoro::Task<void>()> write);

    // Whether writes are queued or running.
    bool busy() const;

private:
    static QCoro::Task<void> logFailure(QCoro::Task<void> write, QString what);

    QString what_;
    WriteChain chain_;
};

} // namespace orvane
