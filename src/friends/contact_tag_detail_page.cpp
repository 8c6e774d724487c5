/*
 * Shows a contact tag with its members and carries out adding, removing, renaming and deleting.
 * The page draws from a ContactTagDetailState: its changed signal runs render(), which rebuilds
 * the rows, and its snack signal shows a short message. Actions that need an answer first, from
 * the picker, the name dialog or the confirmation, are coroutines: they wait, check through a
 * QPointer that the page still exists, and then pass the answer to the state.
 */
#include "friends/contact_tag_detail_page.h"

#include "friends/contact_tag_detail_state.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_picker_page.h"
#include "friends/tag_name_dialog.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A plain function that returns the task of friendConfirm(), not a coroutine of its own; its
// locals are gone once it returns, so whatever the dialog needs is moved or copied into it.
QCoro::Task<bool> tagDetailConfirmDelete(QWidget *anchor, OvixTheme theme)
{
    FriendConfirm ask;
    ask.title = QStringLiteral("删除分组标签");
    ask.text = QStringLiteral("仅删除分组，不影响好友关系");
    ask.textKey = QStringLiteral("tagDetail-delete-text");
    ask.cancelKey = QStringLiteral("tagDetail-delete-cancel");
    // The closure holds its own copy of the theme: the parameter is moved away below, and a
    // reference to it would dangle after the return.
    ask.confirm = [theme] {
        return friendTextButton(theme, QStringLiteral("删除"), QStringLiteral("tagDetail-delete-confirm"),
                                theme.colours().danger);
    };
    return friendConfirm(anchor, std::move(theme), std::move(ask));
}

} // namespace

ContactTagDetailPage::ContactTagDetailPage(FriendScreens screens, ContactTag tag, QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("contactTagDetailPage"));
    // The tag is copied here and not moved, because the title on the next line still reads its
    // name.
    state_ = new ContactTagDetailState(screens_.client, screens_.session, tag, screens_.collation, this);
    bar_ = new FriendPageBar(screens_.theme, tag.name, QStringLiteral("tagDetail-title"));
    auto *more = new FriendMenuButton(screens_.theme.topBar.foreground, QStringLiteral("tagDetail-menu"));
    connect(more, &QAbstractButton::clicked, this, [this] { openMenu(); });
    bar_->setTrailing(more);
    setAppBar(bar_);
    body_ = new FriendPageStack(screens_.theme);
    setBody(body_);
    // Both signals are connected before load(), which emits changed as soon as it starts. The
    // state begins as loading, so the first render() shows the loading view.
    connect(state_, &ContactTagDetailState::changed, this, [this] { render(); });
    connect(state_, &ContactTagDetailState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, screens_.theme); });
    render();
    state_->load();
}

ContactTagDetailPage::~ContactTagDetailPage() = default;

void ContactTagDetailPage::render()
{
    // The title is set before the early return for loading and on every render, so a new name
    // appears as soon as the state takes the renamed tag.
    bar_->setTitle(state_->tag().name);
    if (state_->loading()) {
        body_->showLoading();
        return;
    }
    body_->showList();
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    // Not the opposite of loading: after a failed load both are false. The page then shows the
    // error line without the add row, since a change needs the loaded members.
    const bool known = state_->membersKnown();
    const bool busy = state_->busy();
    body_->list()->refill([&](QVBoxLayout *column) {
        if (known) {
            FriendTapRow *add = friendActionRow(theme, QStringLiteral("tagDetail-add"), QStringLiteral("添加成员"),
                                                [this] { addMembers(); });
            // While a change is being stored the row stays visible but disabled; the state would
            // ignore a second change anyway.
            add->setEnabled(!busy);
            column->addWidget(add);
        }
        if (const std::optional<QString> &error = state_->error()) {
            column->addWidget(friendErrorLine(theme, *error, QStringLiteral("tagDetail-error")));
        }
        if (state_->members().isEmpty()) {
            column->addWidget(friendEmptyLine(theme, QStringLiteral("还没有成员"), QStringLiteral("tagDetail-empty")));
        }
        for (const FriendInfo &member : state_->members()) {
            auto *row = new FriendTapRow(theme, QStringLiteral("tagMember-") + member.accid, 64);
            const QString name = member.displayName();
            row->setAccessibleName(name);
            // Without a client there is nothing to build the address with, and dereferencing the
            // null pointer is avoided; the avatar then gets no face address.
            const std::optional<QString> face = screens_.client ? friendFaceUrl(*screens_.client, member) : std::nullopt;
            row->line()->addWidget(friendAvatar(theme, 40, name, face, screens_.faces));
            QLabel *label = friendLabel(theme, name, 15, colours.textPrimary);
            // Ignored drops the label's own width from the layout, so a long name gives way to the
            // remove button and does not widen the row.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->line()->addWidget(label, 1);
            if (known) {
                OvixButton *remove = friendTextButton(theme, QStringLiteral("移除"),
                                                      QStringLiteral("tagMember-remove-") + member.accid,
                                                      colours.danger);
                // The id is copied into the closure, because member refers into the state's list,
                // which is replaced after each stored change.
                remove->setAction([this, accid = member.accid] { state_->removeMember(accid); });
                remove->setEnabled(!busy);
                row->line()->addWidget(remove);
            }
            if (screens_.openPerson) {
                // A tag's member is a friend: the page shows the relation at once.
                FriendOpening opening(member);
                opening.initiallyFriend = true;
                // The callback and the opening are captured by value, so the click depends neither
                // on this loop's variables nor on the page's members.
                row->setAction([open = screens_.openPerson, opening] { open(opening); });
            }
            column->addWidget(row);
        }
    });
}

