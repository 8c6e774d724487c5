#pragma once

#include "core/base/time_source.h"
#include "notices/notice_detail_body.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

enum class NoticeKind { broadcast, custom };

// One notice for the user, made from an IM custom or broadcast notification.
struct NoticeEvent
{
    // "broadcast:" + id, or "custom:" + sender + ":" + time + ":" + content: what the deduper
    // and the banner know a notice by.
    QString id;
    NoticeKind kind = NoticeKind::custom;
    QString title; // an operations notice's own title, else "公告" (broadcast) or "系统通知"
    QString text;
    QString html;       // trimmed; empty when there is none
    QStringList images; // at most 9, trimmed, none blank
    QString senderId;
    std::optional<qint64> opsNoticeId; // only for an operations notice

    bool isPlain() const { return html.trimmed().isEmpty() && images.isEmpty(); }
    NoticeBodyContent body() const { return {text, html, images}; }

    bool operator==(const NoticeEvent &) const = default;
};

// The notice a custom notification's content carries: a JSON object with "text" (and
// optionally "html", "images", and for an operations notice "kind" "notice", "notice_id",
// "title"); any other content is the plain text of a "系统通知".
NoticeEvent customNoticeEvent(const QString &content, const QString &senderId, qint64 time);
NoticeEvent broadcastNoticeEvent(const QString &content, qint64 id, const QString &senderId, qint64 time);

// Drops a notice seen again within 2 s: the IM service may hand one notification over twice
// (a reconnect replays the last batch).
class NoticeDeduper
{
public:
    explicit NoticeDeduper(const Clock &clock = monotonicClock());

    // True the first time, and again once the last acceptance lies more than 2 s back.
    bool accept(const QString &id);

private:
    const Clock &clock_;
    QHash<QString, Instant> accepted_;
};

} // namespace orvane
