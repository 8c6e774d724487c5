/*
 * Parses operator notices into summary, detail and page records. The detail and page parsers both
 * go through the summary parser, so a list row and an opened notice follow the same rules. Nothing
 * here catches its exceptions, so one wrongly typed title fails the whole page.
 */
#include "core/records/ops_notice_records.h"

#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/friend_records.h"

#include <cmath>

namespace orvane {
namespace {

// Only a whole number above 0 continues the list: 0, negatives, fractions and texts all mean
// there is no further page.
std::optional<qint64> opsCursor(const Json *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    // Fractions must be caught before jsonInteger truncates them: 2.5 would otherwise continue the
    // list at 2, while 3.0 is accepted as 3.
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // Written as a negated comparison so that NaN is refused too.
        if (!(d > 0) || std::trunc(d) != d)
            return std::nullopt;
    }
    const auto cursor = jsonInteger(*value);
    return cursor && *cursor > 0 ? cursor : std::nullopt;
}

QStringList opsNoticeImages(const Json &map)
{
    QStringList images;
    const Json *value = jsonMember(map, "images");
    if (!value || !value->is_array())
        return images;
    for (const Json &image : *value) {
        if (!image.is_string())
            continue;
        if (const QString url = jsonText(image).trimmed(); !url.isEmpty())
            images.append(url);
    }
    return images;
}

} // namespace

OpsNoticeSummary parseOpsNoticeSummary(const Json &map)
{
    OpsNoticeSummary notice;
    if (const Json *id = jsonMember(map, "id"); id && id->is_number())
        notice.id = jsonInteger(*id).value_or(0);
    notice.title = readText(map, "title").value_or(QString());
    notice.summary = readText(map, "summary").value_or(QString());
    // A missing time stays empty here; it does not become the current time as it does for moments.
    if (const auto published = readText(map, "published_at"))
        notice.publishedAt = parseCoreTimeText(*published);
    notice.images = opsNoticeImages(map);
    return notice;
}

OpsNoticeDetail parseOpsNoticeDetail(const Json &map)
{
    OpsNoticeDetail notice;
    // Assigning through the base reference sets only the summary fields; the body fields are
    // filled below.
    static_cast<OpsNoticeSummary &>(notice) = parseOpsNoticeSummary(map);
    notice.bodyText = readText(map, "body_text").value_or(QString());
    if (const Json *html = jsonMember(map, "body_html"); html && html->is_string())
        notice.bodyHtml = jsonText(*html);
    return notice;
}

OpsNoticePage parseOpsNoticePage(const Json &map)
{
    return OpsNoticePage{parseItems(map, [](const Json &item) { return parseOpsNoticeSummary(item); }),
                         opsCursor(jsonMember(map, "next_cursor"))};
}

} // namespace orvane
