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
    const bool single = args.singlePick;
    state_ = new FriendPickerState(std::move(args), this);
    bar_ = new FriendPageBar(theme_, state_->args().title, QStringLiteral("friendPicker-title"));
    if (!single) {
        confirm_ = friendTextButton(theme_, QStringLiteral("确定"), QStringLiteral("friendPicker-confirm"));
        bar_->setTrailing(confirm_);
    }
    setAppBar(bar_);

    FriendSearchBody parts = friendSearchBody(theme_, QStringLiteral("friendPicker"), friendLoadingView(theme_));
    search_ = parts.search;
    body_ = parts.stack;
    loading_ = parts.loading;
    failed_ = parts.failed;
    failedText_ = parts.failedText;
    parts.retry->setAction([this] { state_->load(); });
    list_ = parts.list;
    model_ = new FriendPickerModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new FriendPickerDelegate(theme_, faces_, list_));
    list_->setUniformItemSizes(true);
    list_->setCursor(Qt::PointingHandCursor);
    empty_ = parts.empty;
    setBody(parts.widget);

    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        clickFriend(index.data(FriendPickerModel::AccidRole).toString());
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setSearch(text); });
    repaintOnFaces(faces_, list_);
    connect(state_, &FriendPickerState::changed, this, [this] { render(); });
    render();
    state_->load();
}

FriendPickerPage::~FriendPickerPage() = default;

void FriendPickerPage::render()
{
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
        body_->setCurrentWidget(loading_);
        return;
    case FriendPickerState::Body::failed:
        failedText_->setText(state_->error().value_or(QString()));
        failedText_->setAccessibleName(failedText_->text());
        body_->setCurrentWidget(failed_);
        return;
    case FriendPickerState::Body::empty:
        empty_->setText(state_->emptyText());
        empty_->setAccessibleName(empty_->text());
        body_->setCurrentWidget(empty_);
        model_->setRows({});
        return;
    case FriendPickerState::Body::list:
        break;
    }
    model_->setRows(friendPickRows(state_->shown(), state_->args().client.get(), !state_->args().singlePick,
                                   [this](const QString &accid) { return state_->isSelected(accid); }));
    body_->setCurrentWidget(list_);
}

void FriendPickerPage::clickFriend(const QString &accid)
{
    if (closing_)
        return;
    if (const std::optional<QList<FriendInfo>> picked = state_->click(accid)) {
        closing_ = true;
        closeFriendPage(this, QVariant::fromValue(*picked));
    }
}

void FriendPickerPage::confirm()
{
    if (closing_ || !state_->canConfirm())
        return;
    closing_ = true;
    closeFriendPage(this, QVariant::fromValue(state_->picked()));
}

} // namespace orvane
