#pragma once

#include "core/base/image_dimensions.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

namespace orvane::media {

class HostChannel;
class PngEncoder;

inline constexpr qint64 kFeedbackImageMaxBytes = 10485760; // 10 MiB
inline constexpr int kFeedbackLongEdge = 2560;
inline constexpr double kFeedbackQuality = 0.82;
inline constexpr double kFeedbackEdgeScale = 0.75;
inline constexpr int kFeedbackMinLongEdge = 320;
inline constexpr int kFeedbackMaxRounds = 18;

// One round of shrinking: the size tried, the quality asked for and what came out.
struct FeedbackCompressAttempt
{
    int width = 0;
    int height = 0;
    double quality = 0;
    qint64 bytes = 0;

    bool operator==(const FeedbackCompressAttempt &) const = default;
};

// The picture to attach to a feedback report, with every round that was tried (none when it
// went out unchanged). Its bytes may still be above 10 MiB: the page decides.
struct FeedbackImageFile
{
    QByteArray bytes;
    QString name;
    QList<FeedbackCompressAttempt> attempts;
};

struct FeedbackCompressStep
{
    int width = 0;
    int height = 0;
    double quality = 0;
    bool done = false;      // the last output fits
    bool exhausted = false; // the size cannot shrink any further
};

ImageSize feedbackFitLongEdge(int width, int height, int longEdge);

// What the round after an output of `byteCount` bytes at width × height should try: a quarter
// off the long edge, never below 320.
FeedbackCompressStep nextFeedbackCompressStep(qint64 byteCount, int width, int height, double quality);

// The native compressor's "attempts": one per map element; anything else gives none. A
// present value that is not a number fails with FormatException.
QList<FeedbackCompressAttempt> feedbackAttemptsFromChannel(const QVariant &value);

// What the feedback page tells the user when the picture still does not fit.
QString feedbackImageOverLimitMessage(const QList<FeedbackCompressAttempt> &attempts);

// Leaves a picture of up to 10 MiB alone; shrinks a larger one with the native compressor, or
// where the host has none with PNG rounds that cut the long edge by a quarter each.
QCoro::Task<FeedbackImageFile> compressFeedbackImage(QByteArray bytes, QString name, HostChannel &photo,
                                                     PngEncoder &encoder);
QCoro::Task<FeedbackImageFile> compressFeedbackImage(QByteArray bytes, QString name);

} // namespace orvane::media
