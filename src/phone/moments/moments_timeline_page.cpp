/*
 * Shows the phone's moments feed as one of three bodies: a skeleton while loading, an error box
 * with a retry button, or the painted list under its cover. The page creates a state object,
 * builds the model on it, and lets the state's signals lead to render(), which picks the body
 * again from the state's current flags. Scrolling feeds the state's paging, and a tap is resolved
 * to a part of a card and becomes a like, a comment sheet or a detail page. The coroutines that
 * open other pages wait for a result, then patch or reload the state if this page still exists.
 */
#include "phone/moments/moments_timeline_page.h"

#include "core/api/core_client.h"
#include "phone/moments/moment_card_delegate.h"
#include "phone/moments/moment_comment_sheet.h"
#include "phone/moments/moment_create_page.h"
#include "phone/moments/moment_detail_page.h"
#include "phone/moments/moments_errors.h"
#include "phone/moments/moments_timeline_model.h"
#include "phone/moments/moments_timeline_state.h"
#include "phone/moments/moments_widgets.h"
#include "social/moment_tile_cache.h"
#include "social/moments_comment_badge.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {

// The first load's stand-in: a cover-sized block and four card-sized rounded blocks.
class MomentsSkeleton final : public QWidget
{
public:
    explicit MomentsSkeleton(QColor fill) : fill_(fill) { setObjectName(QStringLiteral("momentsSkeleton")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRect(QRect(0, 0, width(), kMomentsCoverHeight));
        // A pitch of 136 leaves 16 between blocks 120 high: their tops lie 16, 152, 288 and 424
        // below the cover.
        for (int i = 0; i < 4; ++i)
            painter.drawRoundedRect(QRectF(16, kMomentsCoverHeight + 16 + i * 136, width() - 32, 120), 8, 8);
    }

private:
    QColor fill_;
};

// The empty feed's large mark: an aperture of six blades, stroked in the hint colour.
class MomentsEmptyMark final : public QWidget
{
public:
    explicit MomentsEmptyMark(QColor ink) : ink_(ink) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink_, 2.5));
        painter.setBrush(Qt::NoBrush);
        // In the fixed 72 px square the ring is 60 px wide, so r is 30; the 6 px margin keeps the
        // 2.5 px stroke from being cut at the widget's edge.
        const QRectF ring = QRectF(rect()).adjusted(6, 6, -6, -6);
        painter.drawEllipse(ring);
        const QPointF c = ring.center();
        const double r = ring.width() / 2;
        for (int i = 0; i < 6; ++i) {
            // Blades start 60 degrees apart, 10.5 px from the centre (30 * 0.35), and end on the
            // ring 0.9 rad further round, about 52 degrees; the twist makes them slant instead of
            // running out as spokes.
            const double a = i * M_PI / 3;
            painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.35,
                             c + QPointF(std::cos(a + 0.9), std::sin(a + 0.9)) * r);
        }
    }

private:
    QColor ink_;
};

} // namespace

