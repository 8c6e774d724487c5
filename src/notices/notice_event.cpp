/*
 * Turns the content of custom and broadcast notifications into notice events and filters out
 * repeats. Both builders share readNotice, which fills in as much as the content supports, then
 * add their own id, kind and sender. The id is what NoticeDeduper compares, so its make-up decides
 * which notices count as the same.
 */
#include "notices/notice_event.h"

#include "core/base/json_in.h"

#include <cmath>
#include <optional>

namespace orvane {
namespace {

constexpr Instant kDedupeWindowMicros = 2'000'000;

// A notice id the server may write as 7 or 7.0; anything else (0, 7.5, a text) is no id.
std::optional<qint64> positiveWholeNumber(const Json &value)
{
    if (value.is_number_integer()) {
        // An unsigned value too large for qint64 turns negative in the cast and is then refused by
        // the test below.
        const qint64 number = value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
        return number > 0 ? std::optional<qint64>(number) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Beyond 2^53 a double no longer names one integer.
        if (std::isfinite(number) && number >= 1 && number <= 9007199254740992.0 && std::floor(number) == number)
            return qint64(number);
    }
    return std::nullopt;
}

QString textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? jsonText(*it) : QString();
}

QStringList imagesOf(const Json &object)
{
    QStringList images;
    const auto it = object.find("images");
    if (it == object.end() || !it->is_array())
        return images;
    for (const Json &entry : *it) {
        if (!entry.is_string())
            continue;
        // Blank and non-text entries are skipped before counting, so they do not use up places
        // under the limit.
        const QString address = jsonText(entry).trimmed();
        if (address.isEmpty())
            continue;
        images << address;
        if (images.size() == kNoticeMaxImages)
            break;
    }
    return images;
}

// The fields a notice content fills; the title falls back to `plainTitle`.
NoticeEvent readNotice(const QString &content, const QString &plainTitle)
{
    // Starts as a plain notice showing the raw content, then improves it step by step; each early
    // return leaves a complete event. Content that is not a JSON object, or has no text member, is
    // therefore shown as it came.
    NoticeEvent event;
    event.title = plainTitle;
    event.text = content;
    const std::optional<Json> root = content.trimmed().isEmpty() ? std::nullopt : parseJsonIn(content);
    if (!root || !root->is_object())
        return event;
    const auto text = root->find("text");
    if (text == root->end() || !text->is_string())
        return event;
    event.text = jsonText(*text);
    event.html = textMember(*root, "html").trimmed();
    event.images = imagesOf(*root);
    // Text, html and pictures are taken from any object with a text, but only one of kind "notice"
    // with a valid id may set its own title. {"text":"Hi","title":"X"} keeps the default title.
    if (textMember(*root, "kind") != QLatin1String("notice"))
        return event;
    const auto id = root->find("notice_id");
    if (id == root->end() || !(event.opsNoticeId = positiveWholeNumber(*id)))
        return event;
    if (const QString title = textMember(*root, "title").trimmed(); !title.isEmpty())
        event.title = title;
    return event;
}

} // namespace

NoticeEvent customNoticeEvent(const QString &content, const QString &senderId, qint64 time)
{
    NoticeEvent event = readNotice(content, QStringLiteral("系统通知"));
    // The three values are filled in by one call, so a "%1" inside the content is not replaced in
    // turn. Including time and content keeps different messages from one sender apart.
    event.id = QStringLiteral("custom:%1:%2:%3").arg(senderId, QString::number(time), content);
    event.kind = NoticeKind::custom;
    event.senderId = senderId;
    return event;
}

NoticeEvent broadcastNoticeEvent(const QString &content, qint64 id, const QString &senderId, qint64 time)
{
    Q_UNUSED(time);
    NoticeEvent event = readNotice(content, QStringLiteral("公告"));
    // The id alone identifies a broadcast, so a second delivery with another time still counts as
    // a repeat.
    event.id = QStringLiteral("broadcast:") + QString::number(id);
    event.kind = NoticeKind::broadcast;
    event.senderId = senderId;
    return event;
}

NoticeDeduper::NoticeDeduper(const Clock &clock) : clock_(clock) {}

// Drops expired ids first, which also keeps the table from growing, then looks for this one. A
// refused repeat does not renew the time: an id accepted at 0 s is refused at 1.5 s and at exactly
// 2 s, and accepted again at 2.1 s.
bool NoticeDeduper::accept(const QString &id)
{
    const Instant now = clock_.nowMicros();
    for (auto it = accepted_.begin(); it != accepted_.end();) {
        if (now - it.value() > kDedupeWindowMicros)
            it = accepted_.erase(it);
        else
            ++it;
    }
    if (accepted_.contains(id))
        return false;
    accepted_.insert(id, now);
    return true;
}

} // namespace orvane
