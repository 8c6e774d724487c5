/*
 * Shows the blocked accounts as a scrolling list, with a removal button on each row and a last row
 * that loads or retries the next page. The state object holds the data, and each change it
 * announces makes render() choose between loading or failure, the empty pane and a rebuilt list.
 * Scrolling and layout changes only queue a check of the last row; that check asks the state for
 * another page when the row is in view. A removal passes through a confirmation and then the
 * state, whose next change redraws the rows.
 */
#include "friends/blocklist_page.h"

#include "friends/blocklist_state.h"
#include "friends/friend_faces.h"
#include "friends/friend_page_kit.h"
#include "ui/kit/avatar.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_loading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Not a coroutine itself: it fills in the question and hands on friendConfirm()'s task, so the
// caller awaits the answer directly.
QCoro::Task<bool> blocklistConfirmRemove(QWidget *anchor, OvixTheme theme, QString name)
{
    FriendConfirm ask;
    ask.title = QStringLiteral("移出黑名单");
    ask.text = QStringLiteral("将 ") + name + QStringLiteral(" 移出黑名单？对方不会自动回到群聊。");
    ask.textKey = QStringLiteral("blocklist-remove-text");
    ask.cancelKey = QStringLiteral("blocklist-remove-cancel");
    // The lambda holds its own copy of the theme, so moving `theme` into friendConfirm() below
    // does not empty the one the button is built with.
    ask.confirm = [theme] {
        auto *yes = new OvixButton(theme, QStringLiteral("移出"), OvixButtonLook{OvixButtonVariant::filled});
        yes->setKey(QStringLiteral("blocklist-remove-confirm"));
        yes->setAccessibleName(QStringLiteral("移出"));
        return yes;
    };
    ask.sheetKey = QStringLiteral("blocklist-remove-dialog");
    return friendConfirm(anchor, std::move(theme), std::move(ask));
}

} // namespace

