/*
 * Shows one moment with its comments, and a bar for writing a new one, on top of
 * `MomentDetailState`. The state reports `changed`, and `render()` picks one body: loading, error,
 * empty or the scrolling list, which `fillBody()` builds afresh. Taps, scrolling and
 * pull-to-refresh call back into the state, and it asks for confirmation through the two callbacks
 * installed here. Since awaits and queued events can outlive the page or the state, the callbacks
 * that may run late hold guarded pointers. Deleting the moment pops the page with `true`.
 */
#include "phone/moments/moment_detail_page.h"

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "phone/moments/moment_card_widget.h"
#include "phone/moments/moment_detail_state.h"
#include "phone/moments/moments_widgets.h"
#include "social/moment_rules.h"
#include "social/moment_tile_cache.h"
#include "ui/kit/app_bar_scroll_slots.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_pull_refresh.h"
#include "ui/kit/ovix_toast.h"
#include "ui/kit/twin_shower.h"
#include "ui/kit/twin_shower_card.h"
#include "ui/nav/page_stack.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Asks a yes or no question in a sheet and waits for the answer. The two buttons pop `false` or
// `true`; closing the sheet in another way gives no valid value, which counts as no.
QCoro::Task<bool> momentConfirmDelete(QWidget *anchor, OvixTheme theme, QString title, QString body)
{
    TwinShower::Builder builder = [theme, title, body](TwinShowerRoute &route) {
        TwinShowerSpec spec;
        spec.title = title;
        spec.showClose = true;
        auto *text = momentsLabel(theme, body, OvixTextRole::bodyMedium, theme.colours().textPrimary,
                                  QStringLiteral("momentDeleteConfirmBody"));
        text->setWordWrap(true);
        spec.content = text;
        OvixButtonLook plain;
        plain.variant = OvixButtonVariant::text;
        auto *cancel = new OvixButton(theme, QStringLiteral("取消"), plain);
        cancel->setObjectName(QStringLiteral("momentDeleteCancel"));
        OvixButtonLook danger;
        // The warning colour goes on the button that deletes; cancel is drawn as plain text, so
        // the two are hard to confuse.
        danger.background = theme.colours().danger;
        auto *confirm = new OvixButton(theme, QStringLiteral("删除"), danger);
        confirm->setObjectName(QStringLiteral("momentDeleteConfirm"));
        // The actions hold a guarded pointer rather than the builder's reference, because a tap
        // can come when the route is already gone.
        QPointer<TwinShowerRoute> sheet(&route);
        cancel->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(false));
        });
        confirm->setAction([sheet] {
            if (sheet)
                sheet->pop(QVariant(true));
        });
        spec.actions = {cancel, confirm};
        return spec;
    };
    const QVariant answer = co_await TwinShower::show(anchor, theme, std::move(builder));
    co_return answer.isValid() && answer.toBool();
}

} // namespace

