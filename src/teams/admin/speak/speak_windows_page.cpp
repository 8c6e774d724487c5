/*
 * Shows whether a team limits speaking to set times, with a switch, and lists those times as rows
 * that can be edited or removed. The values live in a SpeakWindowsState child: user actions call
 * it, and its changed signal makes render() set the switch and rebuild the rows. Adding and
 * editing go through the span dialog first, and the state gets the result only when a span was
 * picked. While the state is busy, the controls are drawn without effect.
 */
#include "teams/admin/speak/speak_windows_page.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "teams/admin/speak/speak_span_dialog.h"
#include "teams/admin/team_admin_marks.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

SpeakWindowsPage::SpeakWindowsPage(SpeakWindowsInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamSpeakWindowsPage"));
    state_ = new SpeakWindowsState(std::move(inputs), this);
    const SkinPalette &colours = theme_.colours();
    setAppBar(new FriendPageBar(theme_, QStringLiteral("发言时段"), QStringLiteral("teamSpeakWindows-title")));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    QLabel *lead = friendLabel(theme_, QStringLiteral("开启后，成员仅可在时段内发言（北京时间）"), 13,
                               colours.textSecondary, QStringLiteral("teamSpeakWindowHint"));
    lead->setWordWrap(true);
    lead->setContentsMargins(16, 0, 16, 0);
    column->addWidget(lead);
    switch_ = new DskSwitch(QStringLiteral("限制发言时段"), colours);
    switch_->setObjectName(QStringLiteral("teamSpeakWindowSwitch"));
    switch_->setAccessibleName(QStringLiteral("限制发言时段"));
    auto *switchLine = new QHBoxLayout;
    switchLine->setContentsMargins(16, 0, 16, 0);
    switchLine->addWidget(switch_);
    column->addLayout(switchLine);
    spans_ = new FriendListBody;
    column->addWidget(spans_, 1);
    setBody(body);

    connect(state_, &SpeakWindowsState::changed, this, [this] { render(); });
    connect(state_, &SpeakWindowsState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    // Fills the page from the state's starting values, as no changed signal has arrived yet.
    render();
}

void SpeakWindowsPage::render()
{
    const SkinPalette &colours = theme_.colours();
    const bool busy = state_->busy();
    // The switch is set from the state on each render, so it shows what the state holds and not
    // just the last press.
    switch_->setValue(state_->limited());
    if (busy)
        switch_->setOnChange(nullptr);
    else
        switch_->setOnChange([this](bool on) { state_->toggle(on); });
    // The rows are built from this local copy, and i is a row's position in it. The names, the
    // remove handler and the edit action all use that position, so the rows must be rebuilt
    // whenever the list changes.
    const QList<SpeakSpan> windows = state_->windows();
    spans_->refill([&](QVBoxLayout *list) {
        for (int i = 0; i < windows.size(); ++i) {
            const QString text = formatSpeakMinute(windows[i].start) + QStringLiteral("–") + formatSpeakMinute(windows[i].end);
            auto *row = new FriendTapRow(theme_, QStringLiteral("teamSpeakWindowSpan-%1").arg(i), 52);
            row->setAccessibleName(text);
            // Busy is applied twice to a row: the row and its delete button are disabled, and the
            // edit action is left out further down.
            row->setEnabled(!busy);
            row->line()->setContentsMargins(16, 0, 6, 0);
            row->line()->addWidget(friendLabel(theme_, text, 15, colours.textPrimary), 1);
            auto *remove = new TeamAdminDeleteButton(colours.textSecondary, colours.textHint);
            remove->setObjectName(QStringLiteral("teamSpeakWindowRemove-%1").arg(i));
            remove->setToolTip(QStringLiteral("删除"));
            remove->setAccessibleName(QStringLiteral("删除"));
            remove->setEnabled(!busy);
            connect(remove, &QAbstractButton::clicked, this, [this, i] { state_->remove(i); });
            row->line()->addWidget(remove);
            if (!busy)
                row->setAction([this, i] { edit(i); });
            list->addWidget(row);
        }
        OvixButton *addButton = friendTextButton(theme_, QStringLiteral("添加时段"), QStringLiteral("teamSpeakWindowAdd"));
        addButton->setIcon(teamAdminPlusIcon(colours.accentText));
        // When canAdd() is false the button still shows, but a press does nothing.
        if (state_->canAdd())
            addButton->setAction([this] { add(); });
        auto *addLine = new QHBoxLayout;
        addLine->setContentsMargins(8, 4, 8, 0);
        addLine->addWidget(addButton);
        addLine->addStretch(1);
        list->addLayout(addLine);
        // Takes up the spare height, so that a short list stays at the top.
        list->addStretch(1);
    });
}

QCoro::Task<void> SpeakWindowsPage::add()
{
    // Both tests come before the dialog opens, so the user doesn't pick a span that would be
    // turned down at once. A refusal is shown as a message and ends the attempt.
    if (state_->busy())
        co_return;
    if (const std::optional<QString> refusal = state_->addRefusal()) {
        showFriendSnack(this, *refusal, theme_);
        co_return;
    }
    // The page may be closed while the dialog is open. self turns null then, and state_, a child
    // of the page, is gone too, so both are left alone.
    QPointer<SpeakWindowsPage> self(this);
    // A new span starts from the state's preset, whereas edit() starts from the row's present
    // value.
    const std::optional<SpeakSpan> span = co_await showSpeakSpanDialog(this, theme_, SpeakWindowsState::kPreset);
    if (!self || !span)
        co_return;
    co_await self->state_->append(*span);
}

QCoro::Task<void> SpeakWindowsPage::edit(int index)
{
    // The range test guards the at() call below, which requires an index that exists in the list.
    if (state_->busy() || index < 0 || index >= state_->windows().size())
        co_return;
    QPointer<SpeakWindowsPage> self(this);
    const std::optional<SpeakSpan> span = co_await showSpeakSpanDialog(this, theme_, state_->windows().at(index));
    if (!self || !span)
        co_return;
    // Replaces the span at the position of the pressed row; a cancelled dialog has already
    // returned above and leaves the list unchanged.
    co_await self->state_->replace(index, *span);
}

} // namespace orvane
