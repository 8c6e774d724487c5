#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One do-not-disturb period; it may pass midnight.
struct NotifyDndSpan
{
    int fromH = 22;
    int fromM = 0;
    int toH = 8;
    int toM = 0;

    // "22:00–08:00" (an en dash between the clocks).
    QString label() const;

    bool operator==(const NotifyDndSpan &) const = default;
};

// The user's notification preferences. Defaults: details, ring and vibrate on,
// do-not-disturb off with the period 22:00 to 08:00.
struct NotifyUserSettings
{
    bool showDetail = true;
    bool ring = true;
    bool vibrate = true;
    bool dndOn = false;
    int dndFromH = 22;
    int dndFromM = 0;
    int dndToH = 8;
    int dndToM = 0;
    QList<NotifyDndSpan> moreDndSpans; // the periods after the first

    // "1,1,1,0,22,0,8,0", then ";h,m,h,m" for each further period.
    QString encode() const;
    // The settings of a stored text; any broken rule gives the defaults as a whole.
    static NotifyUserSettings decode(const std::optional<QString> &text);

    struct Changes
    {
        std::optional<bool> showDetail;
        std::optional<bool> ring;
        std::optional<bool> vibrate;
        std::optional<bool> dndOn;
        std::optional<int> dndFromH;
        std::optional<int> dndFromM;
        std::optional<int> dndToH;
        std::optional<int> dndToM;
        std::optional<QList<NotifyDndSpan>> moreDndSpans;
    };
    NotifyUserSettings copyWith(const Changes &changes) const;

    // Every period: the main one first, then the further ones.
    QList<NotifyDndSpan> dndSpans() const;
    // A copy whose periods are the given ones; an empty list counts as 22:00 to 08:00.
    NotifyUserSettings replaceDndSpans(const QList<NotifyDndSpan> &spans) const;

    bool operator==(const NotifyUserSettings &) const = default;
};

// "07:05" for 7 and 5.
QString notifyClock(int hour, int minute);

// "关闭" when do-not-disturb is off; else the first period's label, and " 等 N 个时段"
// when there are N > 1 periods.
QString notifyDndSummary(const NotifyUserSettings &settings);

} // namespace orvane
