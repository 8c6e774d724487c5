/*
 * Shows a friend picker as a view over FriendPickerState. Typing, clicks and retry go to the
 * state, whose `changed` signal brings control back to render(), which redraws the button, the
 * visible pane and the rows from it. The page closes either from a click in single pick or from
 * the confirming button in multi pick, and `closing_` lets only the first of these through.
 */
#include "friends/friend_picker_page.h"

#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_picker_list.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

FriendPickerPage::FriendPickerPage(FriendPickerArgs args, OvixTheme theme, QPointer<FriendFaces> faces, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme)), faces_(std::move(faces))
{
    setObjectName(QStringLiteral("friendPickerPage"));
    // Read before `args` is moved into the state on the next line.
    const bool single = args.singlePick;
    state_ = new FriendPickerState(std::move(args), this);
    bar_ = new FriendPageBar(theme_, state_->args().title, QStringLiteral("friendPicker-title"));
    if (!single) {
        confirm_ = friendTextButton(theme_, QStringLiteral("确定"), QStringLiteral("friendPicker-confirm"));
        bar_->setTrailing(confirm_);
    }
    setAppBar(bar_);

    body_ = friendSearchBody(theme_, QStringLiteral("friendPicker"), friendLoadingView(theme_));
    body_.retry->setAction([this] { state_->load(); });
    // The list is the parent of the model and the delegate, so they go with it; setItemDelegate()
    // itself takes no ownership.
    model_ = new FriendPickerModel(body_.list);
    body_.list->setModel(model_);
    body_.list->setItemDelegate(new FriendPickerDelegate(theme_, faces_, body_.list));
    body_.list->setUniformItemSizes(true);
    body_.list->setCursor(Qt::PointingHandCursor);
    setBody(body_.widget);

    connect(body_.list, &QListView::clicked, this, [this](const QModelIndex &index) {
        clickFriend(index.data(FriendPickerModel::AccidRole).toString());
    });
    connect(body_.search, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setSearch(text); });
    repaintOnFaces(faces_, body_.list);
    // Connected before load(), which emits `changed` as it starts; a later connection would miss
    // the switch to the loading view.
    connect(state_, &FriendPickerState::changed, this, [this] { render(); });
    render();
    state_->load();
}

FriendPickerPage::~FriendPickerPage() = default;

void FriendPickerPage::render()
{
    // Only multi pick has this button. Its width follows the label, from "确定" to "确定(2)", so it is
    // handed to the bar again below to be placed anew.
    if (confirm_) {
        const QString label = state_->confirmLabel();
        confirm_->setText(label);
        confirm_->setAccessibleName(label);
        if (state_->canConfirm())
            confirm_->setAction([this] { confirm(); });
        else
            confirm_->setAction(nullptr);
        bar_->setTrailing(confirm_);
    }
    switch (state_->body()) {
    case FriendPickerState::Body::loading:
        body_.showLoading();
        // Loading and failure leave the model's rows alone; the empty case clears them, and the
        // list case replaces them before the list is shown.
        return;
    case FriendPickerState::Body::failed:
        body_.showFailed(state_->error().value_or(QString()));
        return;
    case FriendPickerState::Body::empty:
        body_.showEmpty(state_->emptyText());
        model_->setRows({});
        return;
    case FriendPickerState::Body::list:
        break;
    }
    model_->setRows(friendPickRows(state_->shown(), state_->args().client.get(), !state_->args().singlePick,
                                   [this](const QString &accid) { return state_->isSelected(accid); }));
    body_.showList();
}

void FriendPickerPage::clickFriend(const QString &accid)
{
    if (closing_)
        return;
    // The state answers with a friend only in single pick. In multi pick the click toggles a tick,
    // and the repaint comes through `changed`.
    if (const std::optional<QList<FriendInfo>> picked = state_->click(accid)) {
        // Set before closing, so a second click, as in a double click, cannot answer twice.
        closing_ = true;
        closeFriendPage(this, QVariant::fromValue(*picked));
    }
}

void FriendPickerPage::confirm()
{
    // Checks the state again instead of relying on render() having taken the action off the
    // button.
    if (closing_ || !state_->canConfirm())
        return;
    closing_ = true;
    closeFriendPage(this, QVariant::fromValue(state_->picked()));
}

} // namespace orvane
