/*
 * Builds the favourites page and ties its widgets to a FavoritesListState. Clicks, keys and
 * scrolling become calls on the state; its row signals feed the model, and its changed signal runs
 * render, which sets the bar, panes, chips and forward bar from the state instead of tracking
 * single changes. Mouse releases on the list are caught by an event filter and matched to a row's
 * parts with the geometry the delegate paints by. Creating and opening a favourite go through the
 * seams, which are coroutines, so the page checks after each that it still exists before it
 * reloads.
 */
#include "favorites/list/favorites_page.h"

#include "favorites/favorite_openers.h"

#include "favorites/list/favorite_list_model.h"
#include "favorites/list/favorite_page_parts.h"
#include "favorites/list/favorite_row_delegate.h"
#include "friends/friend_page_kit.h"
#include "friends/friend_screens.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/refresh_key.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// When not enabled, an empty function replaces the action set by an earlier render, so a stale one
// cannot stay behind.
void favoritesButtonAction(OvixButton *button, bool enabled, std::function<void()> action)
{
    button->setAction(enabled ? std::move(action) : std::function<void()>());
}

} // namespace

// Reads seams_, so it may be called only once that member is set. conversationFor and send stay
// empty, which leaves the state with its own lookup and send.
FavoritesListPorts FavoritesPage::ports(std::shared_ptr<CoreClient> client, SessionInfo session)
{
    FavoritesListPorts ports;
    ports.client = std::move(client);
    ports.session = std::move(session);
    ports.forward.storage = seams_.storage;
    // Wrapped only when the seam is there: the state tests pickTarget for emptiness, and a wrapper
    // around an empty seam would pass that test and throw when called. The same goes for
    // forwardItem.
    if (seams_.pickTarget) {
        ports.pickTarget = [this] { return seams_.pickTarget(this); };
    }
    if (seams_.forwardItem) {
        ports.forwardOne = [this](FavoriteItem item) { return seams_.forwardItem(this, std::move(item)); };
    }
    return ports;
}

