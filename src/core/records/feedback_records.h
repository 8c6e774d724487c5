#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// A picture attached to a feedback item, as the server kept it.
struct FeedbackImageRef
{
    QString url;

    // None when "url" is not a non-empty text; never fails.
    static std::optional<FeedbackImageRef> fromJson(const Json &map);

    bool operator==(const FeedbackImageRef &) const = default;
};

struct FeedbackMinePage;

// One feedback item the user sent, with the operators' answer when there is one.
struct FeedbackMineItem
{
    qint64 id = 0;
    QString content;
    QString status = QStringLiteral("pending"); // "pending", "accepted", "fixed", "rejected", ...
    std::optional<QString> note;                // the operators' reply, trimmed
    std::optional<Instant> createdAt;
    QList<FeedbackImageRef> images;

    // A wrongly typed "id", "content" or "status" fails with JsonParseError.
    static FeedbackMineItem fromJson(const Json &map);
    static FeedbackMinePage pageFrom(const Json &map);

    bool operator==(const FeedbackMineItem &) const = default;
};

struct FeedbackMinePage
{
    QList<FeedbackMineItem> items;
    std::optional<qint64> nextCursor;

    bool operator==(const FeedbackMinePage &) const = default;
};

// A picture to attach to new feedback, already uploaded.
struct FeedbackImageUpload
{
    QString url;  // absolute address of the uploaded file
    QString name; // file name
    qint64 size = 0; // bytes

    bool operator==(const FeedbackImageUpload &) const = default;
};

} // namespace orvane