// The base reads screens.theme before screens_ is moved from the parameter, since bases are
// initialised before members. In the body only screens_ may be read.
BlocklistPage::BlocklistPage(FriendScreens screens, QPointer<NimUserService> events, QWidget *parent)
    : OvixScaffold(screens.theme, parent), screens_(std::move(screens))
{
    setObjectName(QStringLiteral("blocklistPage"));
    // The state is a QObject child of the page, so it ends with the page; its coroutines check for
    // that after each wait.
    state_ = new BlocklistState(screens_.client, screens_.session, std::move(events), this);
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    setAppBar(new FriendPageBar(theme, QStringLiteral("黑名单"), QStringLiteral("blocklist-title")));

    body_ = new FriendPageStack(theme);
    failed_ = new FriendFailedPane(theme, colours.textPrimary, QStringLiteral("blocklist-error"),
                                   QStringLiteral("blocklist-retry"), [this] { state_->reload(); });
    empty_ = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty_);
    QLabel *emptyText = friendLabel(theme, QStringLiteral("暂无黑名单成员"), 16, colours.textSecondary,
                                    QStringLiteral("blocklist-empty"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    list_ = body_->list();
    list_->setObjectName(QStringLiteral("blocklist-list"));
    body_->addPane(failed_);
    body_->addPane(empty_);
    setBody(body_);

    QScrollBar *scrolled = list_->scroll()->verticalScrollBar();
    // Moving the bar can bring the last row into view; so can a range change, when rows are added
    // or the window grows without any scrolling.
    connect(scrolled, &QScrollBar::valueChanged, this, [this] { watchFooter(); });
    connect(scrolled, &QScrollBar::rangeChanged, this, [this] { watchFooter(); });
    connect(state_, &BlocklistState::changed, this, [this] { render(); });
    connect(state_, &BlocklistState::snack, this,
            [this](const QString &text) { showFriendSnack(this, text, screens_.theme); });
    // The state starts out as loading, so this first render has something to show before any
    // answer is there.
    render();
    // A QCoro task starts at once and runs on when the returned Task is dropped, so nothing is
    // kept here.
    state_->reload();
}

BlocklistPage::~BlocklistPage() = default;

void BlocklistPage::render()
{
    // Loading and failure are asked before the items: during a reload the old items are still
    // held, and before the first answer an empty list does not mean that nobody is blocked.
    if (body_->showLoadingOrFailure(state_->loading(), state_->error(), failed_))
        return;
    if (state_->items().isEmpty()) {
        body_->showPane(empty_);
        return;
    }
    body_->showList();
    list_->refill([this](QVBoxLayout *column) { fillList(column); });
    // A rebuilt list can leave the bar's value and range as they were, so its signals cannot be
    // relied on to start this check. It also means that a page too short to push the footer out of
    // view is followed by the next one.
    watchFooter();
}

void BlocklistPage::fillList(QVBoxLayout *column)
{
    const OvixTheme &theme = screens_.theme;
    const SkinPalette &colours = theme.colours();
    for (const BlockedContact &item : state_->items()) {
        auto *row = new FriendTapRow(theme, QStringLiteral("blocklist-row-") + item.accid, 64);
        const QString name = blockedContactName(item);
        row->setAccessibleName(name);
        // friendFaceUrl() takes a FriendInfo, so an otherwise blank one carries the avatar's URL
        // to it.
        FriendInfo face;
        face.avatarUrl = item.avatarUrl;
        const std::optional<QString> url = screens_.client ? friendFaceUrl(*screens_.client, face) : std::nullopt;
        row->line()->addWidget(friendAvatar(theme, 40, name, url, screens_.faces, 20));
        QLabel *label = friendLabel(theme, name, 15, colours.textPrimary, QStringLiteral("blocklist-name-") + item.accid);
        // With its width hint ignored, a long name cannot push the removal button out of the row;
        // the stretch of 1 gives the label whatever room is left.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->line()->addWidget(label, 1);
        OvixButton *remove = friendTextButton(theme, QStringLiteral("移出"), QStringLiteral("blocklist-remove-") + item.accid);
        // Rows are built anew when the state changes, so the busy look has to come from the state
        // and not from the previous button.
        if (state_->removing(item.accid))
            remove->setBusy(true);
        // The item is captured by value: a reload may replace the state's list before the button
        // is tapped.
        remove->setAction([this, item] { confirmUnblock(item); });
        row->line()->addWidget(remove);
        column->addWidget(row);
    }
    // Reset on every fill, also to null, so askWhenFooterShows() never measures a row of an
    // earlier fill.
    footer_ = footer();
    if (footer_)
        column->addWidget(footer_);
}

// Builds a new last row for the state's present footer value, or gives null when the list is
// complete. The row has no parent until fillList() adds it to the column.
QWidget *BlocklistPage::footer()
{
    const BlocklistState::Footer shown = state_->footer();
    if (shown == BlocklistState::Footer::none)
        return nullptr;
    const OvixTheme &theme = screens_.theme;
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("blocklist-footer"));
    auto *line = new QHBoxLayout(host);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(8);
    line->addStretch(1);
    if (shown == BlocklistState::Footer::retry) {
        // A failed page is asked for again only on a tap.
        OvixButton *retry = friendTextButton(theme, QStringLiteral("重试"), QStringLiteral("blocklist-more-retry"));
        retry->setAction([this] { state_->retryMore(); });
        line->addWidget(retry);
    } else {
        line->addWidget(new OvixLoading(theme.colours(), OvixLoadingSize::small));
        line->addWidget(friendLabel(theme, QStringLiteral("加载中"), 13, theme.colours().textHint));
    }
    line->addStretch(1);
    return host;
}

void BlocklistPage::watchFooter()
{
    // Several signals in one turn of the event loop end in a single check.
    if (footerCheckQueued_)
        return;
    footerCheckQueued_ = true;
    // With `this` as context the timer does not fire once the page is gone. The flag is cleared
    // before the check because loadMore() emits changed() at once, and the render that follows
    // must be able to queue the next check.
    QTimer::singleShot(0, this, [this] {
        footerCheckQueued_ = false;
        askWhenFooterShows();
    });
}

void BlocklistPage::askWhenFooterShows()
{
    // The footer reads as loading both before a page is asked for and while it is on its way, so
    // loadingMore() is needed to tell the two apart.
    if (!footer_ || state_->footer() != BlocklistState::Footer::loading || state_->loadingMore() || !list_->isVisible())
        return;
    QWidget *viewport = list_->scroll()->viewport();
    // The footer's top edge in viewport coordinates. In a viewport 600 high, a footer 50 high
    // counts as in view from top -49 to 599; at 600 it lies just below, at -50 just above.
    const int top = footer_->mapTo(viewport, QPoint(0, 0)).y();
    if (top < viewport->height() && top + footer_->height() > 0)
        state_->loadMore();
}

// The contact is taken by value because the coroutine outlives the caller's row and its data.
QCoro::Task<void> BlocklistPage::confirmUnblock(BlockedContact contact)
{
    if (state_->removing(contact.accid))
        co_return;
    QPointer<BlocklistPage> self(this);
    // The page can be destroyed while the question is open, so `self` is checked before any member
    // is read again.
    const bool yes = co_await blocklistConfirmRemove(this, screens_.theme, blockedContactName(contact));
    if (!yes || !self)
        co_return;
    co_await self->state_->unblock(contact.accid);
}

} // namespace orvane