// The order in the body matters: the seams are completed before the state is made, the widgets
// exist before the signals are connected, and the first load comes last.
FavoritesPage::FavoritesPage(std::shared_ptr<CoreClient> client, SessionInfo session, FavoritesPageSeams seams,
                             OvixTheme theme, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme)), seams_(std::move(seams))
{
    setObjectName(QStringLiteral("favoritesPage"));
    if (!seams_.openCreate || !seams_.openDetail) {
        // The library's own pages, pushed on the window's page stack.
        FriendScreens screens;
        // Copied here, as client and session are moved into the state's ports further down.
        screens.client = client;
        screens.session = session;
        screens.theme = theme_;
        const FavoriteOpeners openers = favoriteOpeners(screens, nullptr, seams_.storage);
        // A seam the caller gave is kept; just the missing one is filled in.
        if (!seams_.openCreate)
            seams_.openCreate = openers.openCreate;
        if (!seams_.openDetail)
            seams_.openDetail = openers.openDetail;
    }
    // The state calls the seams through this page, which owns it: they never outlive it.
    state_ = new FavoritesListState(ports(std::move(client), std::move(session)), this);
    const SkinPalette &colours = theme_.colours();
    setBackgroundColor(colours.pageBg);

    bar_ = new FriendPageBar(theme_, QStringLiteral("我的收藏"), QStringLiteral("favoritesTitle"));
    auto *actions = new QWidget;
    auto *actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(0);
    refresh_ = friendTextButton(theme_, QStringLiteral("刷新"), QStringLiteral("favoritesRefresh"));
    refresh_->setAction([this] { state_->reload(); });
    refresh_->setAccessibleName(QStringLiteral("刷新"));
    OvixButtonLook refreshLook = refresh_->look();
    refreshLook.size = OvixButtonSize::small;
    refresh_->setLook(refreshLook);
    // Measured after the small look is set, since the size hint of the earlier look may differ.
    refresh_->setMinimumWidth(refresh_->sizeHint().width());
    selectEnter_ = friendTextButton(theme_, QStringLiteral("选择"), QStringLiteral("favoritesSelectEnter"));
    selectAll_ = friendTextButton(theme_, QStringLiteral("全选"), QStringLiteral("favoritesSelectAll"));
    selectExit_ = friendTextButton(theme_, QStringLiteral("退出"), QStringLiteral("favoritesSelectExit"));
    selectExit_->setAction([this] { state_->exitSelect(true); });
    // Small, so that both controls of either mode fit the bar's trailing third.
    for (OvixButton *button : {selectEnter_, selectAll_, selectExit_}) {
        OvixButtonLook look = button->look();
        look.size = OvixButtonSize::small;
        button->setLook(look);
        actionLine->addWidget(button);
    }
    bar_->setTrailing(actions);
    setAppBar(bar_);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chipLine = new QHBoxLayout;
    chipLine->setContentsMargins(16, 8, 8, 8);
    chipLine->setSpacing(8);
    // chips_ is filled in the order of favoriteFilterChips(), which render relies on to find the
    // kind of each button.
    for (const FavoriteFilterChip &chip : favoriteFilterChips()) {
        auto *button = new FavoriteFilterChipButton(theme_, chip.label);
        button->setObjectName(QStringLiteral("favoritesFilter-") +
                              (chip.kind.isEmpty() ? QStringLiteral("all") : chip.kind));
        const QString kind = chip.kind;
        connect(button, &QAbstractButton::clicked, this, [this, kind] { state_->setFilter(kind); });
        chips_.append(button);
        chipLine->addWidget(button);
    }
    chipLine->addStretch(1);
    // The desktop's pull-to-refresh: this button and F5.
    chipLine->addWidget(refresh_);
    column->addLayout(chipLine);

    auto *panes = new QWidget;
    stack_ = new QStackedLayout(panes);
    skeleton_ = new FavoriteSkeleton(theme_);
    failed_ = new FriendFailedPane(theme_, QColor::fromRgba(kFriendErrorColour), QStringLiteral("favoritesError"),
                                   QStringLiteral("favoritesRetry"), [this] { state_->reload(); });
    empty_ = favoriteEmptyBlock(theme_);
    model_ = new FavoriteListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("favoritesList"));
    setupFriendPickList(list_, colours);
    // The trailing row has a height of its own; with uniform sizes the view would take one row's
    // height for all.
    list_->setUniformItemSizes(false);
    list_->setModel(model_);
    list_->setItemDelegate(new FavoriteRowDelegate(colours, theme_.font(OvixTextRole::bodyMedium), list_));
    // A scroll area gets its mouse events on the viewport, not on the list widget itself.
    list_->viewport()->installEventFilter(this);
    for (QWidget *pane : {skeleton_, static_cast<QWidget *>(failed_), empty_, static_cast<QWidget *>(list_)})
        stack_->addWidget(pane);
    column->addWidget(panes, 1);

    forwardBar_ = new QWidget;
    auto *forwardLine = new QHBoxLayout(forwardBar_);
    forwardLine->setContentsMargins(16, 8, 16, 12);
    OvixButtonLook wide{OvixButtonVariant::filled};
    wide.expand = true;
    forward_ = new OvixButton(theme_, QStringLiteral("转发"), wide);
    forward_->setKey(QStringLiteral("favoritesBatchForward"));
    forward_->setAccessibleName(QStringLiteral("转发"));
    forwardLine->addWidget(forward_);
    setBody(body);
    // As the bottom bar, the create button floats above it instead of over it.
    setBottomNavigationBar(forwardBar_);
    forwardBar_->installEventFilter(this);

    auto *create = new FavoriteCreateButton(theme_);
    connect(create, &QAbstractButton::clicked, this, [this] { openCreate(); });
    setFloatingActionButton(create);

    addRefreshKey(this, [this] { state_->reload(); });

    QScrollBar *scrolled = list_->verticalScrollBar();
    connect(scrolled, &QScrollBar::valueChanged, this, [this] { checkPaging(); });
    // New rows or a resized window change the range without moving the value, so valueChanged
    // alone would miss a list that is too short to scroll.
    connect(scrolled, &QScrollBar::rangeChanged, this, [this] { checkPaging(); });
    // The state sends this before changed, so render sets the trailing row and the selection on
    // the new rows.
    connect(state_, &FavoritesListState::itemsReset, this, [this] { model_->resetRows(state_->items()); });
    connect(state_, &FavoritesListState::itemsAppended, this, [this](int first, int count) {
        model_->appendRows(state_->items().mid(first, count));
    });
    connect(state_, &FavoritesListState::changed, this, [this] { render(); });
    connect(state_, &FavoritesListState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, theme_); });
    // Comes after the connections because reload sends itemsReset and changed before it returns;
    // they bring about the first render, with the skeleton showing.
    state_->reload();
}

