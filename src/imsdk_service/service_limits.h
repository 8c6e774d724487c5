#pragma once

#include "imsdk_wire/nim_op.h"

#include <QString>
#include <deque>
#include <map>

namespace orvane {

// The most requests one connection may send within a second (of the service's clock) unless
// the service says otherwise; more answer 416.
inline constexpr int kWireRequestsPerSecond = 200;

// The service's rate limits: at most `maxCalls` calls of one operation per account within
// a sliding window. No operation is limited until a limit is set.
class ServiceLimits
{
public:
    void setLimit(NimOp op, int maxCalls, qint64 windowMs);
    // How many requests one connection may send per second, whatever their operations (a
    // load test of the service itself raises it).
    int connectionRequestsPerSecond() const { return connectionRequestsPerSecond_; }
    void setConnectionRequestsPerSecond(int requests) { connectionRequestsPerSecond_ = requests; }
    void clearLimit(NimOp op);
    // Counts the call and answers false when it goes over the limit (a refused call is not
    // counted).
    bool admit(const QString &accountId, NimOp op, qint64 nowMs);

private:
    int connectionRequestsPerSecond_ = kWireRequestsPerSecond;
    struct Limit
    {
        int maxCalls = 0;
        qint64 windowMs = 0;
    };
    std::map<NimOp, Limit> limits_;
    std::map<std::pair<QString, NimOp>, std::deque<qint64>> calls_;
};

} // namespace orvane
