/*
 * Builds the page for starting a group chat and keeps its widgets in step with a CreateTeamState.
 * Picks flow from the picker into the state, whose changed signal leads to render; the button
 * calls submit, and the created signal leads to the new chat. The widgets keep no progress of
 * their own, so render can run at any time once the constructor has built them all.
 */
#include "teams/create/create_team_page.h"

#include "friends/contact_multi_picker.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

CreateTeamPage::CreateTeamPage(CreateTeamInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    setObjectName(QStringLiteral("createTeamPage"));
    const SkinPalette &colours = theme_.colours();
    // inputs is moved from here, so the code below reads the screens through state_->inputs(). The
    // base class and theme_ took their theme before the move.
    state_ = new CreateTeamState(std::move(inputs), this);
    setAppBar(new FriendPageBar(theme_, QStringLiteral("发起群聊"), QStringLiteral("createTeam-title")));

    const FriendScreens &screens = state_->inputs().screens;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    ContactMultiPickerArgs args;
    args.client = screens.client;
    args.session = screens.session;
    args.changed = [this](const QList<FriendInfo> &picked) {
        // The state takes the list first, so pickedIds() already holds the new ids when they are
        // handed back to the picker.
        state_->setPicked(picked);
        picker_->setSelected(state_->pickedIds());
    };
    picker_ = new ContactMultiPicker(std::move(args), theme_, screens.faces);
    column->addWidget(picker_);
    column->addWidget(friendLabel(theme_, QStringLiteral("自己会自动进群，不必填写自己"), 12, colours.textSecondary,
                                  QStringLiteral("createTeamHint")));
    error_ = friendErrorLine(theme_, QString(), QStringLiteral("createTeamError"));
    column->addWidget(error_);
    column->addStretch(1);
    submit_ = new OvixButton(theme_, QString(), OvixButtonLook{.expand = true});
    submit_->setKey(QStringLiteral("createTeamSubmit"));
    column->addWidget(submit_);
    setBody(body);

    connect(state_, &CreateTeamState::changed, this, [this] { render(); });
    connect(state_, &CreateTeamState::created, this,
            [this](const ConversationSummary &conversation) { enterChat(conversation); });
    // No changed signal has come yet, and the button was built with an empty text, so the first
    // draw is made by hand.
    render();
}

CreateTeamPage::~CreateTeamPage() = default;

void CreateTeamPage::render()
{
    picker_->setPickerEnabled(!state_->creating());
    error_->setVisible(state_->error().has_value());
    error_->setText(state_->error().value_or(QString()));
    const QString label = state_->buttonText();
    submit_->setText(label);
    submit_->setAccessibleName(label);
    submit_->setEnabled(state_->canSubmit());
    if (state_->canSubmit())
        submit_->setAction([this] { state_->submit(); });
    else
        submit_->setAction(nullptr);
}

void CreateTeamPage::enterChat(const ConversationSummary &conversation)
{
    // A copy, because the state is a child of this page: the callback stays alive in it when it is
    // called after closeFriendPage.
    const CreateTeamInputs inputs = state_->inputs();
    if (inputs.enterChat) {
        // The host shows the chat elsewhere; this page has done its work.
        closeFriendPage(this);
        inputs.enterChat(conversation);
        return;
    }
    // The chat takes this page's place: pushed over it, then this page leaves the stack.
    openChatFrom(inputs.screens, this, ChatOpening{conversation, std::nullopt, {}});
    closeFriendPage(this);
}

} // namespace orvane
