/*
 * Lets the user pick a start and an end time in a dialog and returns them as minutes of the day,
 * or nothing. Four pickers write into one shared draft, and the save button sends the draft's two
 * ends through the route as a list of integers. speakSpanClosed() waits for the dialog and turns
 * that list back into a SpeakSpan, so the order start, end must be the same on both sides. The
 * dialog stores nothing outside itself; acting on the result is up to the caller.
 */
#include "teams/admin/speak/speak_span_dialog.h"

#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace orvane {
namespace {

// Items run from 0 to count - 1 in order, so an item's index is also its value, and the change
// signals can pass the index on as an hour or a minute. value must lie in that range. Labels are
// padded to two digits: 7 reads "07".
QComboBox *speakPicker(const OvixTheme &theme, int count, int value, const QString &key, const QString &name)
{
    auto *picker = new QComboBox;
    picker->setObjectName(key);
    picker->setAccessibleName(name);
    picker->setFont(theme.font(OvixTextRole::bodyLarge));
    for (int i = 0; i < count; ++i)
        picker->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    picker->setCurrentIndex(value);
    picker->setMaxVisibleItems(8);
    picker->setMinimumWidth(72);
    return picker;
}

// One end's row: its label, the hour picker, ":" and the minute picker.
QHBoxLayout *speakEndRow(const OvixTheme &theme, const QString &label, QComboBox *hour, QComboBox *minute)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *title = friendLabel(theme, label, 15, theme.colours().textPrimary);
    title->setMinimumWidth(40);
    row->addWidget(title);
    row->addWidget(hour);
    row->addWidget(friendLabel(theme, QStringLiteral(":"), 15, theme.colours().textPrimary));
    row->addWidget(minute);
    row->addStretch(1);
    return row;
}

QCoro::Task<std::optional<SpeakSpan>> speakSpanClosed(QCoro::Task<QVariant> shown)
{
    const QVariant result = co_await std::move(shown);
    const QList<int> ends = result.value<QList<int>>();
    // A dialog closed without a result gives an invalid variant, and that or a list of another
    // length counts as no choice.
    if (!result.isValid() || ends.size() != 2)
        co_return std::nullopt;
    co_return SpeakSpan{ends[0], ends[1]};
}

// showSpeakSpanDialog() is a plain function that returns a task, so its early exit needs a
// coroutine that finishes with nothing.
QCoro::Task<std::optional<SpeakSpan>> speakSpanNone()
{
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<SpeakSpan>> showSpeakSpanDialog(QWidget *anchor, OvixTheme theme, SpeakSpan initial)
{
    if (!anchor)
        return speakSpanNone();
    // theme and initial are captured by value, so the builder doesn't depend on this function's
    // parameters once it has returned.
    TwinShower::Builder builder = [theme, initial](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = QStringLiteral("添加时段");
        // Shared by the picker handlers and the save action, and freed when the last of them goes.
        auto draft = std::make_shared<SpeakSpanDraft>(SpeakSpanDraft{initial});
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("teamSpeakSpanDialog"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // Minutes of the day split into two indexes: 1350 gives hour 1350 / 60 = 22 and minute
        // 1350 % 60 = 30. The pickers cover 0 to 1439.
        QComboBox *startHour = speakPicker(theme, 24, initial.start / 60, QStringLiteral("teamSpeakSpanStartHour"),
                                           QStringLiteral("开始小时"));
        QComboBox *startMinute = speakPicker(theme, 60, initial.start % 60, QStringLiteral("teamSpeakSpanStartMinute"),
                                             QStringLiteral("开始分钟"));
        QComboBox *endHour = speakPicker(theme, 24, initial.end / 60, QStringLiteral("teamSpeakSpanEndHour"),
                                         QStringLiteral("结束小时"));
        QComboBox *endMinute = speakPicker(theme, 60, initial.end % 60, QStringLiteral("teamSpeakSpanEndMinute"),
                                           QStringLiteral("结束分钟"));
        // Connected after the pickers have their starting index, so the draft stays at initial
        // until a choice changes. From 510 (08:30), picking hour 9 gives 9 * 60 + 30 = 570, with
        // the minute kept.
        QObject::connect(startHour, &QComboBox::currentIndexChanged, content, [draft](int i) { draft->setStartHour(i); });
        QObject::connect(startMinute, &QComboBox::currentIndexChanged, content,
                         [draft](int i) { draft->setStartMinute(i); });
        QObject::connect(endHour, &QComboBox::currentIndexChanged, content, [draft](int i) { draft->setEndHour(i); });
        QObject::connect(endMinute, &QComboBox::currentIndexChanged, content, [draft](int i) { draft->setEndMinute(i); });
        column->addLayout(speakEndRow(theme, QStringLiteral("开始"), startHour, startMinute));
        column->addLayout(speakEndRow(theme, QStringLiteral("结束"), endHour, endMinute));
        spec.content = content;

        // The button actions hold a guarded pointer, because the route may be destroyed before a
        // press arrives.
        QPointer<TwinShowerRoute> sheet(&route);
        auto *cancel = friendTextButton(theme, QStringLiteral("取消"), QStringLiteral("teamSpeakSpanCancel"),
                                        theme.colours().textSecondary);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop();
        });
        auto *save = new OvixButton(theme, QStringLiteral("保存"), OvixButtonLook{OvixButtonVariant::filled});
        save->setKey(QStringLiteral("teamSpeakSpanSave"));
        save->setAccessibleName(QStringLiteral("保存"));
        save->setAction([sheet, draft] {
            // With equal ends the press does nothing and the dialog stays open. An end before the
            // start passes: 1320 to 360 is accepted.
            if (!sheet || !draft->savable())
                return;
            sheet->pop(QVariant::fromValue(QList<int>{draft->span.start, draft->span.end}));
        });
        spec.actions = {cancel, save};
        return spec;
    };
    return speakSpanClosed(TwinShower::show(anchor, theme, std::move(builder)));
}

} // namespace orvane
