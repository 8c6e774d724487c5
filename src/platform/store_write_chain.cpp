#include "platform/store_write_chain.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"

#include <exception>

namespace orvane {

StoreWriteChain::StoreWriteChain(QString what) : what_(std::move(what)) {}

StoreWriteChain::~StoreWriteChain() = default;

bool StoreWriteChain::busy() const { return chain_.busy(); }

QCoro::Task<void> StoreWriteChain::run(std::function<QCoro::Task<void>()> write)
{
    return logFailure(chain_.run(std::move(write)), what_);
}

QCoro::Task<void> StoreWriteChain::runChecked(std::function<QCoro::Task<void>()> write)
{
    return chain_.run(std::move(write));
}

// Static and eager: the line is logged even when nobody awaits the write or the store is gone.
QCoro::Task<void> StoreWriteChain::logFailure(QCoro::Task<void> write, QString what)
{
    try {
        co_await std::move(write);
    } catch (const std::exception &failure) {
        debugLog(what + QStringLiteral(" write failed: ") + failureText(failure));
    } catch (...) {
        debugLog(what + QStringLiteral(" write failed"));
    }
}

} // namespace orvane
