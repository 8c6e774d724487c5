/*
 * Turns the state held by the feed object into widgets. A change signalled by the feed leads to
 * render(), which swaps the pane's single screen for a newly built feed page, detail or compose
 * screen, unless a detail or compose screen is already on show. User actions travel the other way,
 * as callbacks that call the feed through guarded pointers. The feed page is thrown away and
 * rebuilt on each change, so what must outlive it, the scroll offset, is kept in the pane.
 */
#include "desktop/panes/moments/dsk_moments_pane.h"

#include "desktop/panes/moments/dsk_moment_grid.h"

#include "ui/theme/app_colors.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"
#include "desktop/panes/moments/dsk_moment_card.h"
#include "desktop/panes/moments/dsk_moment_chrome.h"
#include "desktop/panes/moments/dsk_moment_compose_pane.h"
#include "desktop/panes/moments/dsk_moment_detail_pane.h"
#include "desktop/panes/moments/dsk_moment_icons.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The empty feed's picture: a large image mark.
class DskMomentsBlankMark final : public QWidget
{
public:
    explicit DskMomentsBlankMark(QColor colour) : colour_(colour) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDskMomentIcon(painter, DskMomentIcon::image, QRectF(rect()), colour_);
    }

private:
    QColor colour_;
};

// The root's key differs by scope, so it has to be set again when the scope changes, not just at
// construction.
QString dskMomentsRootKey(DskMomentsScope scope)
{
    return scope == DskMomentsScope::own ? QStringLiteral("dsk-moments-own") : QStringLiteral("dsk-moments-friends");
}

} // namespace

// The palette is kept as a reference and must outlive the pane. The feed is a child object of the
// pane and goes with it. The first render() comes before any loading, so a screen is on show even
// when load is false or there is no board.
DskMomentsPane::DskMomentsPane(const SkinPalette &palette, DskMomentsScope scope, DskMomentsBoard board,
                               QWidget *parent, bool load)
    : QWidget(parent), palette_(palette), feed_(new DskMomentsFeed(scope, std::move(board), this)),
      column_(new QVBoxLayout(this))
{
    setObjectName(dskMomentsRootKey(scope));
    dskMomentFill(this, palette.pageBg);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The feed asks from inside its own coroutine, so the pane is reached through a guarded
    // pointer. If it is gone the answer is false, which means no delete. The outer lambda is a
    // plain function returning a task, so the fixed answer needs a small coroutine of its own;
    // that one captures nothing and depends on no lambda object staying alive.
    QPointer<DskMomentsPane> self(this);
    feed_->setConfirm([self]() -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return dskMomentConfirm(self, QStringLiteral("dsk-moment-delete-confirm"),
                                QStringLiteral("dsk-moment-delete-dialog"),
                                QStringLiteral("确定删除这条动态？删除后时间线里不会再看到。"), self->palette_,
                                QStringLiteral("删除动态"));
    });
    // Connected before start(), so that changes signalled during the first load are already
    // rendered.
    connect(feed_, &DskMomentsFeed::changed, this, [this] { render(); });
    connect(feed_, &DskMomentsFeed::message, this, [this](const QString &text) { dskMomentToast(this, text); });
    render();
    // The timer has the pane as its context: if the pane is destroyed before the event loop comes
    // round, the call is dropped.
    if (load && feed_->hasBoard()) {
        feed_->start();
        // After the first frame: opening the feed reads the comments on the user's moments.
        QTimer::singleShot(0, this, [this] { feed_->markSeen(); });
    }
}

DskMomentsPane::~DskMomentsPane() = default;

// The closing render() runs whether or not the feed signalled a change of its own.
void DskMomentsPane::setInputs(DskMomentsScope scope, DskMomentsBoard board)
{
    setObjectName(dskMomentsRootKey(scope));
    if (scope != feed_->scope())
        feedScroll_ = 0;
    feed_->setInputs(scope, std::move(board));
    render();
}