MomentDetailPage::MomentDetailPage(MomentsPageArgs args, qint64 momentId, std::optional<MomentItem> moment,
                                   QWidget *parent)
    : OvixScaffold(args.theme, parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("momentDetailPage"));
    TimerSource &timers = args_.timers ? *args_.timers : systemTimers();
    state_ = new MomentDetailState(args_.client, args_.account, momentId, std::move(moment), timers, this);
    // The state calls these callbacks at a time of its own choosing, so they check that the page
    // still exists and answer "no" when it does not. A QCoro task runs at once up to its first
    // suspension, so `self` is read from the closure before any wait.
    QPointer<MomentDetailPage> self(this);
    state_->setConfirmDeleteComment([self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await momentConfirmDelete(self, self->args_.theme, QStringLiteral("删除评论"),
                                               QStringLiteral("确定删除这条评论？"));
    });
    state_->setConfirmDeleteMoment([self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await momentConfirmDelete(self, self->args_.theme, QStringLiteral("删除动态"),
                                               QStringLiteral("确定删除这条动态？删除后时间线与详情将不再显示。"));
    });

    auto *back = new AppBarBackButton;
    auto *remove = new MomentsGlyphButton(args_.theme, MomentsGlyphButton::Glyph::remove, 40, QStringLiteral("删除动态"));
    remove->setObjectName(QStringLiteral("momentDeleteMoment"));
    connect(remove, &QAbstractButton::clicked, this, [this] { state_->deleteMoment(); });
    deleteMoment_ = remove;
    setAppBar(momentsBar(args_.theme, QStringLiteral("动态详情"), back, remove));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    holder_ = new QWidget;
    holderColumn_ = new QVBoxLayout(holder_);
    holderColumn_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder_, 1);
    // The moment and its comments: one pull-to-refresh list for the page's life, whose content
    // is drawn anew on every change (so a refresh keeps its spinner while it runs).
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("momentDetailBody"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tied to the state: the page's parts may report a last value while the page goes.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, state_,
            [this](int value) { state_->onScroll(value, scroll_->verticalScrollBar()->maximum()); });
    // The refresh action guards the state, not the page, and finishes at once when the state is
    // gone. Awaiting `reload()` keeps the refresh open until loading ends.
    pull_ = new OvixPullRefresh(
        QStringLiteral("momentDetailPullRefresh"), scroll_, 2.5,
        [state = QPointer<MomentDetailState>(state_)]() -> QCoro::Task<void> {
            if (state)
                co_await state->reload();
        },
        args_.theme.colours());
    pull_->refreshOnKey(this);
    // Hidden until `render()` finds a moment to show; before that a loading, error or empty widget
    // takes its place in `holderColumn_`.
    pull_->hide();
    holderColumn_->addWidget(pull_, 1);

    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("momentCommentBar"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(12, 8, 12, 8);
    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("momentCommentField"));
    field_->setPlaceholderText(QStringLiteral("写评论…"));
    field_->setFont(args_.theme.font(OvixTextRole::bodyMedium));
    const int line = field_->fontMetrics().lineSpacing();
    // Two lines of text plus 12 px: a line spacing of 20 px gives 52 px. The height is fixed, so
    // longer comments scroll inside the field.
    field_->setFixedHeight(line * 2 + 12);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = field_->toPlainText();
        // Cutting the text emits `textChanged` once more; the nested call finds the text at the
        // limit and stops. The cursor is then moved from the start, where `setPlainText` leaves
        // it, back to the end.
        if (text.size() > MomentDetailState::kCommentMaxChars) {
            field_->setPlainText(text.left(MomentDetailState::kCommentMaxChars));
            field_->moveCursor(QTextCursor::End);
        }
    });
    row->addWidget(field_, 1);
    send_ = new OvixButton(args_.theme, QStringLiteral("发送"));
    send_->setObjectName(QStringLiteral("momentCommentSend"));
    row->addWidget(send_, 0, Qt::AlignBottom);
    column->addWidget(bar_);
    setBody(body);

    // The signals are connected before `reload()` below, so that nothing emitted during its first
    // synchronous part is missed.
    connect(state_, &MomentDetailState::changed, this, [this] { render(); });
    connect(state_, &MomentDetailState::snack, this, [this](const QString &text) { showOvixToast(this, text, args_.theme); });
    connect(state_, &MomentDetailState::deleted, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->pop(QVariant(true));
    });
    // Runs ahead of the first `render()`, so whatever `reload()` changes before it suspends is
    // already part of the first picture.
    state_->reload();
    render();
}

MomentDetailPage::~MomentDetailPage() = default;

QString MomentDetailPage::bodyKey() const
{
    return bodyKey_;
}

// Sends the field's text and clears the field only when the state reports success, so a refused or
// failed comment stays there for another try.
void MomentDetailPage::submit()
{
    QPointer<MomentDetailPage> self(this);
    // The page is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while this temporary closure is gone at the end of the statement, before the send has
    // finished.
    [](QPointer<MomentDetailPage> page) -> QCoro::Task<void> {
        const bool sent = co_await page->state_->submitComment(page->field_->toPlainText());
        // The page may have closed during the await, so it is checked before its field is used.
        if (page && sent)
            page->field_->clear();
    }(self);
}

