/*
 * Derives each progress value from the one before, and decides when a byte count is worth sending
 * and what rate it means.
 */
#include "update/download/update_download_task.h"

namespace orvane {

UpdateDownloadTask UpdateDownloadTask::next(UpdateDownloadState nextState, std::optional<qint64> nextReceived,
                                            std::optional<qint64> nextTotal, std::optional<QString> nextFilePath,
                                            std::optional<QString> nextError,
                                            std::optional<qint64> nextBytesPerSecond) const
{
    UpdateDownloadTask following;
    following.state = nextState;
    following.received = nextReceived.value_or(received);
    following.total = nextTotal.value_or(total);
    following.filePath = std::move(nextFilePath);
    following.error = std::move(nextError);
    // Without a new rate the last one stays, so it survives a change of state.
    following.bytesPerSecond = nextBytesPerSecond ? nextBytesPerSecond : bytesPerSecond;
    return following;
}

bool shouldEmitDownloadProgress(std::chrono::milliseconds elapsed, qint64 received, qint64 lastSent, qint64 total)
{
    if (received <= lastSent)
        return false;
    if (elapsed >= std::chrono::milliseconds(500))
        return true;
    // Whole percents are compared: of 1000 bytes, 109 to 110 goes from 10 to 11 and is sent, 110
    // to 119 stays at 11 and is not.
    return total > 0 && received * 100 / total > lastSent * 100 / total;
}

std::optional<qint64> downloadBytesPerSecond(qint64 bytes, std::chrono::milliseconds elapsed)
{
    if (bytes <= 0 || elapsed < std::chrono::milliseconds(1))
        return std::nullopt;
    return bytes * 1000 / elapsed.count();
}

} // namespace orvane
