/*
 * Builds the two widget sections for mute-all and speaking windows from the current values of the
 * panel state. Nothing here updates a widget afterwards; a section shows the state as it was when
 * built. Clicks go back to the state through closures that hold a QPointer and a plain mode or
 * index, and the coroutines they start run on without being awaited. While a request is in flight
 * the closures for that section are left empty. A returned section has no parent, so the caller
 * has to place it in a layout or own it.
 */
#include "ui/theme/app_colors.h"
#include "ui/kit/dsk_switch.h"
#include "desktop/panes/teams/dsk_team_panel_parts.h"
#include "desktop/panes/teams/dsk_team_panel_state.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
namespace {

enum class DskSpeakMarkKind { chevronDown, chevronUp, check, plus };

// The small marks of these sections, drawn as strokes.
class DskSpeakMark final : public QWidget
{
public:
    // The fixed 16 by 16 size matches the coordinates in paintEvent, which are not scaled;
    // changing one means changing the other.
    DskSpeakMark(DskSpeakMarkKind kind, const QColor &colour) : kind_(kind), colour_(colour)
    {
        setFixedSize(16, 16);
        // Mouse events pass through to the widget beneath, so a click on the mark counts as a
        // click on its row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        switch (kind_) {
        case DskSpeakMarkKind::chevronDown:
            // Widget y grows downwards, so the tip at y 10 lies below the ends at y 6 and the
            // chevron points down.
            path.moveTo(4, 6);
            path.lineTo(8, 10);
            path.lineTo(12, 6);
            break;
        case DskSpeakMarkKind::chevronUp:
            path.moveTo(4, 10);
            path.lineTo(8, 6);
            path.lineTo(12, 10);
            break;
        case DskSpeakMarkKind::check:
            path.moveTo(3, 8.5);
            path.lineTo(6.5, 12);
            path.lineTo(13, 4.5);
            break;
        case DskSpeakMarkKind::plus:
            path.moveTo(8, 3);
            path.lineTo(8, 13);
            // A second moveTo starts a new subpath; a lineTo here would join the two bars with a
            // diagonal.
            path.moveTo(3, 8);
            path.lineTo(13, 8);
            break;
        }
        painter.drawPath(path);
    }

private:
    DskSpeakMarkKind kind_;
    QColor colour_;
};

// A clickable line: a text and, at its right end, a mark.
QWidget *dskSpeakChoiceRow(const QString &key, const QString &text, const QString &textKey,
                           std::optional<DskSpeakMarkKind> mark, std::function<void()> onClick)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *row = new DskTeamPanelTap(key, std::move(onClick));
    // The visible text sits in a child label, so the row needs its own name for assistive tools.
    row->setAccessibleName(text);
    row->setFixedHeight(36);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 0, 10, 0);
    // The stretch of 1 gives the label the spare width, which pushes the mark to the right end.
    line->addWidget(dskTeamPanelLabel(text, textKey, 13, palette.textPrimary), 1);
    if (mark)
        line->addWidget(new DskSpeakMark(*mark, *mark == DskSpeakMarkKind::check ? palette.accentText
                                                                                   : palette.textSecondary));
    return row;
}

QVBoxLayout *dskSpeakColumn(QWidget *section)
{
    // Passing the section makes this its layout, so widgets added to the column become children of
    // the section and are deleted with it.
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return column;
}

void dskSpeakError(QVBoxLayout *column, const std::optional<QString> &error, const QString &key)
{
    if (!error)
        return;
    QLabel *label = dskTeamPanelLabel(*error, key, 12, dskTeamPanelPalette().danger);
    // Failure texts can be long, so they wrap instead of widening the panel.
    label->setWordWrap(true);
    column->addWidget(label);
}

} // namespace

QWidget *dskTeamMuteAll(DskTeamPanelState &state)
{
    auto *section = new QWidget;
    QVBoxLayout *column = dskSpeakColumn(section);
    column->addWidget(dskTeamPanelHeading(QStringLiteral("全员禁言")));
    // The state is taken by reference for building, but the closures outlive this call and may
    // outlive the state, so they hold a QPointer that turns null on deletion.
    QPointer<DskTeamPanelState> guard(&state);
    const bool busy = state.muteBusy();
    std::function<void()> toggle;
    if (!busy) {
        toggle = [guard] {
            if (guard)
                guard->toggleMuteList();
        };
    }
    QWidget *value = dskSpeakChoiceRow(QStringLiteral("dsk-team-mute-all"), dskMuteModeLabel(state.effectiveMode()),
                                       QStringLiteral("dsk-team-mute-all-value"),
                                       state.muteListOpen() ? DskSpeakMarkKind::chevronUp : DskSpeakMarkKind::chevronDown,
                                       std::move(toggle));
    // A plain child widget does not paint its Window colour unless auto fill is on; without it the
    // palette change below would not show.
    value->setAutoFillBackground(true);
    QPalette fill = value->palette();
    fill.setColor(QPalette::Window, dskTeamPanelPalette().neutralFill);
    value->setPalette(fill);
    column->addWidget(value);
    if (state.muteListOpen()) {
        // These are the three values effectiveMode can return, so exactly one row gets the check
        // mark.
        for (const int mode : {0, 1, 3}) {
            std::function<void()> choose;
            if (!busy) {
                choose = [guard, mode] {
                    // QCoro tasks start at once, so dropping the returned task does not stop
                    // chooseMode; its outcome reaches the view through the state's changed signal.
                    if (guard)
                        guard->chooseMode(mode);
                };
            }
            column->addWidget(dskSpeakChoiceRow(QStringLiteral("dsk-team-mute-mode-") + QString::number(mode),
                                                dskMuteModeLabel(mode), QString(),
                                                mode == state.effectiveMode() ? std::optional(DskSpeakMarkKind::check)
                                                                              : std::nullopt,
                                                std::move(choose)));
        }
    }
    dskSpeakError(column, state.muteError(), QStringLiteral("dsk-team-mute-all-error"));
    return section;
}

