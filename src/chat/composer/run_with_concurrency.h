#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>

namespace orvane {

// One send of a draft; reporting its own failure is its business.
using ConcurrentStep = std::function<QCoro::Task<void>()>;

inline constexpr int kDraftSendConcurrency = 3;

// Runs the steps in list order, at most `limit` at a time, and completes when all have
// ended. A failing step stops neither the others nor the run; it never fails.
QCoro::Task<void> runWithConcurrency(QList<ConcurrentStep> steps, int limit = kDraftSendConcurrency);

} // namespace orvane
