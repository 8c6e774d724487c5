#include "friends/forward_target_picker_page.h"

#include "friends/forward_target_list.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

QCoro::Task<std::optional<ForwardTarget>> forwardPickerAnswer(QCoro::Task<QVariant> pushing)
{
    const QVariant answer = co_await pushing;
    if (!answer.canConvert<ForwardTarget>())
        co_return std::nullopt;
    co_return answer.value<ForwardTarget>();
}

} // namespace

ForwardTargetPickerPage::ForwardTargetPickerPage(ForwardPickerArgs args, OvixTheme theme, QPointer<FriendFaces> faces,
                                                 QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme)), faces_(std::move(faces))
{
    setObjectName(QStringLiteral("forwardPickerPage"));
    state_ = new ForwardTargetPickerState(std::move(args), this);
    const SkinPalette &colours = theme_.colours();
    bar_ = new FriendPageBar(theme_, state_->title(), QStringLiteral("forwardPicker-title"));
    confirm_ = friendTextButton(theme_, QStringLiteral("确定"), QStringLiteral("forwardPicker-confirm"));
    bar_->setTrailing(confirm_);
    setAppBar(bar_);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("forwardPicker-search"));
    search_->setPlaceholderText(QStringLiteral("搜索"));
    search_->setAccessibleName(QStringLiteral("搜索"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(36);
    search_->setFont(theme_.font(OvixTextRole::bodyMedium));
    auto *searchLine = new QWidget;
    auto *searchBox = new QVBoxLayout(searchLine);
    searchBox->setContentsMargins(16, 8, 16, 8);
    searchBox->addWidget(search_);
    column->addWidget(searchLine);

    auto *stackHost = new QWidget;
    body_ = new QStackedLayout(stackHost);
    loading_ = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(friendLoadingView(theme_), 0, Qt::AlignHCenter);
    QLabel *loadingText = friendLabel(theme_, QStringLiteral("加载中"), 14, colours.textHint,
                                      QStringLiteral("forwardPicker-loading"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    failed_ = new QWidget;
    auto *failedColumn = new QVBoxLayout(failed_);
    failedColumn->addStretch(1);
    failedText_ = friendLabel(theme_, QString(), 14, QColor::fromRgba(kFriendErrorColour),
                              QStringLiteral("forwardPicker-error"));
    failedText_->setAlignment(Qt::AlignCenter);
    failedText_->setWordWrap(true);
    failedColumn->addWidget(failedText_);
    failedColumn->addSpacing(12);
    retry_ = friendTextButton(theme_, QStringLiteral("重试"), QStringLiteral("forwardPicker-retry"));
    retry_->setAction([this] {
        // Offered only while no load runs.
        if (!state_->loading())
            state_->load();
    });
    failedColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("forwardPicker-list"));
    model_ = new ForwardPickerModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ForwardPickerDelegate(theme_, faces_, list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    QPalette listColours = list_->palette();
    listColours.setColor(QPalette::Base, colours.pageBg);
    list_->setPalette(listColours);
    empty_ = friendLabel(theme_, QString(), 14, colours.textHint, QStringLiteral("forwardPicker-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    body_->addWidget(loading_);
    body_->addWidget(failed_);
    body_->addWidget(list_);
    body_->addWidget(empty_);
    column->addWidget(stackHost, 1);
    setBody(body);

    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        clickRow(index.data(ForwardPickerModel::KeyRole).toString());
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setSearch(text); });
    if (faces_)
        connect(faces_, &FriendFaces::arrived, list_->viewport(), [this] { list_->viewport()->update(); });
    connect(state_, &ForwardTargetPickerState::changed, this, [this] { render(); });
    render();
    state_->load();
}

ForwardTargetPickerPage::~ForwardTargetPickerPage() = default;

void ForwardTargetPickerPage::render()
{
    if (state_->canConfirm())
        confirm_->setAction([this] { confirm(); });
    else
        confirm_->setAction(nullptr);
    confirm_->setEnabled(state_->canConfirm());
    const ForwardCatalog shown = state_->catalog();
    switch (state_->bodyFor(shown)) {
    case ForwardTargetPickerState::Body::loading:
        body_->setCurrentWidget(loading_);
        return;
    case ForwardTargetPickerState::Body::failed:
        failedText_->setText(state_->error().value_or(QString()));
        failedText_->setAccessibleName(failedText_->text());
        model_->setRows({});
        body_->setCurrentWidget(failed_);
        return;
    case ForwardTargetPickerState::Body::empty:
        empty_->setText(state_->emptyText());
        empty_->setAccessibleName(empty_->text());
        model_->setRows({});
        body_->setCurrentWidget(empty_);
        return;
    case ForwardTargetPickerState::Body::list:
        break;
    }
    model_->setRows(forwardPickRows(shown, state_->chosen(), state_->friendsNotice(), state_->teamsNotice(),
                                    state_->args().client.get()));
    body_->setCurrentWidget(list_);
}

void ForwardTargetPickerPage::clickRow(const QString &key)
{
    if (closing_)
        return;
    const int at = model_->rowOf(key);
    const ForwardPickRowRef row = model_->rowAt(at);
    if (!row || (row->kind != ForwardPickRow::Kind::contact && row->kind != ForwardPickRow::Kind::team))
        return;
    state_->click(row->target);
}

void ForwardTargetPickerPage::confirm()
{
    if (closing_ || !state_->chosen())
        return;
    closing_ = true;
    closeFriendPage(this, QVariant::fromValue(*state_->chosen()));
}

QCoro::Task<std::optional<ForwardTarget>> pickForwardTarget(const FriendScreens &screens, QWidget *from, NimSdk *sdk,
                                                            std::optional<QString> excludeAccid,
                                                            std::optional<QString> excludeTeamId)
{
    ForwardPickerArgs args;
    args.client = screens.client;
    args.session = screens.session;
    args.sdk = sdk;
    args.excludeAccid = std::move(excludeAccid);
    args.excludeTeamId = std::move(excludeTeamId);
    auto *page = new ForwardTargetPickerPage(std::move(args), screens.theme, screens.faces);
    return forwardPickerAnswer(pushFriendPage(screens, from, page, QStringLiteral("forwardTargetPicker")));
}

} // namespace orvane
