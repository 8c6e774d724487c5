#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace orvane {

enum class UpdateDownloadState { Idle, Downloading, Paused, Verifying, Done, Failed };

// One value of a download's progress stream.
struct UpdateDownloadTask
{
    UpdateDownloadState state = UpdateDownloadState::Idle;
    qint64 received = 0;
    qint64 total = 0; // 0 when not known
    std::optional<QString> filePath; // only in Done
    std::optional<QString> error;    // the user text, only in Failed
    std::optional<qint64> bytesPerSecond;

    // The following value: received, total and rate default to this one's; the file path and
    // the error default to none.
    UpdateDownloadTask next(UpdateDownloadState nextState, std::optional<qint64> nextReceived = std::nullopt,
                            std::optional<qint64> nextTotal = std::nullopt,
                            std::optional<QString> nextFilePath = std::nullopt,
                            std::optional<QString> nextError = std::nullopt,
                            std::optional<qint64> nextBytesPerSecond = std::nullopt) const;

    bool operator==(const UpdateDownloadTask &) const = default;
};

// Whether a count of `received` bytes, `elapsed` after the last value sent (at `lastSent`),
// is worth a new value: never when it is not above lastSent; always after 500 ms or more;
// otherwise only when the whole percentage of a known total went up.
bool shouldEmitDownloadProgress(std::chrono::milliseconds elapsed, qint64 received, qint64 lastSent, qint64 total);

// Bytes per second over a sample; none when no bytes came or under 1 ms passed.
std::optional<qint64> downloadBytesPerSecond(qint64 bytes, std::chrono::milliseconds elapsed);

} // namespace orvane