// Builds the widget for one comment: name and text side by side, the time below, and a delete
// button where the state permits it. Rows are not updated later; a change leads to new ones from
// `fillBody()`.
QWidget *MomentDetailPage::commentRow(const MomentCommentItem &comment)
{
    const SkinPalette &colours = args_.theme.colours();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("momentComment-") + QString::number(comment.id));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 6, 8, 6);
    auto *texts = new QVBoxLayout;
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(0);
    QFont nameFont = args_.theme.font(OvixTextRole::bodyMedium);
    nameFont.setWeight(QFont::Medium);
    // Name and text are separate labels so that the name can have its own colour and weight. Top
    // alignment keeps it beside the first line when the text wraps.
    auto *name = momentsLabel(args_.theme, comment.author.displayName() + QStringLiteral("："), OvixTextRole::bodyMedium,
                              colours.link, QStringLiteral("momentCommentName"));
    name->setFont(nameFont);
    headRow->addWidget(name, 0, Qt::AlignTop);
    auto *head = momentsLabel(args_.theme, comment.text, OvixTextRole::bodyMedium, colours.textPrimary,
                              QStringLiteral("momentCommentText"));
    head->setWordWrap(true);
    headRow->addWidget(head, 1);
    texts->addLayout(headRow);
    const Clock &clock = args_.clock ? *args_.clock : systemClock();
    texts->addWidget(momentsLabel(args_.theme, formatMomentTime(comment.createdAt, clock.nowMicros()),
                                  OvixTextRole::bodySmall, colours.textHint));
    line->addLayout(texts, 1);
    // The state decides who may delete; without that right the button is not created at all, so
    // the texts get its width.
    if (state_->canDeleteComment(comment)) {
        auto *remove = new MomentsGlyphButton(args_.theme, MomentsGlyphButton::Glyph::remove, 32,
                                              QStringLiteral("删除评论"));
        remove->setObjectName(QStringLiteral("momentDeleteComment-") + QString::number(comment.id));
        // Captures a copy of the comment, so the click does not depend on the state's list still
        // holding that element.
        connect(remove, &QAbstractButton::clicked, this, [this, comment] { state_->deleteComment(comment); });
        line->addWidget(remove, 0, Qt::AlignTop);
    }
    return row;
}

