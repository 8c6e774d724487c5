#pragma once

#include "im/read/read_model_fallback.h"

#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// Where the read model's diagnostic lines go, and what they reveal about IM sync.
class ReadModelDiagnostics
{
public:
    // Lines go to the sink; with none, to the program's (throttled, redacted) debug log.
    explicit ReadModelDiagnostics(std::function<void(const QString &)> sink = {});

    // A failure the IM service answered with 403 (local or cloud read) marks IM sync as
    // degraded and makes the process-wide 403 note, which logs itself once; its line is not
    // written again. Any other line is written unless it repeats the previous one.
    void note(const DataSourceNote &entry);
    // A line without a source or failure.
    void noteLine(const QString &line) { note({line, std::nullopt, {}}); }

    // Never reset once set.
    bool nimSyncDegraded() const { return nimSyncDegraded_; }
    void markNimSyncDegraded() { nimSyncDegraded_ = true; }
    const std::optional<QString> &lastLine() const { return lastLine_; }

private:
    std::function<void(const QString &)> sink_;
    std::optional<QString> lastLine_;
    bool nimSyncDegraded_ = false;
};

// Whether a failure of an IM read is the IM service's 403 (its code, not any "403" in its text).
bool isNimSync403(const DataSourceNote &entry);

} // namespace orvane