void ContactTagDetailPage::openMenu()
{
    // A closed menu deletes itself and the QPointer turns null, so a value here means an earlier
    // menu still exists. It is closed first to keep a single menu open.
    if (menu_)
        menu_->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tagDetail-menu-list"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu{background:#FFFFFF;color:#191919;border:1px solid #E6E6E6;padding:0}"
                                       "QMenu::item{min-height:48px;padding:0 28px;font-size:14px}"
                                       "QMenu::item:selected{background:#F2F2F2}"));
    QAction *renameItem = menu->addAction(QStringLiteral("重命名"));
    renameItem->setObjectName(QStringLiteral("tagDetail-rename"));
    renameItem->setData(QStringLiteral("rename"));
    QAction *deleteItem = menu->addAction(QStringLiteral("删除"));
    deleteItem->setObjectName(QStringLiteral("tagDetail-delete"));
    deleteItem->setData(QStringLiteral("delete"));
    // The page may be gone when the menu closes: the menu is its child and goes with it.
    connect(renameItem, &QAction::triggered, this, [this] { rename(); });
    connect(deleteItem, &QAction::triggered, this, [this] { deleteTag(); });
    menu_ = menu;
    QWidget *anchor = bar_;
    // The menu hangs from the bar's lower edge, 8 short of its right end: a bar 400 wide and a
    // menu 120 wide give x = 400 - 120 - 8 = 272. popup() returns at once, so the choice arrives
    // later through the triggered signals.
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() - menu->sizeHint().width() - 8, anchor->height())));
}

QCoro::Task<void> ContactTagDetailPage::addMembers()
{
    // Checked before the picker opens, so that nobody picks friends for a change that cannot be
    // sent. setMembers() checks again when the picker is back, since the state may have changed
    // meanwhile.
    if (!state_->canChangeMembers())
        co_return;
    QPointer<ContactTagDetailPage> self(this);
    FriendPickerArgs args;
    args.client = screens_.client;
    args.session = screens_.session;
    // The present members go along as excluded, because the state appends the picked friends to
    // its list without looking for duplicates.
    args.excluded = state_->memberIds();
    args.collation = screens_.collation;
    args.title = QStringLiteral("添加成员");
    args.singlePick = false;
    auto *picker = new FriendPickerPage(std::move(args), screens_.theme, screens_.faces);
    const QVariant result = co_await pushFriendPage(screens_, this, picker, QStringLiteral("friendPicker"));
    if (!self)
        co_return;
    // value() gives an empty list when the result holds none, for example an invalid QVariant, and
    // then nothing is sent.
    const QList<FriendInfo> picked = result.value<QList<FriendInfo>>();
    if (!picked.isEmpty())
        co_await self->state_->addMembers(picked);
}

QCoro::Task<void> ContactTagDetailPage::rename()
{
    QPointer<ContactTagDetailPage> self(this);
    // The dialog's submit does the renaming on the server through the state; this method only
    // takes over the tag that comes back, so the title changes after the server has answered.
    const std::optional<ContactTag> tag =
        co_await showContactTagNameDialog(this, screens_.theme, QStringLiteral("重命名"), QStringLiteral("保存"),
                                          contactTagSubmitTo(state_, &ContactTagDetailState::rename),
                                          state_->tag().name);
    if (tag && self)
        self->state_->takeRenamed(*tag);
}

QCoro::Task<void> ContactTagDetailPage::deleteTag()
{
    QPointer<ContactTagDetailPage> self(this);
    const bool yes = co_await tagDetailConfirmDelete(this, screens_.theme);
    if (!yes || !self)
        co_return;
    // After a failure the page stays open and the state has already reported it through snack;
    // only a deleted tag closes the page.
    const bool deleted = co_await self->state_->deleteTag();
    if (deleted && self)
        closeFriendPage(self);
}

} // namespace orvane