void DskMomentsPane::render()
{
    // A change signalled while a detail or compose screen is open ends at this test, which
    // protects what the user has typed or scrolled there. The feed screen never stops here and is
    // rebuilt each time.
    const DskMomentsFeed::Screen screen = feed_->screen();
    // The detail and compose screens keep their own state while shown: build them once.
    if (screen_ && screen == shown_ && screen != DskMomentsFeed::Screen::feed)
        return;
    // The feed keeps its place while a detail or the compose screen is shown.
    if (list_)
        feedScroll_ = list_->verticalScrollBar()->value();
    // The old screen stays in the column until the event loop deletes it. Hidden widgets take no
    // room in a layout, so the new screen still gets the whole pane.
    if (screen_) {
        // Deferred: the click that changed the screen may still run inside the old one.
        screen_->hide();
        screen_->deleteLater();
    }
    // The old list is still alive at this point, so the guarded pointer would not clear itself
    // yet. Left set, it would be taken for the new list further down, and a later render would
    // read the offset of a hidden list. Only buildList() sets it again.
    list_ = nullptr;
    shown_ = screen;
    // The screens keep copies of these callbacks; each checks the pointer first, so a call after
    // the feed's end does nothing.
    QPointer<DskMomentsFeed> feed(feed_);
    switch (screen) {
    case DskMomentsFeed::Screen::feed:
        screen_ = buildFeed();
        break;
    case DskMomentsFeed::Screen::detail: {
        // A snapshot taken when the detail opens. Since an open detail is not rebuilt, it works on
        // from these values and reports its own changes back through patch and deleted.
        DskMomentDetailInputs inputs;
        inputs.board = feed_->board();
        inputs.momentId = feed_->selectedId().value_or(0);
        inputs.initial = feed_->selectedMoment();
        inputs.viewerName = feed_->viewerName();
        inputs.back = [feed] {
            if (feed)
                feed->closeDetail();
        };
        inputs.patch = [feed](const MomentItem &moment) {
            if (feed)
                feed->patch(moment);
        };
        inputs.deleted = [feed](qint64 id) {
            if (feed)
                feed->onDetailDeleted(id);
        };
        QPointer<DskMomentsPane> self(this);
        inputs.confirm = [self](QString dialogKey, QString confirmKey, QString title,
                                QString message) -> QCoro::Task<bool> {
            if (!self)
                return []() -> QCoro::Task<bool> { co_return false; }();
            // The order changes here: the detail pane passes dialog key, confirm key, title and
            // message, while dskMomentConfirm takes the confirm key first and the title last. All
            // four are strings, so the compiler would not notice a mix-up.
            return dskMomentConfirm(self, confirmKey, dialogKey, message, self->palette_, title);
        };
        screen_ = new DskMomentDetailPane(palette_, std::move(inputs), Brand::current().composerSendsOnEnter);
        break;
    }
    case DskMomentsFeed::Screen::compose:
        // The first callback leaves the compose screen, the second reports a publish. Both take no
        // arguments, so swapping them would still compile.
        screen_ = new DskMomentComposePane(
            palette_, feed_->board(),
            [feed] {
                if (feed)
                    feed->closeCompose();
            },
            [feed] {
                if (feed)
                    feed->onPublished();
            });
        break;
    }
    // While the pane itself is hidden the new screen needs no call to show(): it appears together
    // with its parent.
    column_->addWidget(screen_, 1);
    // At once rather than queued by the layout: the new screen is what the next look finds.
    if (isVisible())
        screen_->show();
    // Set only if the feed screen was built and had moments to list; the skeleton, error and blank
    // bodies have no offset to restore.
    if (list_) {
        // The new list has no height before its first layout: place it once laid out.
        QPointer<QScrollArea> list(list_);
        // Copied, because another render may overwrite feedScroll_ before the timer fires.
        const int scroll = feedScroll_;
        // Gives the content a height now, so that the scroll bar may already have a range. A
        // scroll bar clamps its value: with a range of 0 to 0 an offset of 500 would become 0,
        // which is why the timer tries once more.
        list->widget()->adjustSize();
        list->verticalScrollBar()->setValue(scroll);
        QTimer::singleShot(0, list, [list, scroll] {
            if (list && list->verticalScrollBar()->value() != scroll)
                list->verticalScrollBar()->setValue(scroll);
        });
    }
}

// The bar has its buttons only with a board, since both lead to operations that need a client.
QWidget *DskMomentsPane::buildFeed()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("dsk-moments-feed"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new DskMomentBar(palette_, QStringLiteral("朋友圈"));
    if (feed_->hasBoard()) {
        QPointer<DskMomentsFeed> feed(feed_);
        // While a load or refresh runs, the button gets an empty callback and so has no second
        // reload to start. Its text changes for a refresh only; a first load shows the skeleton in
        // the body instead.
        const bool busy = feed_->loading() || feed_->refreshing();
        bar->addTrailing(dskMomentHeadButton(palette_, QStringLiteral("dsk-moments-refresh"),
                                             feed_->refreshing() ? QStringLiteral("刷新中…") : QStringLiteral("刷新"),
                                             busy ? std::function<void()>() : [feed] {
                                                 if (feed)
                                                     feed->reload();
                                             }));
        bar->addTrailing(dskMomentHeadButton(palette_, QStringLiteral("dsk-moments-publish"), QStringLiteral("发布"),
                                             [feed] {
                                                 if (feed)
                                                     feed->openCompose();
                                             }));
    }
    column->addWidget(bar);
    column->addWidget(buildFeedBody(), 1);
    return page;
}

