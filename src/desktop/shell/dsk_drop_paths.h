#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace orvane {

// How long one dropped item may take to name its path before the drop goes on without it.
inline constexpr std::chrono::milliseconds kDskDropReadLimit{1500};

// Reads one dropped item: calls onPath with its local path (none when the item is no local
// file) or onDone when it cannot; only the first of the two counts. An empty function stands
// for an item that offers no file address at all.
using DskDropPathSink = std::function<void(std::optional<QString> path)>;
using DskDropReader = std::function<void(DskDropPathSink onPath, std::function<void()> onDone)>;

// Starts every reader at once and waits until each has answered or run out of its own time,
// so one slow item delays the drop by at most the limit. The trimmed, non-empty paths come
// back in the order they arrived.
QCoro::Task<QStringList> dskCollectDropPaths(QList<DskDropReader> readers, TimerSource &timers = systemTimers());

// The file chip of the drop overlay: "文件", one name, or "a.png 等 3 个文件".
QString dskDropChipLabel(const QStringList &names);

} // namespace orvane