// Qt deletes child widgets in the base destructor, when this class's own members are already gone;
// a slot running then would use them.
FavoritesPage::~FavoritesPage()
{
    // The list's scroll bar reports its last range while the view goes: nothing pages then.
    list_->verticalScrollBar()->disconnect(this);
}

// Sets everything from the state each time, so it can run after any change and in any number.
void FavoritesPage::render()
{
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setChosen(favoriteFilterChips()[i].kind == state_->filter());
    // Loading is tested first: reload clears the error and the items, so the page would otherwise
    // show the empty block while it waits.
    if (state_->loading()) {
        stack_->setCurrentWidget(skeleton_);
    } else if (state_->error()) {
        failed_->setText(*state_->error());
        stack_->setCurrentWidget(failed_);
    } else if (state_->items().isEmpty()) {
        stack_->setCurrentWidget(empty_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    // The spacer stands for a next page that is known but not yet asked for; it becomes the
    // loading row once loadMore starts.
    model_->setTrailing(!state_->hasTrailingRow() ? FavoriteListModel::Trailing::none
                        : state_->loadingMore()  ? FavoriteListModel::Trailing::loading
                                                 : FavoriteListModel::Trailing::spacer);
    renderBar();
    renderSelection();
    // Last, once the right pane is showing. It may start loadMore, which sends changed and so
    // enters render again; loadingMore is set by then, which ends the nesting after one round.
    checkPaging();
}

void FavoritesPage::renderBar()
{
    const bool selecting = state_->selecting();
    // With 3 rows selected the title reads "已选 3".
    bar_->setTitle(selecting ? QStringLiteral("已选 ") + QString::number(state_->selectedCount())
                             : QStringLiteral("我的收藏"));
    selectEnter_->setVisible(!selecting);
    selectAll_->setVisible(selecting);
    selectExit_->setVisible(selecting);
    favoritesButtonAction(selectEnter_, state_->canEnterSelect(), [this] { state_->enterSelect(); });
    const bool all = state_->allSelected();
    // allSelected also decides what toggleAll does, so the label names what the next click will
    // do.
    selectAll_->setText(all ? QStringLiteral("取消全选") : QStringLiteral("全选"));
    selectAll_->setAccessibleName(selectAll_->text());
    // Off during a batch, which takes the ids it has sent out of the selection when it ends.
    favoritesButtonAction(selectAll_, !state_->items().isEmpty() && !state_->forwarding(),
                          [this] { state_->toggleAll(); });
    selectAll_->updateGeometry();
    // The bar places its trailing controls anew when their widths change.
    QWidget *actions = selectAll_->parentWidget();
    actions->adjustSize();
    bar_->setTrailing(actions);
}

void FavoritesPage::renderSelection()
{
    // Built from the loaded items, so the model gets no id without a row.
    QSet<qint64> selected;
    for (const FavoriteItem &item : state_->items())
        if (state_->isSelected(item.id))
            selected.insert(item.id);
    model_->setSelection(state_->selecting(), selected);
    forwardBar_->setVisible(state_->selecting());
    forward_->setBusy(state_->forwarding());
    favoritesButtonAction(forward_, state_->selectedCount() > 0, [this] { state_->forwardSelected(); });
}

void FavoritesPage::checkPaging()
{
    // With another pane showing, the list's scroll bar says nothing about what the user sees, and
    // a maximum of 0 would count as being at the end.
    if (stack_->currentWidget() != list_)
        return;
    const QScrollBar *scrolled = list_->verticalScrollBar();
    state_->scrolled(scrolled->value(), scrolled->maximum());
}

QRect FavoritesPage::rowRect(qint64 id) const
{
    // An id that is not loaded gives an empty rectangle. Otherwise the result is in viewport
    // coordinates, as are the mouse positions handled below.
    const int row = model_->rowOf(id);
    return row < 0 ? QRect() : list_->visualRect(model_->index(row));
}

bool FavoritesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == forwardBar_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize) {
            // The create button rests on the forward bar while it shows: place it anew.
            QResizeEvent same(size(), size());
            // The base handler is called directly with an unchanged size, so the layout is redone
            // at once without a real resize.
            OvixScaffold::resizeEvent(&same);
        }
    }
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            rowClicked(mouse->position().toPoint());
        else if (mouse->button() == Qt::RightButton)
            rowMenu(mouse->position().toPoint());
    }
    // The releases handled above are passed on as well, so the view still finishes its own mouse
    // handling.
    return OvixScaffold::eventFilter(watched, event);
}

