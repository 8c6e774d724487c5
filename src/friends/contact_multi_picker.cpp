/*
 * Builds the picker's widgets once and afterwards only mirrors the state object. Clicks, filter
 * text and retries go into the state, and its stateChanged signal leads to render(), which shows
 * the loading, failed, list or empty body and hands the model fresh rows. The view keeps no
 * selection of its own: each row's tick is asked from the state when the rows are built.
 */
#include "friends/contact_multi_picker.h"

#include "friends/contact_multi_picker_list.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace orvane {

ContactMultiPicker::ContactMultiPicker(ContactMultiPickerArgs args, OvixTheme theme, QPointer<FriendFaces> faces,
                                       QWidget *parent)
    : QWidget(parent), theme_(std::move(theme)), faces_(std::move(faces))
{
    setObjectName(QStringLiteral("contactPicker"));
    // The arguments are moved into the state, so later code has to read them through
    // state_->args(). The state is a child of this widget and is deleted with it.
    state_ = new ContactMultiPickerState(std::move(args), this);
    const SkinPalette &colours = theme_.colours();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QLabel *title = friendLabel(theme_, QStringLiteral("选择群聊中的朋友"), 15, colours.textPrimary,
                                QStringLiteral("contactPicker-title"));
    column->addWidget(title);

    filter_ = friendSearchField(theme_, QStringLiteral("筛选"), QStringLiteral("contactPicker-filter"));
    column->addWidget(filter_);

    // Made without a parent, like the other blocks below; adding it to the column hands it to this
    // widget, which then owns it.
    loading_ = new QWidget;
    loading_->setObjectName(QStringLiteral("contactPicker-loading"));
    loading_->setFixedHeight(kLoadingHeight);
    auto *loadingLine = new QHBoxLayout(loading_);
    loadingLine->addStretch(1);
    loadingLine->addWidget(new OvixLoading(colours, OvixLoadingSize::small));
    loadingLine->addWidget(friendLabel(theme_, QStringLiteral("加载中"), 13, colours.textHint));
    loadingLine->addStretch(1);
    column->addWidget(loading_);

    failed_ = new QWidget;
    auto *failedColumn = new QVBoxLayout(failed_);
    failedText_ = friendLabel(theme_, QString(), 14, QColor::fromRgba(kFriendErrorColour),
                              QStringLiteral("contactPicker-error"));
    failedText_->setAlignment(Qt::AlignCenter);
    failedText_->setWordWrap(true);
    failedColumn->addWidget(failedText_);
    OvixButton *retry = friendTextButton(theme_, QStringLiteral("重试"), QStringLiteral("contactPicker-retry"));
    // A retry takes the same load() path as the first load at the end of the constructor.
    retry->setAction([this] { state_->load(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    column->addWidget(failed_);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("contactPicker-list"));
    list_->setFixedHeight(kListHeight);
    model_ = new ContactPickModel(QStringLiteral("contactPick-"), QStringLiteral("contactPickCheck-"), list_);
    list_->setModel(model_);
    list_->setItemDelegate(new FriendPickerDelegate(theme_, faces_, list_, kContactPickFaceRadius));
    // The view measures one row and applies its size to the rest, so this holds only while all
    // rows have the same height.
    list_->setUniformItemSizes(true);
    setupFriendPickList(list_, colours);
    column->addWidget(list_);

    empty_ = friendLabel(theme_, QString(), 14, colours.textHint, QStringLiteral("contactPicker-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFixedHeight(kEmptyHeight);
    column->addWidget(empty_);

    // A click passes on just the account id; the tick on screen changes only once render() brings
    // new rows.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        state_->click(index.data(ContactPickModel::AccidRole).toString());
    });
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setFilter(text); });
    repaintOnFaces(faces_, list_);
    // Connected before load(), so that a change made during that call already reaches render().
    // The direct render() in between settles which body is visible, as the four blocks would
    // otherwise all show together.
    connect(state_, &ContactMultiPickerState::stateChanged, this, [this] { render(); });
    render();
    state_->load();
}

ContactMultiPicker::~ContactMultiPicker() = default;

// Sets every part from the current state, whatever was shown before, so it can be called at any
// time after the widgets exist.
void ContactMultiPicker::render()
{
    filter_->setEnabled(state_->filterEditable());
    // A disabled list takes no clicks; its rows paint muted.
    list_->setEnabled(state_->enabled());
    list_->setCursor(state_->enabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const ContactMultiPickerState::Body body = state_->body();
    loading_->setVisible(body == ContactMultiPickerState::Body::loading);
    failed_->setVisible(body == ContactMultiPickerState::Body::failed);
    list_->setVisible(body == ContactMultiPickerState::Body::list);
    empty_->setVisible(body == ContactMultiPickerState::Body::empty);
    if (body == ContactMultiPickerState::Body::failed) {
        failedText_->setText(state_->error().value_or(QString()));
        // The accessible name follows the label text, here and for the empty body, so a screen
        // reader gets the current message.
        failedText_->setAccessibleName(failedText_->text());
    }
    if (body == ContactMultiPickerState::Body::empty) {
        empty_->setText(state_->emptyText());
        empty_->setAccessibleName(empty_->text());
    }
    // The hidden list is emptied too, so no rows from before a reload or a filter without matches
    // stay behind.
    if (body != ContactMultiPickerState::Body::list) {
        model_->setRows({});
        return;
    }
    // The tick is copied into each row here, so a later change of selection shows only after
    // another render().
    model_->setRows(friendPickRows(state_->shown(), state_->args().client.get(), true,
                                   [this](const QString &accid) { return state_->isSelected(accid); }));
}

} // namespace orvane
