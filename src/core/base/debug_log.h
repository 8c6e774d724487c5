#pragma once

#include <QString>
#include <functional>

namespace orvane {

class Clock;

// The program's one log: debug lines, every one passed through redact() and throttled so
// that a loop that fails every few milliseconds cannot flood the output.
class DebugLog
{
public:
    static DebugLog &instance();

    void write(const QString &line);

    // Where lines go (stderr through qDebug by default); tests capture them here. Either starts
    // a new record: what was held back before is not counted against it.
    void setSink(std::function<void(const QString &)> sink);
    void setClock(const Clock *clock);

    // The same line at most once per second; at most kLinesPerSecond lines in any second.
    static constexpr int kLinesPerSecond = 50;

private:
    DebugLog();
    void restartRecord();
    struct Private;
    Private *d;
};

inline void debugLog(const QString &line) { DebugLog::instance().write(line); }

} // namespace orvane
