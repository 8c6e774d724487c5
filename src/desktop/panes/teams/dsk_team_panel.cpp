/*
 * Lays out the column once and keeps it in step with DskTeamPanelState. New inputs go to the
 * state, whose changed signal runs render, and render replaces the body's sections while the
 * filter field and the foot stay the same widgets. User input flows the other way: the buttons,
 * the filter and the switch call the state rather than altering the panel themselves. Questions
 * that the state asks are shown by the closures from dialogs(), unless the creator passed a set of
 * its own.
 */
#include "desktop/panes/teams/dsk_team_panel.h"

#include "ui/theme/app_colors.h"
#include "desktop/controls/dsk_filter_dropdown.h"
#include "ui/kit/dsk_switch.h"
#include "desktop/panes/teams/dsk_team_panel_dialogs.h"
#include "desktop/panes/teams/dsk_team_panel_parts.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Builds the one message that fills the body while loading or after an error. The 80 px margins
// above and below set it apart from the title.
QWidget *dskTeamPanelCentred(const QString &text, const QString &key, const QColor &colour)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 80, 16, 80);
    QLabel *label = dskTeamPanelLabel(text, key, 14, colour);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return box;
}

} // namespace

DskTeamPanel::DskTeamPanel(DskTeamPanelInputs inputs, std::optional<DskTeamPanelAsk> ask, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-team-panel"));
    setAccessibleName(QStringLiteral("群管理"));
    setFixedWidth(kWidth);
    const SkinPalette &palette = dskTeamPanelPalette();
    QPalette colours = this->palette();
    colours.setColor(QPalette::Window, palette.pageBg);
    colours.setColor(QPalette::WindowText, palette.textPrimary);
    colours.setColor(QPalette::Base, palette.neutralFill);
    colours.setColor(QPalette::Text, palette.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette.textHint);
    setPalette(colours);
    // A given set of questions replaces the panel's own as a whole; a member left empty in it does
    // not fall back to a dialog.
    state_ = new DskTeamPanelState(ask ? std::move(*ask) : dialogs(), this);
    // Has to exist before any section is replaced, because retire() moves old widgets into it.
    retired_ = new QWidget(this);
    retired_->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 0, 0, 0); // the divider at the left edge
    outer->setSpacing(0);
    auto *title = new QWidget;
    title->setFixedHeight(kTitleHeight);
    auto *titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(16, 0, 8, 0);
    titleLine->addWidget(dskTeamPanelLabel(QStringLiteral("群管理"), QStringLiteral("dsk-team-title"), 15,
                                           palette.textPrimary, true));
    titleLine->addStretch(1);
    titleLine->addWidget(new DskTeamPanelIcon(DskGlyph::kClose, QStringLiteral("关闭"), QStringLiteral("dsk-team-close"),
                                              [this] { state_->close(); }));
    outer->addWidget(title);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("dsk-team-body"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left unfilled, like content_ below, so that the background painted by paintEvent shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
    // A thin dark bar: the style's own light one stands out on the dark column.
    scroll_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #3A3A3A; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(16, 8, 16, 16);
    column_->setSpacing(16);
    // This stretch stays the last item of the column. render() inserts in front of it, which keeps
    // the sections packed at the top.
    column_->addStretch(1);
    // Made once and parented to content_ but not yet in the layout; render() places it among the
    // sections when there are members to search.
    filter_ = new DskFilterDropdown(palette, QStringLiteral("dsk-filter-field"), QStringLiteral("查找成员"), content_);
    filter_->hide();
    filter_->setOnQuery([this](const QString &text) { state_->setFilter(text); });
    filter_->setOnPick([this](const QVariant &value) {
        const int index = value.toInt();
        // The picked value is a position in filterMembers_, not a member, and a position outside
        // the present list is dropped.
        if (index >= 0 && index < filterMembers_.size())
            state_->pickMember(filterMembers_.at(index));
    });
    scroll_->setWidget(content_);
    outer->addWidget(scroll_, 1);

    foot_ = new QWidget;
    foot_->setObjectName(QStringLiteral("dsk-team-foot"));
    auto *foot = new QVBoxLayout(foot_);
    foot->setContentsMargins(16, 8, 16, 12);
    foot->setSpacing(4);
    muteSwitch_ = new DskSwitch(QStringLiteral("消息免打扰"), palette);
    muteSwitch_->setObjectName(QStringLiteral("dsk-team-mute"));
    muteSwitch_->setOnChange([this](bool on) { state_->setMuted(on); });
    foot->addWidget(muteSwitch_);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    ownerSend_ = dskTeamPanelButton(QStringLiteral("代成员发消息"), QStringLiteral("dsk-team-owner-send"),
                                    [this] { state_->ownerSend(); });
    buttons->addWidget(ownerSend_);
    buttons->addStretch(1);
    buttons->addWidget(dskTeamPanelButton(QStringLiteral("清空聊天记录"), QStringLiteral("dsk-team-clear"),
                                          [this] { state_->clearHistory(); }, palette.danger));
    foot->addLayout(buttons);
    outer->addWidget(foot_);

    // Connected before the first inputs go in, so that a change they raise is already rendered.
    // The widgets that render() uses must all exist by this point.
    connect(state_, &DskTeamPanelState::changed, this, [this] { render(); });
    state_->setInputs(std::move(inputs));
}