// Rebuilds the whole list content from the state and swaps it into the scroll area. It
// dereferences `moment()` unchecked, so it may be called only when a moment is present, as
// `render()` does.
void MomentDetailPage::fillBody()
{
    const SkinPalette &colours = args_.theme.colours();
    // Read before the swap, as the bar's position belongs to the old content and has to be put
    // back afterwards.
    const int scrollAt = scroll_->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MomentCardPaint paint;
    // A pointer into this page's `args_`, not a copy of the theme, so `args_` has to stay in place
    // while cards paint with it.
    paint.theme = &args_.theme;
    paint.tiles = args_.tiles ? args_.tiles : &MomentTileCache::shared();
    const std::shared_ptr<CoreClient> client = args_.client;
    // The resolver shares ownership of the client and so does not reach through the page. Without
    // a client the address is used as it stands.
    paint.absolute = [client](const QString &url) { return client ? client->absoluteUrl(url) : url; };
    // Unlike a compact preview, this page asks for the full pictures; the social part of the card
    // is switched off because the comments follow below as rows of their own.
    paint.useThumbnails = false;
    paint.showSocial = false;
    const Clock &clock = args_.clock ? *args_.clock : systemClock();
    paint.timeLabel = formatMomentTime(state_->moment()->createdAt, clock.nowMicros());
    QPointer<MomentDetailState> state(state_);
    column->addWidget(new MomentCard(*state_->moment(), paint, [state] {
        if (state)
            state->toggleLike();
    }));
    auto *heading = momentsLabel(args_.theme, state_->commentsHeading(), OvixTextRole::titleMedium,
                                 colours.textPrimary, QStringLiteral("momentCommentsHeading"));
    heading->setContentsMargins(16, 12, 16, 4);
    column->addWidget(heading);
    for (const MomentCommentItem &comment : state_->comments())
        column->addWidget(commentRow(comment));
    // The row also exists while a further page is merely available. It is then blank but 40 px
    // high, and gets its text once loading starts.
    if (state_->loadingMore() || state_->nextCursor()) {
        auto *more = momentsLabel(args_.theme, state_->loadingMore() ? QStringLiteral("加载中…") : QString(),
                                  OvixTextRole::bodySmall, colours.textHint, QStringLiteral("momentCommentsMore"));
        more->setAlignment(Qt::AlignCenter);
        more->setMinimumHeight(40);
        column->addWidget(more);
    }
    column->addStretch(1);
    // A tap inside the old content may be what asked for the new one: it goes after that event.
    if (QWidget *old = scroll_->takeWidget()) {
        // `takeWidget` passes ownership to this method, so the old content must be disposed of
        // here. Had it been left in place, `setWidget` would have deleted it on the spot.
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(content);
    // The bar cuts the value to its range: 900 with a maximum of 600 becomes 600. If the position
    // changes, `valueChanged` also calls the state's `onScroll()`, just as a drag does.
    scroll_->verticalScrollBar()->setValue(scrollAt);
}

// Redraws the page from the state. Either `transient_` or the pull-to-refresh list fills the
// holder, never both: the old transient widget is removed first, and a new one is made in the
// branches without a moment.
void MomentDetailPage::render()
{
    deleteMoment_->setVisible(state_->isAuthor());
    // Deleted later rather than at once, because the retry button inside it may be the one whose
    // tap is being handled.
    if (transient_) {
        holderColumn_->removeWidget(transient_);
        transient_->hide();
        transient_->deleteLater();
        transient_ = nullptr;
    }
    const SkinPalette &colours = args_.theme.colours();
    // Loading and errors take over the page only while there is no moment. During or after a
    // failed refresh the moment already held keeps the list on screen.
    if (state_->loading() && !state_->moment()) {
        bodyKey_ = QStringLiteral("momentDetailLoading");
        auto *label = momentsLabel(args_.theme, QStringLiteral("加载中…"), OvixTextRole::bodyMedium, colours.textHint,
                                   bodyKey_);
        label->setAlignment(Qt::AlignCenter);
        transient_ = label;
    } else if (!state_->moment() && state_->error()) {
        bodyKey_ = QStringLiteral("momentDetailError");
        auto *box = new QWidget;
        box->setObjectName(bodyKey_);
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        auto *text = momentsLabel(args_.theme, *state_->error(), OvixTextRole::bodyMedium, colours.danger,
                                  QStringLiteral("momentDetailErrorText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *retry = new OvixButton(args_.theme, QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("momentDetailRetry"));
        retry->setAction([this] { state_->reload(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        transient_ = box;
    } else if (state_->moment()) {
        bodyKey_ = QStringLiteral("momentDetailBody");
        fillBody();
    } else {
        // Neither loading, failed nor loaded: an empty widget fills the space, so the list stays
        // hidden.
        bodyKey_ = QStringLiteral("momentDetailNone");
        transient_ = new QWidget;
    }
    // `transient_` is still null only in the branch that filled the list, so it decides which of
    // the two is visible.
    pull_->setVisible(!transient_);
    if (transient_)
        holderColumn_->addWidget(transient_, 1);
    // There is nothing to comment on without a moment, so the bar is hidden along with the list.
    bar_->setVisible(state_->moment().has_value());
    field_->setEnabled(state_->fieldEnabled());
    send_->setText(state_->sendLabel());
    // The field and the button follow separate rules of the state. When sending is not possible,
    // the empty action replaces the handler set by an earlier render.
    if (state_->canSend())
        send_->setAction([this] { submit(); });
    else
        send_->setAction({});
}

} // namespace orvane
