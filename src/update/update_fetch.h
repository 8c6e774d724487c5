#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <chrono>

namespace orvane {

class TimerSource;

enum class UpdateFetchKind { Ok, NotFound, Failed };

struct UpdateFetchResult
{
    UpdateFetchKind kind = UpdateFetchKind::Failed;
    Json object; // the decoded reply object, for Ok
};

// One manifest request on a client of its own, closed at the end whatever happened: GET with
// "accept: application/json" and nothing else (no token), the connection, the reply head and
// the whole body each limited to `timeout` on the given timers. 404 is NotFound; a 200 whose
// body is a JSON object is Ok; everything else is Failed. Never fails.
QCoro::Task<UpdateFetchResult> fetchUpdateJson(QUrl uri, std::chrono::milliseconds timeout, TimerSource &timers);

} // namespace orvane