// Called while the state is still being constructed, so state_ is not set yet: the closures may
// capture the panel, but nothing here may read the state.
DskTeamPanelAsk DskTeamPanel::dialogs()
{
    // The state is the panel's child: it asks only while the panel is there.
    DskTeamPanelAsk ask;
    ask.confirm = [this](QString message, QString key, QString label) {
        return showDskTeamConfirm(this, std::move(message), std::move(key), std::move(label));
    };
    ask.pickTransfer = [this](QList<DskPerson> candidates) { return showDskTransferPick(this, std::move(candidates)); };
    ask.editName = [this](QString current) { return showDskTeamNameDialog(this, std::move(current)); };
    ask.editAnnouncement = [this](QString current) { return showDskAnnouncementEdit(this, std::move(current)); };
    ask.editSpan = [this](SpeakSpan from) { return showDskSpeakSpanDialog(this, from); };
    // Unlike the others, this one answers at once and shows nothing, so it needs no anchor.
    ask.screen = [](const QString &text) { return dskSensitiveBlock(text); };
    return ask;
}

void DskTeamPanel::setInputs(DskTeamPanelInputs inputs)
{
    state_->setInputs(std::move(inputs));
}

void DskTeamPanel::retire(QWidget *widget)
{
    // A click inside the widget may be what asked for this render: it goes once that event
    // has returned.
    column_->removeWidget(widget);
    widget->hide();
    // Under the hidden holder, the old widget no longer belongs to content_ while it waits for its
    // deletion.
    widget->setParent(retired_);
    widget->deleteLater();
}

// Rebuilds the body from the state: loading comes before an error, and an error before the
// sections. The filter is only lifted out of the layout and put back, because deleting it would
// lose the text being typed and the keyboard focus.
void DskTeamPanel::render()
{
    for (QWidget *widget : std::as_const(shown_))
        retire(widget);
    shown_.clear();
    column_->removeWidget(filter_);
    const DskTeamPanelState &state = *state_;
    const SkinPalette &palette = dskTeamPanelPalette();
    const auto add = [this](QWidget *widget) {
        // count() - 1 is the stretch's position. With the stretch alone the first widget goes to 0
        // and the next to 1, so the sections appear in the order of the calls.
        column_->insertWidget(column_->count() - 1, widget);
        shown_.append(widget);
    };
    bool filterShown = false;
    if (state.inputs().loading) {
        add(dskTeamPanelCentred(QStringLiteral("加载中"), QStringLiteral("dsk-team-loading"), palette.textSecondary));
    } else if (state.inputs().error) {
        add(dskTeamPanelCentred(*state.inputs().error, QStringLiteral("dsk-team-error"), palette.textSecondary));
    } else {
        // There may be no team even without loading or an error. The overview, the management
        // section and the member rows are then left out, while the announcement, the members head
        // and the danger zone are still added.
        if (state.team())
            add(dskTeamOverview(*state_));
        add(dskTeamAnnouncement(*state_));
        if (state.showsMuteAll())
            add(dskTeamMuteAll(*state_));
        if (state.showsSpeakWindows())
            add(dskTeamSpeakWindows(*state_));
        if (state.team())
            add(dskTeamManagement(*state_));
        add(dskTeamMembersHead(*state_));
        if (state.team() && !state.team()->members.isEmpty()) {
            // Options are rebuilt only when the members differ, so a render caused by typing
            // leaves the dropdown's options alone. The stored list and the options change
            // together, as a pick is an index into both.
            if (filterMembers_ != state.team()->members) {
                filterMembers_ = state.team()->members;
                QList<DskFilterOption> options;
                for (qsizetype i = 0; i < filterMembers_.size(); ++i) {
                    const DskPerson &member = filterMembers_.at(i);
                    // The index is the option's value, so two members with the same name remain
                    // distinct.
                    options.append({QVariant(int(i)), member.name, dskTeamRoleLabel(dskTeamRoleOf(member))});
                }
                filter_->setOptions(options);
            }
            column_->insertWidget(column_->count() - 1, filter_);
            filterShown = true;
            add(dskTeamMemberRows(*state_, this));
        }
        add(dskTeamDangerZone(*state_));
    }
    // When loading, on an error or without members, the filter is outside the layout but still a
    // child of content_; unless hidden it would stay at its old place over the new body.
    filter_->setVisible(filterShown);
    // After each render the switch shows the value held in the inputs, whatever was last clicked.
    muteSwitch_->setValue(state.inputs().muted);
    ownerSend_->setVisible(state.showsOwnerSend());
}

void DskTeamPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const SkinPalette &palette = dskTeamPanelPalette();
    painter.fillRect(rect(), palette.pageBg);
    // The outer layout's left margin of 1 keeps child widgets off this pixel column; the
    // horizontal lines below start at x = 1 for the same reason.
    painter.fillRect(QRect(0, 0, 1, height()), palette.neutralFill);
    // With a title height of 48 this is y = 47, the last pixel row of the title bar.
    painter.fillRect(QRect(1, kTitleHeight - 1, width() - 1, 1), palette.neutralFill);
    // Follows the foot's current top edge, which moves with the panel's height.
    if (foot_)
        painter.fillRect(QRect(1, foot_->y(), width() - 1, 1), palette.neutralFill);
}

} // namespace orvane
