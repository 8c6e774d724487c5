/*
 * Sends the radar, notice and feedback requests and parses their replies. Coordinates, cursors and
 * limits are turned into decimal text for the query string, while feedback travels as a JSON body.
 * Paging state stays with the caller, who passes a cursor back in to get the next page. Invalid
 * coordinates are the one input rejected here before a request is built.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/running_version.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvane {
namespace {

// The shortest decimal that reads back as the same double, never in exponent form; a whole
// number keeps one decimal (31.0), as the server expects a coordinate.
QString radarCoordinateText(double degrees)
{
    // In fixed notation the largest double needs 309 digits, and the tiniest ones need a little
    // under 330 characters with their leading zeros, so 400 always suffices and the error code of
    // to_chars need not be read.
    std::array<char, 400> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees, std::chars_format::fixed).ptr;
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    // to_chars writes 31.0 as "31", which gets ".0" here, while 31.25 already has its point and
    // stays as it is. An infinity or NaN would come out as a word with ".0" behind it, so callers
    // must rule those out first.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Stricter than a plain presence test: an empty string is dropped too, so a form field left blank
// does not reach the server as "".
void feedbackPutIfFilled(Json &body, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body[key] = utf8(*value);
}

} // namespace

// A cursor of 0 is still sent, since only its presence is tested. With cursor 57 and limit 20 the
// pairs are cursor=57, limit=20, in that order.
TextPairs opsNoticeQuery(std::optional<qint64> cursor, int limit)
{
    TextPairs query;
    if (cursor)
        query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    query.append({QStringLiteral("limit"), QString::number(limit)});
    return query;
}

QCoro::Task<RadarNearby> IoCoreClient::radarNearby(QString token, double lat, double lng)
{
    // As this is a coroutine, the exception reaches the caller when the task is awaited, not at
    // the call itself. The check must stay ahead of radarCoordinateText, which cannot render such
    // values as numbers.
    if (!std::isfinite(lat) || !std::isfinite(lng))
        throw CoreException(0, QStringLiteral("位置信息无效，无法查找附近的人"));
    const TextPairs query{{QStringLiteral("lat"), radarCoordinateText(lat)},
                          {QStringLiteral("lng"), radarCoordinateText(lng)}};
    co_return RadarNearby::fromData(
        co_await json(request("GET", QStringLiteral("/api/v1/radar/nearby"), token, std::nullopt, query)));
}

QCoro::Task<void> IoCoreClient::radarPresenceDelete(QString token)
{
    co_await jsonAny(request("DELETE", QStringLiteral("/api/v1/radar/presence"), token));
}

QCoro::Task<OpsNoticePage> IoCoreClient::listNotices(QString token, int limit, std::optional<qint64> cursor)
{
    co_return parseOpsNoticePage(co_await json(
        request("GET", QStringLiteral("/api/v1/notices"), token, std::nullopt, opsNoticeQuery(cursor, limit))));
}

QCoro::Task<OpsNoticeDetail> IoCoreClient::getNotice(QString token, qint64 noticeId)
{
    const QString path = QStringLiteral("/api/v1/notices/") + pathId(QString::number(noticeId));
    co_return parseOpsNoticeDetail(co_await json(request("GET", path, token)));
}

QCoro::Task<FeedbackMinePage> IoCoreClient::listMyFeedback(QString token, std::optional<qint64> cursor)
{
    TextPairs query;
    if (cursor)
        query.append({QStringLiteral("cursor"), QString::number(*cursor)});
    // The page size is fixed, so it is written as text directly instead of going through
    // opsNoticeQuery with a limit.
    query.append({QStringLiteral("limit"), QStringLiteral("20")});
    co_return FeedbackMineItem::pageFrom(
        co_await json(request("GET", QStringLiteral("/api/v1/feedback/mine"), token, std::nullopt, query)));
}

QCoro::Task<void> IoCoreClient::submitFeedback(QString token, QString content, std::optional<QString> contact,
                                               std::optional<QString> platform, QList<FeedbackImageUpload> images)
{
    Json body = {{"content", utf8(content)}};
    feedbackPutIfFilled(body, "contact", contact);
    feedbackPutIfFilled(body, "platform", platform);
    body["app_version"] = kRunningVersion;
    // With no images the "images" key is absent, rather than present with an empty array.
    if (!images.isEmpty()) {
        Json list = Json::array();
        for (const FeedbackImageUpload &image : images)
            list.push_back({{"url", utf8(image.url)}, {"name", utf8(image.name)}, {"size", image.size}});
        // The array is not used again, so moving it avoids copying every entry.
        body["images"] = std::move(list);
    }
    co_await jsonAny(request("POST", QStringLiteral("/api/v1/feedback"), token, body));
}

} // namespace orvane