// The order of the tests decides what wins: signed out, loading, error, list, blank. Loading comes
// before the error, so an error text still set is covered by the skeleton during a load, and an
// error hides moments that are still held.
QWidget *DskMomentsPane::buildFeedBody()
{
    if (!feed_->hasBoard()) {
        return dskMomentNotice(palette_, dskMomentLabel(QStringLiteral("登录后查看朋友圈"),
                                                        QStringLiteral("dsk-moments-signed-out"), 14,
                                                        palette_.textSecondary));
    }
    if (feed_->loading())
        return dskMomentSkeleton(palette_);
    if (const auto &error = feed_->errorText()) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setSpacing(8);
        column->addWidget(dskMomentLabel(*error, QStringLiteral("dsk-moments-error"), 14,
                                         QColor::fromRgba(kDskMomentRed)),
                          0, Qt::AlignHCenter);
        QPointer<DskMomentsFeed> feed(feed_);
        column->addWidget(dskMomentHeadButton(palette_, QStringLiteral("dsk-moments-retry"), QStringLiteral("重试"),
                                              [feed] {
                                                  if (feed)
                                                      feed->reload();
                                              }),
                          0, Qt::AlignHCenter);
        return dskMomentNotice(palette_, box);
    }
    if (!feed_->items().isEmpty())
        return buildList();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addWidget(new DskMomentsBlankMark(palette_.textHint), 0, Qt::AlignHCenter);
    column->addWidget(dskMomentLabel(QStringLiteral("还没有动态"), QStringLiteral("dsk-moments-blank"), 15,
                                     palette_.textPrimary),
                      0, Qt::AlignHCenter);
    // The own scope points to the publish button in the bar above; the friends' scope speaks of
    // friends instead.
    column->addWidget(dskMomentLabel(feed_->scope() == DskMomentsScope::own ? QStringLiteral("点右上角发布第一条")
                                                                             : QStringLiteral("先加好友，或等对方发一条动态"),
                                     QStringLiteral("dsk-moments-blank-hint"), 13, palette_.textHint),
                      0, Qt::AlignHCenter);
    return dskMomentNotice(palette_, box);
}

QWidget *DskMomentsPane::buildList()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dsk-moments-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the bar always present, the cards keep the same width whether or not the list is longer
    // than the pane.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    dskMomentFill(content, palette_.surface);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<DskMomentsFeed> feed(feed_);
    QPointer<DskMomentsPane> self(this);
    // The callbacks hold their own copy of the moment, because the feed may replace its items
    // while this card still exists. Like and delete therefore hand over the moment as it was
    // drawn.
    for (const MomentItem &moment : feed_->items()) {
        DskMomentCardSetup setup;
        setup.showPreview = true;
        setup.canDelete = feed_->canDelete(moment);
        setup.open = [feed, moment] {
            if (feed)
                feed->openDetail(moment);
        };
        setup.like = [feed, moment] {
            if (feed)
                feed->toggleLike(moment);
        };
        // The callback is set under the same condition as the flag, so the two cannot disagree.
        if (setup.canDelete) {
            setup.remove = [feed, moment] {
                if (feed)
                    feed->deleteItem(moment);
            };
        }
        setup.openImage = [self, moment](int index) {
            if (self)
                self->openImages(moment, index);
        };
        column->addWidget(new DskMomentCard(palette_, feed_->board().client, moment, setup));
    }
    // The row is at least 40 high with or without text, so the list does not jump when loading the
    // next page begins. With no cursor and nothing loading there is no row at all.
    if (feed_->loadingMore() || feed_->nextCursor()) {
        QLabel *more = dskMomentLabel(feed_->loadingMore() ? QStringLiteral("加载中…") : QString(),
                                      QStringLiteral("dsk-moments-more"), 12, palette_.textHint);
        more->setAlignment(Qt::AlignCenter);
        more->setMinimumHeight(40);
        column->addWidget(more);
    }
    // The content is stretched to the viewport's height; this takes up the spare room so that a
    // few cards stay at the top.
    column->addStretch();
    scroll->setWidget(content);
    // A replaced list lives on until its deferred deletion and its scroll bar can still move.
    // Comparing with list_ keeps it from asking for another page.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, scroll](int value) {
        if (scroll == list_)
            feed_->onScroll(value, scroll->verticalScrollBar()->maximum());
    });
    list_ = scroll;
    return scroll;
}

void DskMomentsPane::openImages(const MomentItem &moment, int index)
{
    dskOpenMomentImages(feed_->board(), this, index, moment.media, moment.id);
}

} // namespace orvane
