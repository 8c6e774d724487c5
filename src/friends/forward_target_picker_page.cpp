/*
 * Shows the page where the user picks a forward target and hands the choice to whoever opened it.
 * Search text, row clicks and retry go to the ForwardTargetPickerState, and its changed signal
 * makes render() bring the button, the rows and the body in line with it. A click goes no further
 * than the state; the confirm button closes the page with the chosen target. pickForwardTarget
 * pushes the page and turns its closing answer into the task's result.
 */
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

// The task is taken by value so that it lives in this frame while awaited. An answer that holds no
// target, such as an invalid QVariant, becomes none.
QCoro::Task<std::optional<ForwardTarget>> forwardPickerAnswer(QCoro::Task<QVariant> pushing)
{
    const QVariant answer = co_await pushing;
    if (!answer.canConvert<ForwardTarget>())
        co_return std::nullopt;
    co_return answer.value<ForwardTarget>();
}

} // namespace

// The base class is initialised before the members, so it gets its copy of theme before the move
// into theme_.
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

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(friendLoadingView(theme_), 0, Qt::AlignHCenter);
    QLabel *loadingText = friendLabel(theme_, QStringLiteral("加载中"), 14, colours.textHint,
                                      QStringLiteral("forwardPicker-loading"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch(1);
    body_ = friendSearchBody(theme_, QStringLiteral("forwardPicker"), loading);
    body_.retry->setAction([this] {
        // Offered only while no load runs.
        if (!state_->loading())
            state_->load();
    });
    model_ = new ForwardPickerModel(body_.list);
    body_.list->setModel(model_);
    body_.list->setItemDelegate(new ForwardPickerDelegate(theme_, faces_, body_.list));
    setBody(body_.widget);

    connect(body_.list, &QListView::clicked, this, [this](const QModelIndex &index) {
        clickRow(index.data(ForwardPickerModel::KeyRole).toString());
    });
    connect(body_.search, &QLineEdit::textChanged, this, [this](const QString &text) { state_->setSearch(text); });
    repaintOnFaces(faces_, body_.list);
    // Connected before load() is called, so changes signalled during that call are drawn too; the
    // render() in between gives the page a body first.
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
    // Taken once, so the choice of body and the rows come from the same filtered lists.
    const ForwardCatalog shown = state_->catalog();
    switch (state_->bodyFor(shown)) {
    case ForwardTargetPickerState::Body::loading:
        // The model keeps its rows here, unlike in the failed and empty cases, so the next list is
        // applied as changes to them.
        body_.showLoading();
        return;
    case ForwardTargetPickerState::Body::failed:
        model_->setRows({});
        body_.showFailed(state_->error().value_or(QString()));
        return;
    case ForwardTargetPickerState::Body::empty:
        model_->setRows({});
        body_.showEmpty(state_->emptyText());
        return;
    case ForwardTargetPickerState::Body::list:
        break;
    }
    // Runs for a changed choice as well: moving the mark from one friend to another signals those
    // two rows and leaves the rest alone.
    model_->setRows(forwardPickRows(shown, state_->chosen(), state_->friendsNotice(), state_->teamsNotice(),
                                    state_->args().client.get()));
    body_.showList();
}

void ForwardTargetPickerPage::clickRow(const QString &key)
{
    if (closing_)
        return;
    const int at = model_->rowOf(key);
    // Holding the row here matters: if the click makes render() replace the model's rows, the
    // target passed by reference still has an owner. A key that is gone gives -1 and then a null
    // row, so the click is dropped.
    const ForwardPickRowRef row = model_->rowAt(at);
    if (!row || (row->kind != ForwardPickRow::Kind::contact && row->kind != ForwardPickRow::Kind::team))
        return;
    state_->click(row->target);
}

void ForwardTargetPickerPage::confirm()
{
    if (closing_ || !state_->chosen())
        return;
    // Set before closing starts, so a second confirm or a late row click does nothing and the
    // answer stays the one given here.
    closing_ = true;
    closeFriendPage(this, QVariant::fromValue(*state_->chosen()));
}

// Not a coroutine itself: the page is created during the call, and the returned task only waits
// for its answer.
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
