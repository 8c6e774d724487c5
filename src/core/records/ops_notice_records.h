#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// One notice the operators published to all users, as a list shows it.
struct OpsNoticeSummary
{
    qint64 id = 0;
    QString title;
    QString summary;
    std::optional<Instant> publishedAt;
    QStringList images; // trimmed, none empty

    bool operator==(const OpsNoticeSummary &) const = default;
};

// One notice with its body.
struct OpsNoticeDetail : OpsNoticeSummary
{
    QString bodyText;
    QString bodyHtml;

    bool operator==(const OpsNoticeDetail &) const = default;
};

struct OpsNoticePage
{
    QList<OpsNoticeSummary> items;
    std::optional<qint64> nextCursor; // none on the last page

    bool operator==(const OpsNoticePage &) const = default;
};

// A wrongly typed "title", "summary", "published_at" or "body_text" fails with JsonParseError;
// "id", "images" and "body_html" of another type read as their defaults.
OpsNoticeSummary parseOpsNoticeSummary(const Json &map);
OpsNoticeDetail parseOpsNoticeDetail(const Json &map);
OpsNoticePage parseOpsNoticePage(const Json &map);

} // namespace orvane
