/*
 * Splits incoming notes in two: an IM 403 sets the lasting degraded flag and the process-wide
 * note, while any other line reaches the sink redacted, with direct repeats dropped.
 */
#include "im/read/read_model_diagnostics.h"

#include "core/base/debug_log.h"
#include "core/base/redact.h"
#include "im/session/nim_session_log.h"
#include "im/session/nim_session_support.h"

namespace orvane {

bool isNimSync403(const DataSourceNote &entry)
{
    if (!entry.failure || !entry.source)
        return false;
    // A product-server 403 says nothing about IM sync.
    if (*entry.source != OvixDataSource::Local && *entry.source != OvixDataSource::Nim)
        return false;
    return failureCodeOf(entry.failure) == QLatin1String("403");
}

ReadModelDiagnostics::ReadModelDiagnostics(std::function<void(const QString &)> sink) : sink_(std::move(sink))
{
    if (!sink_)
        sink_ = [](const QString &line) { debugLog(line); };
}

void ReadModelDiagnostics::note(const DataSourceNote &entry)
{
    if (isNimSync403(entry)) {
        nimSyncDegraded_ = true;
        NimSyncStatus::instance().note403();
        return;
    }
    // Compared unredacted and with the previous line only: A, A, B, A writes A, B, A. A 403 in
    // between leaves the remembered line untouched.
    if (lastLine_ == entry.line)
        return;
    lastLine_ = entry.line;
    sink_(redact(entry.line));
}

} // namespace orvane