void FavoritesPage::rowClicked(const QPoint &at)
{
    // In empty space indexAt gives an invalid index with row -1, and rowAt is asked before isValid
    // is tested: it has to answer -1 with an empty reference. rowMenu depends on that too.
    const QModelIndex index = list_->indexAt(at);
    const FavoriteListRowRef row = model_->rowAt(index.row());
    if (!index.isValid() || !row)
        return;
    // These must be the rectangle and mode the delegate paints with, or the clickable spot would
    // drift from the drawn mark. The delegate takes the mode from the model, which renderSelection
    // keeps in step with the state.
    const FavoriteRowGeometry parts = favoriteRowGeometry(list_->visualRect(index), state_->selecting());
    // Tested before the mode, so the mark forwards a single row in select mode too and does not
    // toggle it.
    if (parts.forward.contains(at)) {
        state_->forwardItem(row->item);
        return;
    }
    if (state_->selecting())
        state_->toggleSelected(row->item.id);
    else
        openDetail(row->item);
}

// The desktop's long press: a menu with "转发" at the pointer, in either mode.
void FavoritesPage::rowMenu(const QPoint &at)
{
    const FavoriteListRowRef row = model_->rowAt(list_->indexAt(at).row());
    if (!row)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("favoriteMenu"));
    // popup returns at once, so the menu cannot be a local object; it deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<FavoritesPage> self(this);
    // A copy, because the list may be loaded anew while the menu is open and the row be gone when
    // the action runs.
    const FavoriteItem item = row->item;
    menu->addAction(QStringLiteral("转发"), this, [self, item] {
        if (self)
            self->state_->forwardItem(item);
    });
    menu->popup(list_->viewport()->mapToGlobal(at));
}

QCoro::Task<void> FavoritesPage::openCreate()
{
    if (!seams_.openCreate)
        co_return;
    const QPointer<FavoritesPage> self(this);
    // False means that nothing was added, and the rows, scroll position and loaded pages are left
    // as they are.
    const bool created = co_await seams_.openCreate(this);
    if (self && created)
        self->state_->reload();
}

// The item is taken by value: the coroutine keeps its own copy while it waits, whatever becomes of
// the model's row.
QCoro::Task<void> FavoritesPage::openDetail(FavoriteItem item)
{
    if (!seams_.openDetail)
        co_return;
    // The page may be closed while the detail is open; the pointer turns null then and the reload
    // is skipped.
    const QPointer<FavoritesPage> self(this);
    co_await seams_.openDetail(this, std::move(item));
    // The detail may have renamed, tagged or deleted it: the list loads anew whatever it says.
    if (self)
        self->state_->reload();
}

} // namespace orvane
