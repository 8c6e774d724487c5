#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <chrono>

class QWidget;

namespace orvane {

// The longest a caller waits for the frames: a window that stops painting half way (covered,
// busy compositor) must not hold up what comes after.
inline constexpr std::chrono::milliseconds kOutgoingFrameLimit{100};

// Completes once the window of `widget` has drawn two more frames, so that what was just put
// on screen (a bubble staged for a send) is painted before heavy work starts. A window that
// is gone, hidden or minimised never paints: then it completes at once. It never waits longer
// than kOutgoingFrameLimit on `timers`.
QCoro::Task<void> paintOutgoingFrame(QWidget *widget, TimerSource &timers = systemTimers());

} // namespace orvane
