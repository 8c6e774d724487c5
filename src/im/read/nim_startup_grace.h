#pragma once

#include "core/transport/errors.h"
#include "core/base/time_source.h"

#include <optional>

namespace orvane {

// The read model's "wait" answer: the IM SDK is still starting, so a conversation list from
// the product server would be replaced by the SDK's own moments later.
class NimStartupPending : public Failure
{
public:
    NimStartupPending() : Failure(QStringLiteral("NimStartupPending")) {}
};

// The first seconds after the first conversation-table read, during which an IM SDK that is
// not ready yet is waited for instead of falling back to the product server.
class NimStartupGrace
{
public:
    static constexpr Instant kStartupGraceMicros = 10'000'000;

    explicit NimStartupGrace(const Clock &clock) : clock_(clock) {}

    // Starts the grace at the first call; later calls change nothing.
    void arm();
    // False before arm(); afterwards true while at most 10 s have passed.
    bool open() const;

    const std::optional<Instant> &startedAt() const { return startedAt_; }

private:
    const Clock &clock_;
    std::optional<Instant> startedAt_;
};

} // namespace orvane
