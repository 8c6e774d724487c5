/*
 * Keeps the latest start-up trace lines in memory and writes them out through a sink. Each traced
 * line enters the ring first and is written at once only when the environment switch is on, so a
 * later dump can show lines that were never written. Details are cleaned before they join a line,
 * which keeps every detail on that one line.
 */
#include "desktop/boot/boot_trace.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>

namespace orvane {

namespace {

constexpr qsizetype kDetailUnits = 80;

void writeToStdout(const QString &line)
{
    // A process without a console has nowhere to write; the ring is kept regardless.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

BootTraceRing::BootTraceRing(BootTraceSink sink, Clock &clock, TimerSource &timers)
    : sink_(sink ? std::move(sink) : BootTraceSink(writeToStdout)), clock_(clock), timers_(timers)
{
}

BootTraceRing &BootTraceRing::mainEngine()
{
    // Built on the first call and shared from then on, so its marks and lines last for the whole
    // process.
    static BootTraceRing ring;
    return ring;
}

void BootTraceRing::trace(const QString &stage, const QString &state, const std::optional<QString> &detail)
{
    QString line = QStringLiteral("[boot] ") + stage + u' ' + state;
    if (const auto cleaned = cleanBootDetail(detail))
        line += u' ' + *cleaned;
    lines_.append(line);
    // The oldest line goes first: the 21st line pushes out the first.
    while (lines_.size() > kCapacity)
        lines_.removeFirst();
    if (bootTraceEnabled())
        write(line);
}

void BootTraceRing::dump()
{
    const QStringList copy = lines_; // the sink may trace again
    for (const QString &line : copy)
        write(QStringLiteral("[boot][dump] ") + line);
}

bool BootTraceRing::firstTime(const QString &key)
{
    if (marks_.contains(key))
        return false;
    marks_.insert(key);
    return true;
}

void BootTraceRing::write(const QString &line) const
{
    try {
        sink_(line);
    } catch (...) {
        // Writing the trace must never break start-up.
    }
}

bool bootTraceEnabled()
{
    // " 1 " turns the switch on, while "true" or an unset variable leaves it off.
    return qgetenv("ORVANE_BOOT_TRACE").trimmed() == "1";
}

std::optional<QString> cleanBootDetail(const std::optional<QString> &detail)
{
    if (!detail || detail->isEmpty())
        return std::nullopt;
    QString text = *detail;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    text = text.trimmed();
    if (text.size() > kDetailUnits) {
        qsizetype cut = kDetailUnits;
        // If units 79 and 80 form one surrogate pair, a cut at 80 would split it, so the text ends
        // after 79 units.
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
            --cut;
        text.truncate(cut);
    }
    // A detail of nothing but blanks and line breaks is empty by now and adds nothing to the line.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void bootTrace(const QString &stage, const QString &state, const std::optional<QString> &detail, BootTraceRing &ring)
{
    ring.trace(stage, state, detail);
}

void bootTraceDump(BootTraceRing &ring)
{
    ring.dump();
}

} // namespace orvane
