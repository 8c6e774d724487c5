/*
 * Lets the user pick a daily time window and hands it back as two minutes of the day, or as
 * nothing when the dialog ends without a saved window. Each end is one shared integer that its two
 * pickers write and the save button reads. Saving closes the dialog with both numbers in a list,
 * which the coroutine at the end turns back into a SpeakSpan.
 */
#include "desktop/panes/teams/dsk_team_panel_dialogs.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

// One end of the window: hour and minute pickers over a minute of the day.
QWidget *dskSpanEndRow(const OvixTheme &theme, const QString &label, const QString &keyPrefix,
                       std::shared_ptr<int> minute)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setFixedWidth(40);
    title->setFont(theme.font(OvixTextRole::bodyMedium));
    line->addWidget(title);
    auto *hours = new QComboBox;
    hours->setObjectName(keyPrefix + QStringLiteral("-hour"));
    hours->setAccessibleName(label + QStringLiteral("小时"));
    for (int h = 0; h < 24; ++h)
        hours->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), h);
    auto *minutes = new QComboBox;
    minutes->setObjectName(keyPrefix + QStringLiteral("-minute"));
    minutes->setAccessibleName(label + QStringLiteral("分钟"));
    for (int m = 0; m < 60; ++m)
        minutes->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), m);
    // Both lists are filled from 0 without gaps, so a value is also its index. Minute 1350 selects
    // 22 and 30.
    hours->setCurrentIndex(*minute / 60);
    minutes->setCurrentIndex(*minute % 60);
    // Each handler replaces its own half and keeps the other. From 1350 (22:30), choosing hour 8
    // gives 8 * 60 + 30 = 510, and choosing minute 5 gives 22 * 60 + 5 = 1325. The activated
    // signal comes from the user alone, so the preselection above does not trigger it.
    QObject::connect(hours, &QComboBox::activated, row, [minute](int h) { *minute = h * 60 + *minute % 60; });
    QObject::connect(minutes, &QComboBox::activated, row, [minute](int m) { *minute = *minute / 60 * 60 + m; });
    line->addWidget(hours);
    auto *colon = new QLabel(QStringLiteral(":"));
    colon->setFont(theme.font(OvixTextRole::bodyMedium));
    line->addWidget(colon);
    line->addWidget(minutes);
    line->addStretch(1);
    return row;
}

} // namespace

QCoro::Task<std::optional<SpeakSpan>> showDskSpeakSpanDialog(QWidget *anchor, SpeakSpan from)
{
    const OvixTheme theme = ovixDarkTheme();
    // The theme and the starting window are captured by value, so the builder does not rely on the
    // locals of this function.
    TwinShower::Builder builder = [theme, from](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        // Also when an existing window is edited.
        spec.title = QStringLiteral("添加时段");
        // Keeps both ends within 0 and 1439, the range the pickers can show: 1440 becomes 1439,
        // which is 23:59. Above that the hour index would run past the last item.
        auto start = std::make_shared<int>(std::clamp(from.start, 0, 1439));
        auto end = std::make_shared<int>(std::clamp(from.end, 0, 1439));
        auto *body = new QWidget;
        body->setMinimumWidth(260);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(dskSpanEndRow(theme, QStringLiteral("开始"), QStringLiteral("dsk-team-speak-start"), start));
        column->addWidget(dskSpanEndRow(theme, QStringLiteral("结束"), QStringLiteral("dsk-team-speak-end"), end));
        spec.content = body;
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::text});
        save->setKey(QStringLiteral("dsk-team-speak-span-save"));
        // Only equal ends are refused. An end before the start is accepted, such as 1320 and 360
        // for 22:00 to 06:00, so readers of the result must not expect start < end.
        save->setAction([sheet, start, end] {
            // A window must have two different ends; the dialog simply stays.
            if (sheet && *start != *end)
                sheet->pop(QVariant(QList<QVariant>{*start, *end}));
        });
        spec.actions = {cancel, save};
        return spec;
    };
    // The task is passed as a parameter and not captured: parameters move into the coroutine's
    // frame, while captures stay in the lambda object, which is gone when this function returns
    // and before the awaited result arrives.
    return [](QCoro::Task<QVariant> shown) -> QCoro::Task<std::optional<SpeakSpan>> {
        const QVariant result = co_await std::move(shown);
        // An invalid result, or anything other than a list of exactly two values, counts as not
        // saved. The order is start, then end, as the save button packs them.
        const QList<QVariant> ends = result.toList();
        if (!result.isValid() || ends.size() != 2)
            co_return std::nullopt;
        co_return SpeakSpan{ends.at(0).toInt(), ends.at(1).toInt()};
    }(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