// The base class is initialised first and reads args.theme before args is moved into args_, so the
// body must use args_ from here on. The widgets and connections come before the first reload(),
// because that call emits signals straight away and render() then touches the delegate, the stack
// and the list.
MomentsTimelinePage::MomentsTimelinePage(MomentsPageArgs args, MomentsTimelineScope scope, QWidget *parent)
    : OvixScaffold(args.theme, parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("momentsTimelinePage"));
    const SkinPalette &colours = args_.theme.colours();
    state_ = new MomentsTimelineState(args_.client, args_.account, scope, this);
    model_ = new MomentsTimelineModel(state_, this);
    // The URL callback holds its own share of the client and so does not reach through the page;
    // with no client a URL passes unchanged.
    const std::shared_ptr<CoreClient> client = args_.client;
    delegate_ = new MomentCardDelegate(
        args_.theme, model_, args_.tiles ? args_.tiles : &MomentTileCache::shared(),
        [client](const QString &url) { return client ? client->absoluteUrl(url) : url; }, args_.clock, this);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("momentsList"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    // Mouse and resize events go to the viewport, not to the list itself, so the filter has to sit
    // there.
    list_->viewport()->installEventFilter(this);

    auto slots = appBarScrollToTopSlots(this, list_, [this](bool showing) { onScrollToTopVisible(showing); }, false);
    leading_ = slots.leading;
    // Without an openFriends callback this stays null, and momentsBar() leaves its trailing side
    // empty.
    QWidget *friends = nullptr;
    if (args_.openFriends) {
        auto *button = new MomentsGlyphButton(args_.theme, MomentsGlyphButton::Glyph::friends, 40, QStringLiteral("好友"));
        button->setObjectName(QStringLiteral("momentsFriends"));
        connect(button, &QAbstractButton::clicked, this, [this] { args_.openFriends(this); });
        friends = button;
    }
    setAppBar(momentsBar(args_.theme, QStringLiteral("朋友圈"), slots.leading, friends));

    body_ = new QStackedWidget;
    skeleton_ = new MomentsSkeleton(colours.neutralFill);
    body_->addWidget(skeleton_);

    errorBox_ = new QWidget;
    errorBox_->setObjectName(QStringLiteral("momentsError"));
    auto *errorColumn = new QVBoxLayout(errorBox_);
    errorColumn->addStretch(1);
    errorText_ = momentsLabel(args_.theme, QString(), OvixTextRole::bodyMedium, colours.danger,
                              QStringLiteral("momentsErrorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorColumn->addWidget(errorText_);
    auto *retry = new OvixButton(args_.theme, QStringLiteral("重试"));
    retry->setObjectName(QStringLiteral("momentsRetry"));
    // Retry runs the same reload as a pull: the error is cleared and the skeleton is back before
    // the request goes out.
    retry->setAction([this] { state_->reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    body_->addWidget(errorBox_);

    // The list holds the cover in both the filled and the empty feed; the empty words sit below it.
    pull_ = new OvixPullRefresh(QStringLiteral("momentsPullRefresh"), list_, 2.5,
                                [self = QPointer<MomentsTimelinePage>(this)]() -> QCoro::Task<void> {
                                    // Awaiting the reload makes this task last until the answer is
                                    // in. Meanwhile the state is loading, so render() shows the
                                    // skeleton in place of the pull widget.
                                    if (self)
                                        co_await self->state_->reload();
                                },
                                colours);
    body_->addWidget(pull_);
    // A child of the viewport rather than a page of the stack, so that the cover stays visible
    // above it. No layout places it; render() sets its geometry.
    empty_ = new QWidget(list_->viewport());
    empty_->setObjectName(QStringLiteral("momentsEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty_);
    auto *emptyTitle = momentsLabel(args_.theme, QStringLiteral("还没有动态"), OvixTextRole::titleMedium,
                                    colours.textPrimary, QStringLiteral("momentsEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyHint = momentsLabel(args_.theme, state_->emptyHint(), OvixTextRole::bodyMedium, colours.textHint,
                                   QStringLiteral("momentsEmptyHint"));
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new MomentsEmptyMark(colours.textHint), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyHint);
    // Stretches of 1 above and 2 below put the block a third of the way down the spare height: of
    // 300 px, 100 go above and 200 below.
    emptyColumn->addStretch(2);
    empty_->hide();
    setBody(body_);

    auto *compose = new MomentsGlyphButton(args_.theme, MomentsGlyphButton::Glyph::compose, 56,
                                           QStringLiteral("发布动态"));
    compose->setObjectName(QStringLiteral("momentsCompose"));
    connect(compose, &QAbstractButton::clicked, this, [this] { openCreate(); });
    compose_ = compose;
    setFloatingActionButton(compose);

    // These are the changes that can switch the body. A removal is among them because it can empty
    // the feed and removeMoment() raises no statusChanged; itemChanged swaps a single card and
    // leaves the body as it is.
    connect(state_, &MomentsTimelineState::statusChanged, this, [this] { render(); });
    connect(state_, &MomentsTimelineState::reset, this, [this] { render(); });
    connect(state_, &MomentsTimelineState::itemRemoved, this, [this] { render(); });
    connect(state_, &MomentsTimelineState::snack, this, [this](const QString &text) { snack(text); });
    // The page passes on the raw position; the state decides whether it means a new page.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        state_->onScroll(value, list_->verticalScrollBar()->maximum());
    });
    // Pictures that come in repaint the list; what is off screen is not drawn and not asked for.
    connect(args_.tiles ? args_.tiles : &MomentTileCache::shared(), &MomentTileCache::ready, list_->viewport(),
            [viewport = list_->viewport()] { viewport->update(); });

    // reload() runs up to its first co_await at once, so the skeleton is already chosen when it
    // returns. The profile is asked for alongside, and its answer raises statusChanged, which sets
    // the cover label again.
    state_->reload();
    state_->loadViewerName();
    render();
}

MomentsTimelinePage::~MomentsTimelinePage() = default;

// If the callback comes before leading_ is assigned or after the control is destroyed, the guarded
// pointer is null and just the flag is updated.
void MomentsTimelinePage::onScrollToTopVisible(bool showing)
{
    scrollToTopShown_ = showing;
    if (leading_)
        leading_->setShowing(showing);
}

// A page that is covered and shown again gets another show event, so seen_ limits the marking to
// the first. The caller's markSeen, when given, replaces the shared badge's. The page is the
// timer's context, so the call is dropped if the page is destroyed first.
void MomentsTimelinePage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    if (seen_)
        return;
    seen_ = true;
    // After the first frame: the badge clears once the feed is on screen.
    QTimer::singleShot(0, this, [this] {
        if (args_.markSeen)
            args_.markSeen();
        else
            MomentsCommentBadge::instance().markSeen();
    });
}

// The pull widget stands for two states, since the empty words lie over the list, so their
// visibility decides between the names. For the other bodies the object name is the key.
QString MomentsTimelinePage::bodyKey() const
{
    if (body_->currentWidget() == pull_)
        return empty_->isVisible() ? QStringLiteral("momentsEmpty") : QStringLiteral("momentsList");
    return body_->currentWidget()->objectName();
}

// Derives the view from the state alone, so repeated calls do no harm. Loading wins over an error,
// and an error over the feed.
void MomentsTimelinePage::render()
{
    delegate_->setCoverLabel(state_->coverLabel());
    delegate_->setLoadingMore(state_->loadingMore());
    if (state_->loading()) {
        body_->setCurrentWidget(skeleton_);
    } else if (state_->error()) {
        errorText_->setText(*state_->error());
        body_->setCurrentWidget(errorBox_);
    } else {
        body_->setCurrentWidget(pull_);
        const bool empty = state_->items().isEmpty();
        empty_->setVisible(empty);
        if (empty) {
            // The words get what is left under the cover. A viewport no taller than the cover
            // gives an invalid rectangle, and a 400 by 300 area is used instead.
            const QRect area = list_->viewport()->rect().adjusted(0, kMomentsCoverHeight, 0, 0);
            empty_->setGeometry(area.isValid() ? area : QRect(0, kMomentsCoverHeight, 400, 300));
        }
    }
    // The label and loading flag went to the delegate without a model signal, so the repaint is
    // asked for here.
    list_->viewport()->update();
}

void MomentsTimelinePage::snack(const QString &text)
{
    showOvixToast(this, text, args_.theme);
}

bool MomentsTimelinePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_->viewport()) {
        // The empty words follow no layout in the viewport, so a new size means placing them
        // again.
        if (event->type() == QEvent::Resize && empty_->isVisible())
            render();
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                tapAt(mouse->position().toPoint());
        }
    }
    return OvixScaffold::eventFilter(watched, event);
}

