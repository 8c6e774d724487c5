/*
 * Draws the tags of a ContactTagAssignState as rows with check boxes. A click goes to the state,
 * the state signals changed, and render() rebuilds the list from it, so the selection lives in the
 * state and not in the widgets. create() and save() wait for a dialog or for the state, and check
 * through a QPointer that the page still exists before they go on.
 */
#include "friends/contact_tag_assign_page.h"

#include "friends/friend_page_kit.h"
#include "friends/tag_name_dialog.h"
#include "ui/kit/ovix_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {
// The base class is initialised first, so it reads screens.theme before screens is moved into the
// member.
ContactTagAssignPage::ContactTagAssignPage(FriendScreens screens, QList<qint64> currentIds, ContactTagAssignSave save,
                                           QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("contactTagAssignPage"));
    state_ = new ContactTagAssignState(screens_.client, screens_.session, std::move(currentIds), std::move(save), this);
    auto *bar = new FriendPageBar(screens_.theme, QStringLiteral("分组标签"), QStringLiteral("friendTags-title"));
    save_ = friendTextButton(screens_.theme, QStringLiteral("保存"), QStringLiteral("friendTags-save"));
    bar->setTrailing(save_);
    setAppBar(bar);
    body_ = new FriendPageStack(screens_.theme);
    setBody(body_);
    // Connected before load(), which signals changed as soon as it starts. The state begins as
    // loading, so the first render() shows the loading view.
    connect(state_, &ContactTagAssignState::changed, this, [this] { render(); });
    render();
    state_->load();
}

ContactTagAssignPage::~ContactTagAssignPage() = default;

void ContactTagAssignPage::render()
{
    // This stands before the early return for loading, so the button also loses its action while
    // the tags are being read.
    if (state_->canSave())
        save_->setAction([this] { save(); });
    else
        save_->setAction(nullptr);
    if (state_->loading()) {
        body_->showLoading();
        return;
    }
    body_->showList();
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    const bool saving = state_->saving();
    body_->list()->refill([&](QVBoxLayout *column) {
        FriendTapRow *create = friendActionRow(theme, QStringLiteral("friendTags-create"),
                                               QStringLiteral("创建分组标签"), [this] { this->create(); });
        create->setEnabled(!saving);
        column->addWidget(create);
        if (const std::optional<QString> &error = state_->error()) {
            column->addWidget(friendErrorLine(theme, *error, QStringLiteral("friendTags-error")));
        }
        if (state_->tags().isEmpty()) {
            column->addWidget(
                friendEmptyLine(theme, QStringLiteral("还没有分组标签"), QStringLiteral("friendTags-empty")));
        }
        for (const ContactTag &tag : state_->tags()) {
            auto *row = new FriendTapRow(theme, QStringLiteral("friendTagRow-") + QString::number(tag.id), 52);
            auto *box = new QCheckBox;
            box->setObjectName(QStringLiteral("friendTag-") + QString::number(tag.id));
            box->setAccessibleName(tag.name);
            box->setChecked(state_->isSelected(tag.id));
            box->setEnabled(!saving);
            QLabel *name = friendLabel(theme, tag.name, 15, colours.textPrimary);
            // Ignored drops the label's own width from the layout, so a long tag name cannot push
            // the row wider than the page.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->line()->addWidget(box);
            row->line()->addWidget(name, 1);
            const qint64 id = tag.id;
            // clicked comes from a user's click and not from setChecked(), so drawing the state
            // never toggles it. The id is captured by value because tag refers into a list that
            // can change later.
            connect(box, &QCheckBox::clicked, this, [this, id] { state_->toggle(id); });
            // The whole row toggles, not only the box.
            row->setAction([this, id] { state_->toggle(id); });
            row->setEnabled(!saving);
            column->addWidget(row);
        }
    });
}

QCoro::Task<void> ContactTagAssignPage::create()
{
    // The row is disabled while saving, but create() is public and can be called without it.
    if (state_->saving())
        co_return;
    QPointer<ContactTagAssignPage> self(this);
    const std::optional<ContactTag> tag =
        co_await showContactTagNameDialog(this, screens_.theme, QStringLiteral("创建分组标签"), QStringLiteral("创建"),
                                          contactTagSubmitTo(state_, &ContactTagAssignState::create));
    if (tag && self)
        self->state_->takeCreated(*tag);
}

QCoro::Task<void> ContactTagAssignPage::save()
{
    QPointer<ContactTagAssignPage> self(this);
    // After a failure the page stays open: the state has set its error and signalled, so render()
    // already shows the line and offers the button again.
    const bool saved = co_await state_->save();
    if (saved && self)
        closeFriendPage(self, QVariant(true));
}

} // namespace orvane
