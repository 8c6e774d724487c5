/*
 * Builds the manager picker as a stack of four panes and redraws it from TeamAdminPickerState. A
 * click on a row goes to toggle() and the save button to save(); the state answers with changed(),
 * on which render() sets the button, picks the pane and refills the rows. Ticks are read from the
 * state each time, so the list keeps no choice of its own. A save that held ends in
 * closeRequested, which closes the page.
 */
#include "teams/admin/managers/team_admin_picker_page.h"

#include "core/api/core_client.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_picker_list.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QLabel>
#include <QListView>
#include <QStackedLayout>

namespace orvane {

TeamAdminPickerPage::TeamAdminPickerPage(TeamAdminPickerInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("teamAdminPickerPage"));
    // The inputs are moved into the state, so from here on they are read through state_->inputs();
    // theme_ was copied before that.
    state_ = new TeamAdminPickerState(std::move(inputs), this);
    const SkinPalette &colours = theme_.colours();
    bar_ = new FriendPageBar(theme_, QStringLiteral("设置管理员"), QStringLiteral("teamAdminPicker-title"));
    save_ = friendTextButton(theme_, QStringLiteral("保存"), QStringLiteral("teamAdminSave"));
    bar_->setTrailing(save_);
    setAppBar(bar_);

    auto *body = new QWidget;
    stack_ = new QStackedLayout(body);
    loading_ = friendLoadingView(theme_);
    stack_->addWidget(loading_);
    failed_ = new FriendFailedPane(theme_, colours.textSecondary, QStringLiteral("teamAdminPicker-error"),
                                   QStringLiteral("teamAdminPicker-retry"), [this] { state_->load(); });
    stack_->addWidget(failed_);
    notOwner_ = friendEmptyLine(theme_, QStringLiteral("仅群主可修改"), QStringLiteral("teamAdminNotOwner"));
    stack_->addWidget(notOwner_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("teamAdminPicker-list"));
    setupFriendPickList(list_, colours);
    model_ = new FriendPickerModel(QStringLiteral("teamAdminPick-"), QStringLiteral("teamAdminCheck-"), list_);
    list_->setModel(model_);
    list_->setItemDelegate(new FriendPickerDelegate(theme_, state_->inputs().screens.faces, list_));
    list_->setUniformItemSizes(true);
    list_->setCursor(Qt::PointingHandCursor);
    stack_->addWidget(list_);
    setBody(body);

    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        state_->toggle(index.data(FriendPickerModel::AccidRole).toString());
    });
    repaintOnFaces(state_->inputs().screens.faces, list_);
    connect(state_, &TeamAdminPickerState::changed, this, [this] { render(); });
    connect(state_, &TeamAdminPickerState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    connect(state_, &TeamAdminPickerState::closeRequested, this, [this](const QString &farewell) {
        // Only the first request closes the page; a repeat must not pop again or show a second
        // farewell.
        if (closing_)
            return;
        closing_ = true;
        // The snack goes on the page below: this one is leaving.
        QPointer<PageStack> stack = PageStack::of(this);
        closeFriendPage(this);
        // The stack was looked up before the close, while this page was still inside it, and the
        // QPointer turns null if the stack goes too. With no page on top, the snack is shown on
        // the stack itself.
        if (stack)
            showFriendSnack(stack->top() && stack->top()->page() ? stack->top()->page() : stack.data(), farewell, theme_);
    });
    // The state starts out loading, so this first render shows the loading pane. load() comes
    // after the connections so that its changed() signals reach render().
    render();
    state_->load();
}

void TeamAdminPickerPage::render()
{
    const QString label = state_->saving() ? QStringLiteral("保存中…") : QStringLiteral("保存");
    save_->setText(label);
    save_->setAccessibleName(label);
    // canSave() is false while loading, while saving and for anyone but the owner; the button then
    // has no action.
    if (state_->canSave())
        save_->setAction([this] { state_->save(); });
    else
        save_->setAction(nullptr);
    bar_->setTrailing(save_); // the label's width changed

    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    // The error is tested before the owner: after a failed first load there is no team,
    // selfIsOwner() is false, and the owner-only line would hide the error and its retry.
    if (state_->error()) {
        failed_->setText(*state_->error());
        stack_->setCurrentWidget(failed_);
        return;
    }
    if (!state_->selfIsOwner()) {
        stack_->setCurrentWidget(notOwner_);
        return;
    }
    QList<FriendPickRowRef> rows;
    const CoreClient *client = state_->inputs().screens.client.get();
    for (const TeamMemberInfo &member : state_->candidates()) {
        auto row = std::make_shared<FriendPickRow>();
        row->person.accid = member.accid;
        row->person.nickname = member.nickname;
        row->person.avatarUrl = member.avatarUrl;
        row->name = state_->labelOf(member);
        row->face = client ? friendFaceUrl(*client, member.avatarUrl) : std::nullopt;
        row->checkable = true;
        row->checked = state_->isSelected(member.accid);
        rows.append(std::move(row));
    }
    model_->setRows(std::move(rows));
    // Ticks wait while a save runs.
    list_->setEnabled(!state_->saving());
    stack_->setCurrentWidget(list_);
}

} // namespace orvane
