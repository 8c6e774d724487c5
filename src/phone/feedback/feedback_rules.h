#pragma once

#include "core/base/time_source.h"

#include <QColor>
#include <QString>
#include <optional>

namespace orvane {

struct SkinPalette;

inline constexpr int kFeedbackContentMax = 2000;
inline constexpr int kFeedbackContactMax = 200;
inline constexpr int kFeedbackImageMax = 9;
inline constexpr qint64 kFeedbackImageBytesMax = 10485760;
inline constexpr int kFeedbackHistoryNearEnd = 48;

inline const QString kFeedbackLimitText = QStringLiteral("最多 9 张，单张 ≤10MiB");
inline const QString kFeedbackTypeText = QStringLiteral("图片仅支持 jpg、png、webp");
inline const QString kFeedbackEmptyText = QStringLiteral("图片为空");
inline const QString kFeedbackOverSizeText = QStringLiteral("图片压缩后仍超过 10MiB，未加入");
inline const QString kFeedbackUploadFailedText = QStringLiteral("图片上传失败，反馈未提交：");
inline const QString kFeedbackThanksText = QStringLiteral("已收到你的反馈，感谢！");

// Unicode code points, so an emoji is one character however many UTF-16 units it takes.
int feedbackCodePoints(const QString &text);

// The lower-cased text after the last "." of the name's last "/"-separated segment; empty
// when there is none.
QString feedbackExtension(const QString &name);
bool feedbackExtensionAllowed(const QString &extension);
// The name a library photo is taken in under: the trimmed name, or "photo.jpg" when its last
// segment has no extension (no ".", or a "." at its end).
QString feedbackPickedName(const std::optional<QString> &libraryName);
// The MIME type of a compressed picture by its name's extension.
QString feedbackCompressedMime(const QString &name);

// Content of 1 to 2000 code points once trimmed, a contact of at most 200.
bool feedbackCanSubmit(const QString &content, const QString &contact, bool submitting);

// The handling status as a pill: label and colours.
struct FeedbackStatusStyle
{
    QString label;
    QColor text;
    QColor background;
    bool operator==(const FeedbackStatusStyle &) const = default;
};
FeedbackStatusStyle feedbackStatusStyle(const QString &status, const SkinPalette &palette);

// The creation time as shown: the year unpadded, everything else two digits, in local time
// ("2024-03-07 09:05").
QString feedbackTimeText(Instant at);

} // namespace orvane