QWidget *dskTeamSpeakWindows(DskTeamPanelState &state)
{
    const SkinPalette &palette = dskTeamPanelPalette();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("dsk-team-speak-windows"));
    QVBoxLayout *column = dskSpeakColumn(section);
    column->addWidget(dskTeamPanelHeading(QStringLiteral("发言时段")));
    QLabel *hint = dskTeamPanelLabel(QStringLiteral("开启后，成员仅可在时段内发言（北京时间）"), QString(), 12,
                                     palette.textHint);
    hint->setWordWrap(true);
    column->addWidget(hint);
    QPointer<DskTeamPanelState> guard(&state);
    const bool busy = state.speakBusy();
    // One copy of the list serves the switch, the rows and the add button, so they agree within a
    // build.
    const QList<SpeakSpan> windows = state.effectiveWindows();
    auto *toggle = new DskSwitch(QStringLiteral("限制发言时段"), palette);
    toggle->setObjectName(QStringLiteral("dsk-team-speak-switch"));
    // There is no separate on/off flag: the switch is on exactly when at least one window exists.
    toggle->setValue(!windows.isEmpty());
    if (!busy) {
        // The handler is attached after the initial value is set, so building the section cannot
        // itself trigger setSpeakSwitch.
        toggle->setOnChange([guard](bool on) {
            if (guard)
                guard->setSpeakSwitch(on);
        });
    }
    column->addWidget(toggle);
    for (int i = 0; i < windows.size(); ++i) {
        std::function<void()> edit;
        std::function<void()> remove;
        if (!busy) {
            // The index is captured by value and refers to the list as it was at this build;
            // editWindow and removeWindow check it against the current length before using it.
            edit = [guard, i] {
                if (guard)
                    guard->editWindow(i);
            };
            remove = [guard, i] {
                if (guard)
                    guard->removeWindow(i);
            };
        }
        // The index also goes into the row's key, so the keys follow position: after removing
        // window 0, the former window 1 is built as span-0.
        auto *row = new DskTeamPanelTap(QStringLiteral("dsk-team-speak-span-") + QString::number(i), std::move(edit));
        row->setAccessibleName(dskSpeakSpanText(windows.at(i)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 4, 0, 4);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(dskTeamPanelLabel(dskSpeakSpanText(windows.at(i)), QString(), 14, palette.textPrimary));
        lines->addWidget(dskTeamPanelLabel(QStringLiteral("每日"), QString(), 11, palette.textHint));
        line->addLayout(lines, 1);
        line->addWidget(new DskTeamPanelIcon(DskGlyph::kClose, QStringLiteral("删除"),
                                             QStringLiteral("dsk-team-speak-remove-") + QString::number(i),
                                             std::move(remove)));
        column->addWidget(row);
    }
    std::function<void()> add;
    // With no windows the button has no action, because the first window comes from the switch,
    // which commits the preset without asking.
    if (!busy && !windows.isEmpty()) {
        add = [guard] {
            if (guard)
                guard->addWindow();
        };
    }
    auto *addLine = new QHBoxLayout;
    addLine->setSpacing(0);
    // The colour has to be chosen before the next line moves the closure out, as a moved-from
    // std::function can no longer be relied on to tell whether it was set.
    addLine->addWidget(new DskSpeakMark(DskSpeakMarkKind::plus, add ? palette.link : palette.textHint));
    addLine->addWidget(dskTeamPanelButton(QStringLiteral("添加时段"), QStringLiteral("dsk-team-speak-add"), std::move(add)));
    addLine->addStretch(1);
    // The nested layout has no parent until this call, which also hands its widgets to the
    // section.
    column->addLayout(addLine);
    dskSpeakError(column, state.speakError(), QStringLiteral("dsk-team-speak-error"));
    return section;
}

} // namespace orvane
