#include "friends/contact_tag_assign_page.h"

#include "core/transport/errors.h"
#include "friends/friend_page_kit.h"
#include "friends/tag_name_dialog.h"
#include "ui/kit/ovix_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

QCoro::Task<ContactTag> contactTagAssignGone()
{
    throw StateError(QStringLiteral("分组标签页已关闭"));
    co_return ContactTag{};
}

} // namespace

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
    auto *body = new QWidget;
    body_ = new QStackedLayout(body);
    loading_ = friendLoadingView(screens_.theme);
    list_ = new FriendListBody;
    body_->addWidget(loading_);
    body_->addWidget(list_);
    setBody(body);
    connect(state_, &ContactTagAssignState::changed, this, [this] { render(); });
    render();
    state_->load();
}

ContactTagAssignPage::~ContactTagAssignPage() = default;

void ContactTagAssignPage::render()
{
    if (state_->canSave())
        save_->setAction([this] { save(); });
    else
        save_->setAction(nullptr);
    if (state_->loading()) {
        body_->setCurrentWidget(loading_);
        return;
    }
    body_->setCurrentWidget(list_);
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    const bool saving = state_->saving();
    list_->refill([&](QVBoxLayout *column) {
        auto *create = new FriendTapRow(theme, QStringLiteral("friendTags-create"), 52);
        create->setAccessibleName(QStringLiteral("创建分组标签"));
        create->line()->addWidget(friendAddMark(theme));
        create->line()->addWidget(friendLabel(theme, QStringLiteral("创建分组标签"), 15, colours.accentText), 1);
        create->setAction([this] { this->create(); });
        create->setEnabled(!saving);
        column->addWidget(create);
        if (const std::optional<QString> &error = state_->error()) {
            QLabel *text = friendLabel(theme, *error, 14, QColor::fromRgba(kFriendErrorColour),
                                       QStringLiteral("friendTags-error"));
            text->setWordWrap(true);
            text->setContentsMargins(16, 16, 16, 8);
            column->addWidget(text);
        }
        if (state_->tags().isEmpty()) {
            QLabel *empty = friendLabel(theme, QStringLiteral("还没有分组标签"), 14, colours.textHint,
                                        QStringLiteral("friendTags-empty"));
            empty->setAlignment(Qt::AlignCenter);
            empty->setContentsMargins(16, 32, 16, 0);
            column->addWidget(empty);
        }
        for (const ContactTag &tag : state_->tags()) {
            auto *row = new FriendTapRow(theme, QStringLiteral("friendTagRow-") + QString::number(tag.id), 52);
            auto *box = new QCheckBox;
            box->setObjectName(QStringLiteral("friendTag-") + QString::number(tag.id));
            box->setAccessibleName(tag.name);
            box->setChecked(state_->isSelected(tag.id));
            box->setEnabled(!saving);
            QLabel *name = friendLabel(theme, tag.name, 15, colours.textPrimary);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->line()->addWidget(box);
            row->line()->addWidget(name, 1);
            const qint64 id = tag.id;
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
    if (state_->saving())
        co_return;
    QPointer<ContactTagAssignPage> self(this);
    QPointer<ContactTagAssignState> state(state_);
    ContactTagSubmit submit = [state](QString name) {
        return state ? state->create(std::move(name)) : contactTagAssignGone();
    };
    const std::optional<ContactTag> tag = co_await showContactTagNameDialog(
        this, screens_.theme, QStringLiteral("创建分组标签"), QStringLiteral("创建"), std::move(submit));
    if (tag && self)
        self->state_->takeCreated(*tag);
}

QCoro::Task<void> ContactTagAssignPage::save()
{
    QPointer<ContactTagAssignPage> self(this);
    const bool saved = co_await state_->save();
    if (saved && self)
        closeFriendPage(self, QVariant(true));
}

} // namespace orvane
