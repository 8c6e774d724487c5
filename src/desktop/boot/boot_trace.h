#pragma once

#include "core/base/time_source.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

// Where trace lines go: standard output in the program, a capture in tests.
using BootTraceSink = std::function<void(const QString &line)>;

// The start-up diagnostic of one window engine: the most recent trace lines, oldest first.
// Whoever runs an engine owns its ring; the steps it traces measure and bound themselves on
// the ring's clock and timers so that tests move time instead of waiting.
class BootTraceRing
{
public:
    static constexpr int kCapacity = 20;

    explicit BootTraceRing(BootTraceSink sink = {}, Clock &clock = systemClock(),
                           TimerSource &timers = systemTimers());
    BootTraceRing(const BootTraceRing &) = delete;
    BootTraceRing &operator=(const BootTraceRing &) = delete;

    // The ring of the main window's engine. A process default rather than a handed-down
    // object because the entry point records into it before any engine object exists, and
    // every start-up stage of the main engine records into the same ring after that.
    static BootTraceRing &mainEngine();

    void trace(const QString &stage, const QString &state, const std::optional<QString> &detail = {});
    // Writes every line, oldest first, whether or not the switch is on.
    void dump();
    QStringList lines() const { return lines_; }

    // True the first time a key is asked for in this engine: for once-per-engine milestones.
    bool firstTime(const QString &key);

    Clock &clock() const { return clock_; }
    TimerSource &timers() const { return timers_; }

private:
    void write(const QString &line) const;

    BootTraceSink sink_;
    Clock &clock_;
    TimerSource &timers_;
    QStringList lines_;
    QSet<QString> marks_;
};

// Whether ordinary lines are written: "ORVANE_BOOT_TRACE" trimmed equals "1", read every time.
bool bootTraceEnabled();

// The detail as it is written: line breaks as blanks, trimmed, at most 80 UTF-16 units
// (never half a surrogate pair); none when nothing is left.
std::optional<QString> cleanBootDetail(const std::optional<QString> &detail);

void bootTrace(const QString &stage, const QString &state, const std::optional<QString> &detail = {},
               BootTraceRing &ring = BootTraceRing::mainEngine());
void bootTraceDump(BootTraceRing &ring = BootTraceRing::mainEngine());

} // namespace orvane
