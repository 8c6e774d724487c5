/*
 * Keeps the times of admitted calls per account and operation and compares their number with the
 * limit.
 */
#include "imsdk_service/service_limits.h"

namespace orvane {

void ServiceLimits::setLimit(NimOp op, int maxCalls, qint64 windowMs) { limits_[op] = Limit{maxCalls, windowMs}; }

void ServiceLimits::clearLimit(NimOp op) { limits_.erase(op); }

bool ServiceLimits::admit(const QString &accountId, NimOp op, qint64 nowMs)
{
    auto limit = limits_.find(op);
    if (limit == limits_.end())
        return true;
    auto &calls = calls_[{accountId, op}];
    // With a window of 1000, a call at 5000 stops counting at exactly 6000.
    while (!calls.empty() && calls.front() <= nowMs - limit->second.windowMs)
        calls.pop_front();
    if (static_cast<int>(calls.size()) >= limit->second.maxCalls)
        return false;
    calls.push_back(nowMs);
    return true;
}

} // namespace orvane
