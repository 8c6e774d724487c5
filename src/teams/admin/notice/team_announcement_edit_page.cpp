/*
 * Puts one plain text field and a save button on a page and leaves the checking and sending to a
 * TeamTextEditState, which is the page's QObject child. A press hands the field's text to the
 * state, and its signals come back here: changed redraws the button, toast shows a message over
 * the page, and saved closes the page with the text as its result. closing_ shuts out further
 * saves once that close has begun.
 */
#include "teams/admin/notice/team_announcement_edit_page.h"

#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvane {

TeamAnnouncementEditPage::TeamAnnouncementEditPage(TeamTextEditInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.screens.theme, parent), theme_(inputs.screens.theme)
{
    // Copied out first, because the next line moves inputs into the state and its text can't be
    // relied on afterwards.
    const QString initial = inputs.text;
    state_ = new TeamTextEditState(std::move(inputs), this);
    const TeamTextField &field = state_->field();
    setObjectName(field.introduction ? QStringLiteral("teamIntroEditPage") : QStringLiteral("teamAnnouncementEditPage"));
    auto *bar = new FriendPageBar(theme_, field.title, QStringLiteral("teamTextEdit-title"));
    OvixButtonLook look{OvixButtonVariant::filled, OvixButtonSize::small};
    done_ = new OvixButton(theme_, QStringLiteral("完成"), look);
    done_->setKey(field.saveKey);
    bar->setTrailing(done_);
    setAppBar(bar);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new QPlainTextEdit;
    field_->setObjectName(field.inputKey);
    field_->setAccessibleName(field.title);
    field_->setPlaceholderText(field.hint);
    field_->setFrameShape(QFrame::NoFrame);
    field_->setFont(theme_.font(OvixTextRole::bodyLarge));
    field_->setPlainText(initial);
    field_->document()->setDocumentMargin(16);
    field_->moveCursor(QTextCursor::End);
    column->addWidget(field_);
    setBody(body);

    connect(state_, &TeamTextEditState::changed, this, [this] { render(); });
    connect(state_, &TeamTextEditState::toast, this, [this](const QString &text) { showOvixToast(this, text, theme_); });
    connect(state_, &TeamTextEditState::saved, this, [this](const QString &text) {
        if (closing_)
            return;
        closing_ = true;
        // A valid value also for an empty text: a cleared field is a result, not a cancel.
        closeFriendPage(this, QVariant(text.isNull() ? QStringLiteral("") : text));
    });
    render();
}

void TeamAnnouncementEditPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    // A widget can be shown more than once; focused_ limits the focus grab to the first show.
    if (!focused_) {
        focused_ = true;
        field_->setFocus();
    }
}

void TeamAnnouncementEditPage::save()
{
    if (!closing_)
        state_->save(field_->toPlainText());
}

void TeamAnnouncementEditPage::render()
{
    const bool saving = state_->saving();
    const QString label = saving ? QStringLiteral("保存中") : QStringLiteral("完成");
    done_->setText(label);
    done_->setAccessibleName(label);
    // Without an action a second press starts nothing; the changed signal after a failure runs
    // render() again and restores it.
    if (saving)
        done_->setAction(nullptr);
    else
        done_->setAction([this] { save(); });
}

} // namespace orvane
