#pragma once

#include "core/records/speak_span.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace orvane {

// A span being picked: hours and minutes of the Beijing day, each end edited by its hour and
// its minute apart (picking one keeps the other).
struct SpeakSpanDraft
{
    SpeakSpan span;

    void setStartHour(int hour) { span.start = hour * 60 + span.start % 60; }
    void setStartMinute(int minute) { span.start = span.start / 60 * 60 + minute; }
    void setEndHour(int hour) { span.end = hour * 60 + span.end % 60; }
    void setEndMinute(int minute) { span.end = span.end / 60 * 60 + minute; }
    // A span that starts where it ends would mean the whole day or none: it is refused.
    bool savable() const { return span.start != span.end; }
};

// "添加时段" over the window of `anchor`, its pickers at `initial` ("teamSpeakSpanStartHour",
// "…StartMinute", "…EndHour", "…EndMinute"): the picked span on "保存" ("teamSpeakSpanSave"),
// which does nothing while start equals end; none on "取消" or when dismissed.
QCoro::Task<std::optional<SpeakSpan>> showSpeakSpanDialog(QWidget *anchor, OvixTheme theme, SpeakSpan initial);

} // namespace orvane
