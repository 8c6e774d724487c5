/*
 * Edits the list of do-not-disturb periods and asks the user for a single period. The edit
 * functions never change the settings passed in: they copy the list, change the copy and return
 * new settings, which the caller has to store. The sheet works on a shared set of four numbers
 * that its menus write to directly; saving sends those numbers back through the route as a list,
 * and the waiting coroutine turns them into a period again.
 */
#include "phone/settings/dnd_periods.h"

#include "friends/friend_page_kit.h"
#include "phone/settings/settings_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace orvane {

NotifyUserSettings dndAddSpan(const NotifyUserSettings &settings, const NotifyDndSpan &span)
{
    QList<NotifyDndSpan> spans = settings.dndSpans();
    spans.append(span);
    return settings.replaceDndSpans(spans);
}

std::optional<NotifyUserSettings> dndEditSpan(const NotifyUserSettings &settings, int index, const NotifyDndSpan &span)
{
    QList<NotifyDndSpan> spans = settings.dndSpans();
    // With two periods, indexes 0 and 1 pass, while -1 and 2 give none. The check must come before
    // the assignment below, which needs a valid index.
    if (index < 0 || index >= spans.size())
        return std::nullopt;
    spans[index] = span;
    return settings.replaceDndSpans(spans);
}

bool dndSpanRemovable(const NotifyUserSettings &settings)
{
    return settings.dndSpans().size() >= 2;
}

std::optional<NotifyUserSettings> dndRemoveSpan(const NotifyUserSettings &settings, int index)
{
    QList<NotifyDndSpan> spans = settings.dndSpans();
    // The size test keeps at least one period in the list: with a single one, even index 0 is
    // refused. It is the same limit as in dndSpanRemovable(), so change both together, or a button
    // may be enabled for a removal that is refused.
    if (spans.size() < 2 || index < 0 || index >= spans.size())
        return std::nullopt;
    spans.removeAt(index);
    return settings.replaceDndSpans(spans);
}

namespace {

// Builds a menu of the numbers 0 to count - 1, where an item's position is also its value: the
// item "07" sits at index 7 and writes 7. The menu keeps the raw pointer, so the number it points
// to must live at least as long as the menu.
QComboBox *dndClockMenu(const OvixTheme &theme, const QString &key, int count, int *value)
{
    auto *menu = new QComboBox;
    menu->setObjectName(key);
    QFont font = theme.font(OvixTextRole::bodyLarge);
    font.setPixelSize(15);
    menu->setFont(font);
    for (int i = 0; i < count; ++i)
        menu->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    // The starting value should lie within 0 to count - 1. Anything else leaves the menu with
    // nothing selected, and the number stays as it was until an item is chosen.
    menu->setCurrentIndex(*value);
    // Only a chosen item sets the value.
    QObject::connect(menu, &QComboBox::activated, menu, [value](int index) {
        if (index >= 0)
            *value = index;
    });
    return menu;
}

QWidget *dndClockRow(const OvixTheme &theme, const QString &label, const QString &keyPrefix, int *hour, int *minute)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(6);
    QLabel *name = settingsLabel(theme, label, 15, theme.colours().textPrimary);
    name->setFixedWidth(40);
    line->addWidget(name);
    line->addWidget(dndClockMenu(theme, keyPrefix + QStringLiteral("H"), 24, hour));
    line->addWidget(settingsLabel(theme, QStringLiteral(":"), 15, theme.colours().textPrimary));
    line->addWidget(dndClockMenu(theme, keyPrefix + QStringLiteral("M"), 60, minute));
    line->addStretch(1);
    return row;
}

} // namespace

QCoro::Task<std::optional<NotifyDndSpan>> askDndSpan(QWidget *anchor, OvixTheme theme, NotifyDndSpan initial)
{
    // The working values live as long as the sheet's menus that write them.
    auto working = std::make_shared<NotifyDndSpan>(initial);
    // The theme and the working values are captured by value, so the builder carries all it needs
    // and refers to nothing in this function's frame.
    TwinShower::Builder builder = [theme, working](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("添加时段");
        spec.showClose = true;
        route.setObjectName(QStringLiteral("settingsNotifyDndSheet"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(dndClockRow(theme, QStringLiteral("开始"), QStringLiteral("settingsNotifyDndFrom"),
                                      &working->fromH, &working->fromM));
        column->addWidget(dndClockRow(theme, QStringLiteral("结束"), QStringLiteral("settingsNotifyDndTo"),
                                      &working->toH, &working->toM));
        // The menus write through these pointers: the body keeps the values alive with it.
        QObject::connect(body, &QObject::destroyed, [keep = working] { Q_UNUSED(keep); });
        spec.content = body;
        // The buttons hold the route through a QPointer, so an action that runs after the sheet is
        // gone does nothing.
        QPointer<TwinShowerRoute> sheet(&route);
        OvixButton *cancel =
            friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("settingsNotifyDndCancel"), theme.colours().textSecondary);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        OvixButton *save = friendTextButton(theme, QStringLiteral("保存"), QStringLiteral("settingsNotifyDndSave"));
        save->setAction([sheet, working] {
            // The order of the four numbers is a contract with the end of this function, which
            // reads them by position: 09:00 to 18:00 travels as 9, 0, 18, 0.
            if (sheet)
                sheet->pop(QVariantList{working->fromH, working->fromM, working->toH, working->toM});
        });
        spec.actions = {cancel, save};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor, theme, std::move(builder));
    const QVariantList values = answer.toList();
    // Cancelling pops the sheet without values, so it ends here. The size test also guards the
    // four fixed positions read below.
    if (!answer.isValid() || values.size() != 4)
        co_return std::nullopt;
    co_return NotifyDndSpan{values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()};
}

} // namespace orvane
