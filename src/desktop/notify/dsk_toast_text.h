#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvane {

inline constexpr qsizetype kDskToastTitleLimit = 80;
inline constexpr qsizetype kDskToastBodyLimit = 200;

// A notice's text as a notification shows it: control characters other than tab, line feed
// and carriage return removed, then cut to `limit` UTF-16 units without splitting a
// surrogate pair.
QString clipDskToastText(const QString &text, qsizetype limit);

// &, <, >, " and ' as entities: for a body that the notification server reads as markup.
QString escapeDskToastMarkup(const QString &text);

// One Notify request of the desktop notification service (org.freedesktop.Notifications).
struct DskToastRequest
{
    QString summary;
    QString body;
    QVariantMap hints;
    int expireTimeout = -1; // ms; -1 the server's default, 0 until the user dismisses it

    bool operator==(const DskToastRequest &) const = default;
};

// A normal notice: normal urgency, the server's short default time, no sound. An urgent one:
// critical urgency, shown until dismissed. The body is escaped when the server reads markup.
DskToastRequest buildDskToast(const DskNotice &notice, bool bodyMarkup);

} // namespace orvane
