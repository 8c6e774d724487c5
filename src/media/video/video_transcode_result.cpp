/*
 * Derives the bit rate and byte limit of a transcode from its duration, and formats failures for
 * the log. The byte limit builds on the target rate, so changing a rate constant moves both.
 */
#include "media/video/video_transcode_result.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace orvane::media {
namespace {

constexpr qint64 kVideoBudgetBits = 713031680; // 85 % of 100 MiB in bits
constexpr qint64 kMinVideoBitrate = 200000;
constexpr qint64 kMaxVideoBitrate = 3500000;
constexpr qint64 kAudioBitrate = 160000;
constexpr qint64 kMaxTotalBitrate = 4000000;
constexpr qint64 kMaxTranscodeBytes = 104857600; // 100 MiB

// The unqualified class name of a failure, for log lines.
QString failureTypeName(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below, which accepts null when
    // demangling fails.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

} // namespace

qint64 videoTargetBitrate(qint64 durationSeconds)
{
    if (durationSeconds < 1)
        return kMaxVideoBitrate;
    // 300 s give 713,031,680 / 300 = 2,376,772 bit/s; 60 s hit the upper limit, and 3,600 s give
    // 198,064, raised to 200,000.
    return std::clamp(kVideoBudgetBits / durationSeconds, kMinVideoBitrate, kMaxVideoBitrate);
}

qint64 videoTranscodeMaxBytes(qint64 durationSeconds)
{
    const qint64 seconds = std::max<qint64>(durationSeconds, 1);
    const qint64 totalRate = std::min(videoTargetBitrate(seconds) + kAudioBitrate, kMaxTotalBitrate);
    // Long durations are capped below anyway; stop the product from overflowing first.
    const qint64 capSeconds = kMaxTranscodeBytes * 8 / kAudioBitrate + 1;
    // For 300 s: 2,536,772 × 300 / 8 = 95,128,950 bytes. capSeconds is 5,243, where even the
    // lowest total rate of 360,000 bit/s exceeds 100 MiB, so limiting the seconds does not change
    // the result.
    const qint64 budget = std::min(seconds, capSeconds) * totalRate / 8;
    return std::clamp<qint64>(budget, 1, kMaxTranscodeBytes);
}

QString videoTranscodeErrText(const std::exception &error)
{
    // Tested first so that channel errors get the fixed "PlatformException" label instead of their
    // class name.
    if (auto *native = dynamic_cast<const HostChannelException *>(&error)) {
        // Native errors carry no separate details on this channel: message under the type.
        const QString message = native->message().trimmed();
        return message.isEmpty() ? QStringLiteral("PlatformException")
                                 : QStringLiteral("PlatformException: ") + message;
    }
    const QString type = failureTypeName(error);
    // A Failure has its text as a QString; other exceptions go through what().
    auto *own = dynamic_cast<const Failure *>(&error);
    const QString text = (own ? own->message() : QString::fromUtf8(error.what())).trimmed();
    return text.isEmpty() ? type : type + QStringLiteral(": ") + text;
}

} // namespace orvane::media
