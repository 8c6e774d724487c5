/*
 * Turns debug lines into redacted, throttled output. write() redacts the text first, then holds it
 * back if the same text went out less than a second ago or the current window is full, and
 * otherwise hands it to the sink or to qDebug. The window, the counters and the table of recent
 * lines form one record, which changing the sink or the clock resets.
 */
#include "core/base/debug_log.h"

#include "core/base/redact.h"
#include "core/base/time_source.h"

#include <QDebug>
#include <QHash>

namespace orvane {

struct DebugLog::Private
{
    std::function<void(const QString &)> sink;
    const Clock *clock = &systemClock();
    Instant windowStart = 0;
    int linesInWindow = 0;
    int suppressed = 0;
    QHash<QString, Instant> lastSeen;
};

DebugLog::DebugLog() : d(new Private) {}

DebugLog &DebugLog::instance()
{
    static DebugLog log;
    return log;
}

// A new sink or clock starts a record of its own: lines held back before it belong to the
// earlier one, and its times to another clock.
void DebugLog::restartRecord()
{
    d->windowStart = 0;
    d->linesInWindow = 0;
    d->suppressed = 0;
    d->lastSeen.clear();
}

void DebugLog::setSink(std::function<void(const QString &)> sink)
{
    d->sink = std::move(sink);
    restartRecord();
}

void DebugLog::setClock(const Clock *clock)
{
    // Null brings back the system clock, so write() can use the pointer unchecked.
    d->clock = clock ? clock : &systemClock();
    restartRecord();
}

void DebugLog::write(const QString &line)
{
    constexpr Instant kSecond = 1'000'000;
    const Instant now = d->clock->nowMicros();
    const QString text = redact(line);
    if (now - d->windowStart >= kSecond || now < d->windowStart) {
        d->windowStart = now;
        d->linesInWindow = 0;
        if (d->lastSeen.size() > 512)
            d->lastSeen.clear();
    }
    auto seen = d->lastSeen.constFind(text);
    if ((seen != d->lastSeen.cend() && now - *seen < kSecond && now >= *seen) || d->linesInWindow >= kLinesPerSecond) {
        ++d->suppressed;
        return;
    }
    // Held-back lines do not renew this time: a line repeated every 300 ms goes out at 0, 1200 and
    // 2400 ms instead of falling silent.
    d->lastSeen.insert(text, now);
    ++d->linesInWindow;
    QString out = text;
    if (d->suppressed > 0) {
        out += QStringLiteral(" (%1 lines suppressed)").arg(d->suppressed);
        d->suppressed = 0;
    }
    if (d->sink)
        d->sink(out);
    else
        qDebug().noquote() << out;
}

} // namespace orvane