// Turns a viewport point into an action. The layout is taken for the row's real width and the
// point is made relative to the row: with a row starting at (0, 420), a tap at (100, 500) is
// tested as (100, 80). Points outside the rows, and rows without a moment, do nothing.
void MomentsTimelinePage::tapAt(QPoint viewportPoint)
{
    const QModelIndex index = list_->indexAt(viewportPoint);
    const MomentItem *moment = index.isValid() ? model_->momentAt(index.row()) : nullptr;
    if (!moment)
        return;
    const QRect rect = list_->visualRect(index);
    const MomentCardLayout &layout = delegate_->layoutFor(*moment, rect.width());
    const MomentCardHit hit = layout.hitAt(viewportPoint - rect.topLeft());
    // The actions get the id and not the pointer, because they wait for answers while the list may
    // change; the state finds the item again by id.
    const qint64 id = moment->id;
    switch (hit.kind) {
    case MomentCardHit::Kind::like:
        state_->toggleLike(id);
        return;
    case MomentCardHit::Kind::comment:
        openComment(id);
        return;
    case MomentCardHit::Kind::none:
        return;
    // Hits without a case of their own open the detail page, so a newly added kind does that too
    // until it gets one.
    default:
        openDetail(id);
        return;
    }
}

// The sheet sends the text through the callback given here, and the comment it hands back is
// patched into the card without fetching the moment again. No comment leaves the feed as it is.
QCoro::Task<void> MomentsTimelinePage::openComment(qint64 id)
{
    // The page may be closed while the sheet is open, hence the guarded pointer; the send callback
    // works on copies of the client, token and id.
    QPointer<MomentsTimelinePage> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    const std::optional<MomentCommentItem> comment = co_await showMomentCommentSheet(
        this, args_.theme, [](std::exception_ptr failure) { return momentsTimelineError(failure); },
        [client, token, id](QString text) { return client->momentCommentCreate(token, id, text); });
    if (!self || !comment)
        co_return;
    state_->applyComment(id, *comment);
}

// Opens the detail page with a copy of the item as known now and waits for it to return. True
// means the moment was deleted there, so it leaves the list; another result, an invalid one
// included, fetches this one moment again to pick up changes made there.
QCoro::Task<void> MomentsTimelinePage::openDetail(qint64 id)
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    QPointer<MomentsTimelinePage> self(this);
    auto *page = new MomentDetailPage(args_, id, state_->item(id));
    const QVariant result = co_await stack->push(page, {QStringLiteral("momentDetail")});
    if (!self)
        co_return;
    if (result.toBool())
        state_->removeMoment(id);
    else
        co_await state_->refreshOne(id);
}

// A valid, non-null result reloads the feed from the first page, so a new moment appears in the
// server's order. Coming back without one leaves the list and its scroll position alone.
QCoro::Task<void> MomentsTimelinePage::openCreate()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        co_return;
    QPointer<MomentsTimelinePage> self(this);
    auto *page = new MomentCreatePage(args_);
    const QVariant result = co_await stack->push(page, {QStringLiteral("momentCreate")});
    if (self && result.isValid() && !result.isNull())
        co_await state_->reload();
}

// Does nothing when the widget is in no page stack or there is no client; the feed's state calls
// the client without testing it, so this check has to come first.
void openPhoneMoments(QWidget *from, MomentsPageArgs args, MomentsTimelineScope scope)
{
    PageStack *stack = PageStack::of(from);
    if (!stack || !args.client)
        return;
    stack->push(new MomentsTimelinePage(std::move(args), scope), {QStringLiteral("moments")});
}

} // namespace orvane
