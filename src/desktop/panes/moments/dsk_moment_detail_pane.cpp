/*
 * Builds the detail screen as three stacked parts: a title bar, a body and a comment bar. The
 * state object owns the data, and its changed signal makes render throw away the title bar and
 * body and build new ones from the current values. The comment bar is created once in the
 * constructor and survives those rebuilds, so typed text and focus stay put. Clicks, scrolling and
 * Enter go the other way, as calls on the state, whose message signal comes back as a toast.
 * Button callbacks hold the state through QPointer, so one that fires after the state is gone does
 * nothing.
 */
#include "desktop/panes/moments/dsk_moment_detail_pane.h"

#include "desktop/panes/moments/dsk_moment_grid.h"

#include "ui/theme/app_colors.h"
#include "desktop/panes/moments/dsk_moment_card.h"
#include "desktop/panes/moments/dsk_moment_chrome.h"
#include "desktop/panes/moments/dsk_moment_icons.h"
#include "desktop/panes/moments/dsk_moment_rules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kFieldFont = 14;

// The object name comes from `key`. The tip doubles as the accessible name because the button is
// given an empty text. An empty `action` is allowed and makes the click do nothing.
DskMomentIconButton *dskMomentBarIcon(DskMomentIcon icon, const QColor &colour, const QString &key,
                                      const QString &tip, std::function<void()> action)
{
    auto *button = new DskMomentIconButton(icon, QString(), colour, 20);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(36, 36);
    // The button itself is the context object, so the connection and its copy of `action` go away
    // with it at the next rebuild.
    QObject::connect(button, &QAbstractButton::clicked, button, [action] {
        if (action)
            action();
    });
    return button;
}

} // namespace

// The palette is kept by reference and must outlive the pane, since each render reads it again.
// The state is a child of the pane and dies with it. The field and the send button have to exist
// before the first render, because render ends in refreshSend, which uses both.
DskMomentDetailPane::DskMomentDetailPane(const SkinPalette &palette, DskMomentDetailInputs inputs, bool sendsOnEnter,
                                         QWidget *parent, bool load)
    : QWidget(parent), palette_(palette), state_(new DskMomentDetailState(std::move(inputs), this)),
      sendsOnEnter_(sendsOnEnter), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("dsk-moment-detail-pane"));
    dskMomentFill(this, palette.pageBg);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    // Created without a parent; the first render puts it into the column, which makes it a child
    // of the pane.
    commentBar_ = new QWidget;
    commentBar_->setObjectName(QStringLiteral("dsk-moment-comment-bar"));
    dskMomentFill(commentBar_, palette.barBg);
    auto *barColumn = new QVBoxLayout(commentBar_);
    barColumn->setContentsMargins(12, 8, 12, 8);
    barColumn->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("dsk-moment-comment-field"));
    field_->setPlaceholderText(QStringLiteral("写评论…"));
    field_->setFrameShape(QFrame::NoFrame);
    QFont font = field_->font();
    font.setPixelSize(kFieldFont);
    field_->setFont(font);
    dskMomentFill(field_->viewport(), palette.neutralFill);
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Base, palette.neutralFill);
    colours.setColor(QPalette::Text, palette.textPrimary);
    colours.setColor(QPalette::PlaceholderText, palette.textHint);
    field_->setPalette(colours);
    const int line = QFontMetrics(font).lineSpacing();
    field_->setMinimumHeight(line + 16);
    field_->setMaximumHeight(line * 4 + 16);
    // Fixes the field at two text lines plus 16 pixels, so a line spacing of 20 gives 56; longer
    // text scrolls inside it.
    field_->setFixedHeight(line * 2 + 16);
    // Key presses then reach eventFilter before the field, which is what lets Enter send instead
    // of breaking the line.
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    send_ = new QPushButton(QStringLiteral("发送"));
    send_->setObjectName(QStringLiteral("dsk-moment-comment-send"));
    send_->setFlat(true);
    send_->setCursor(Qt::PointingHandCursor);
    QPalette sendColours = send_->palette();
    sendColours.setColor(QPalette::ButtonText, palette.accentText);
    // This colour shows whenever refreshSend disables the button, that is for blank text, while
    // sending or without a moment.
    sendColours.setColor(QPalette::Disabled, QPalette::ButtonText, palette.textHint);
    send_->setPalette(sendColours);
    row->addWidget(send_, 0, Qt::AlignBottom);
    barColumn->addLayout(row);
    barColumn->addWidget(dskMomentLabel(dskMomentCommentHint(sendsOnEnter), QStringLiteral("dsk-moment-comment-hint"),
                                        12, palette.textHint));

    connect(send_, &QPushButton::clicked, this, [this] { sendFromField(); });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // At most 500 characters; no counter is shown.
        const QString text = field_->toPlainText();
        // The size counts UTF-16 units, so an emoji outside the basic plane takes two. Pasting 520
        // units keeps the first 500. setPlainText emits textChanged again; that nested pass finds
        // 500 units, skips this branch and the recursion ends.
        if (text.size() > DskMomentDetailState::kCommentLimit) {
            field_->setPlainText(text.left(DskMomentDetailState::kCommentLimit));
            // setPlainText leaves the cursor at the start, so without this typing would go on in
            // front of the text.
            field_->moveCursor(QTextCursor::End);
        }
        refreshSend();
    });
    connect(state_, &DskMomentDetailState::changed, this, [this] { render(); });
    connect(state_, &DskMomentDetailState::message, this, [this](const QString &text) { dskMomentToast(this, text); });
    // Draws what the state already holds, either the copy handed in or the skeleton, before a
    // request starts. It is also the sole first drawing when `load` is false, or when reload
    // returns early for want of a client.
    render();
    if (load)
        state_->reload();
}

// Hands the text to the state and clears the field only when submit reports success, so a refused
// or failed comment stays there to be sent again.
void DskMomentDetailPane::sendFromField()
{
    QPointer<QPlainTextEdit> field(field_);
    // The lambda captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine frame. Captures would live in the lambda object, which is destroyed when this
    // method returns, while the coroutine may still be waiting.
    auto send = [](QPointer<QPlainTextEdit> field, QCoro::Task<bool> sent) -> QCoro::Task<void> {
        // The field is tested after the wait, not before, because the pane can be closed while the
        // request runs.
        if (co_await std::move(sent) && field)
            field->clear();
    };
    send(field, state_->submit(field_->toPlainText()));
}

// Returning true keeps the key from the field, so no line break is inserted for send or swallow.
// On pass the event goes on to the base class and then to the field.
bool DskMomentDetailPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = field_->toPlainText();
        // A composition in progress keeps Enter for the input method.
        const QTextLayout *layout = field_->textCursor().block().layout();
        const bool composing = layout && !layout->preeditAreaText().isEmpty();
        switch (dskMomentCommentKey(sendsOnEnter_, key->modifiers(), key->key(), state_->canSend(text), composing)) {
        case DskMomentKeyDecision::send:
            sendFromField();
            return true;
        case DskMomentKeyDecision::swallow:
            // The key is swallowed whenever canSend is false, which has several causes. Only blank
            // text gets a toast; Enter during a running send is dropped silently.
            if (text.trimmed().isEmpty() && !state_->sending())
                dskMomentToast(this, DskMomentDetailState::kEmptyComment);
            return true;
        case DskMomentKeyDecision::pass:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs on each text change and at the end of each render, because the button depends on both the
// text and the state.
void DskMomentDetailPane::refreshSend()
{
    send_->setText(state_->sending() ? QStringLiteral("发送中…") : QStringLiteral("发送"));
    send_->setEnabled(state_->canSend(field_->toPlainText()));
    // The field is locked while sending, since sendFromField clears it on success and would wipe
    // out anything typed in the meantime.
    field_->setEnabled(!state_->sending());
}

// Rebuilds the bar and body from scratch. The scroll offset is read first, because buildBody
// resets `list_`.
void DskMomentDetailPane::render()
{
    const int scroll = list_ ? list_->verticalScrollBar()->value() : 0;
    if (bar_) {
        bar_->hide();
        // Deletion is deferred because render can run inside a click of a button in this very bar
        // or body: a like, for instance, emits changed before its first wait. Deleting at once
        // would destroy the sender during its own signal. Hiding the widget takes it out of the
        // layout until then.
        bar_->deleteLater();
    }
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    QPointer<DskMomentDetailState> state(state_);
    auto *back = dskMomentBarIcon(DskMomentIcon::back, palette_.textPrimary, QStringLiteral("dsk-moment-back"),
                                  QStringLiteral("返回"), [state] {
                                      if (state && state->inputs().back)
                                          state->inputs().back();
                                  });
    auto *bar = new DskMomentBar(palette_, QStringLiteral("动态详情"), back);
    // Asked again at each render, so the delete button can turn up later, once a moment by this
    // account has loaded.
    if (state_->isAuthor())
        bar->addTrailing(dskMomentBarIcon(DskMomentIcon::remove, QColor::fromRgba(kDskMomentRed),
                                          QStringLiteral("dsk-moment-delete"), QStringLiteral("删除动态"), [state] {
                                              if (state)
                                                  state->deleteMoment();
                                          }));
    bar_ = bar;
    body_ = buildBody();
    // The old widgets may still sit in the column, so the new ones go in at fixed positions 0 and
    // 1, ahead of them and of the comment bar.
    column_->insertWidget(0, bar_);
    column_->insertWidget(1, body_, 1);
    // If the pane is already on screen, the new widgets are shown at once; otherwise they appear
    // together with the pane.
    if (isVisible()) {
        bar_->show();
        body_->show();
    }
    // Added on the first render only, and hidden as long as there is no moment to comment on.
    if (column_->indexOf(commentBar_) < 0)
        column_->addWidget(commentBar_);
    commentBar_->setVisible(state_->moment().has_value());
    // setValue clamps the saved offset to the range the new list has at this moment.
    if (list_)
        list_->verticalScrollBar()->setValue(scroll);
    refreshSend();
}

// Picks the body in order: skeleton, error with a retry button, empty widget, list. The first two
// need the moment to be absent, so a copy passed in at opening stays visible during a reload and
// after a failed one. The result is never null, which render relies on.
QWidget *DskMomentDetailPane::buildBody()
{
    // Cleared first so that render restores no offset when the new body is not a list.
    list_ = nullptr;
    if (state_->loading() && !state_->moment())
        return dskMomentSkeleton(palette_);
    if (state_->errorText() && !state_->moment()) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->addWidget(dskMomentLabel(*state_->errorText(), QStringLiteral("dsk-moment-detail-error"), 14,
                                         QColor::fromRgba(kDskMomentRed)),
                          0, Qt::AlignHCenter);
        QPointer<DskMomentDetailState> state(state_);
        column->addWidget(dskMomentHeadButton(palette_, QStringLiteral("dsk-moment-detail-retry"),
                                              QStringLiteral("重试"),
                                              [state] {
                                                  if (state)
                                                      state->reload();
                                              }),
                          0, Qt::AlignHCenter);
        return dskMomentNotice(palette_, box);
    }
    if (!state_->moment())
        return new QWidget;
    return buildList();
}

QWidget *DskMomentDetailPane::buildList()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dsk-moment-detail"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // A permanent bar keeps the content width the same whether or not the comments overflow, so
    // text does not wrap anew when they start to.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    dskMomentFill(content, palette_.surface);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<DskMomentDetailState> state(state_);
    DskMomentCardSetup setup;
    setup.showPreview = false;
    setup.like = [state] {
        if (state)
            state->toggleLike();
    };
    // Opening the card does nothing here, as its detail is what this pane already shows.
    setup.open = [] {};
    QPointer<DskMomentDetailPane> pane(this);
    // The moment is copied into the callback, so the index still matches the media list this card
    // was built from, even if the state's moment changes later.
    setup.openImage = [pane, state, moment = *state_->moment()](int index) {
        if (pane && state)
            dskOpenMomentImages(state->inputs().board, pane, index, moment.media, moment.id);
    };
    column->addWidget(new DskMomentCard(palette_, state_->inputs().board.client, *state_->moment(), setup));
    QLabel *title = dskMomentLabel(state_->commentsTitle(), QStringLiteral("dsk-moment-comments-title"), 14,
                                   palette_.textPrimary, true);
    title->setContentsMargins(16, 12, 16, 4);
    column->addWidget(title);
    for (const MomentCommentItem &comment : state_->comments())
        column->addWidget(commentTile(comment));
    // The row is there with empty text while another page is waiting, and reads 加载中… while that
    // page loads. It goes away when no cursor is left.
    if (state_->loadingMore() || state_->nextCursor()) {
        QLabel *more = dskMomentLabel(state_->loadingMore() ? QStringLiteral("加载中…") : QString(),
                                      QStringLiteral("dsk-moment-comments-more"), 12, palette_.textHint);
        more->setAlignment(Qt::AlignCenter);
        more->setContentsMargins(12, 12, 12, 12);
        column->addWidget(more);
    }
    column->addStretch();
    scroll->setWidget(content);
    // A replaced list lives on until its deferred deletion and may still report values; comparing
    // with `list_` ignores those.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, scroll](int value) {
        if (scroll == list_)
            state_->onScroll(value, scroll->verticalScrollBar()->maximum());
    });
    list_ = scroll;
    return scroll;
}

// Builds one comment row; comment 42 gets the object name dsk-moment-comment-row-42. The time text
// is worked out against the clock now and changes only with the next render.
QWidget *DskMomentDetailPane::commentTile(const MomentCommentItem &comment)
{
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("dsk-moment-comment-row-") + QString::number(comment.id));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *text = new DskMomentNamedLine(comment.author.displayName() + QStringLiteral("："), palette_.link,
                                        comment.text, palette_.textPrimary, 14, true);
    column->addWidget(text);
    column->addWidget(dskMomentLabel(formatMomentTime(comment.createdAt, systemClock().nowMicros()), QString(), 12,
                                     palette_.textHint));
    row->addLayout(column, 1);
    if (state_->ownsComment(comment)) {
        QPointer<DskMomentDetailState> state(state_);
        auto *remove = new DskMomentIconButton(DskMomentIcon::remove, QString(), palette_.textHint, 16);
        remove->setObjectName(QStringLiteral("dsk-moment-comment-delete-") + QString::number(comment.id));
        remove->setToolTip(QStringLiteral("删除评论"));
        remove->setAccessibleName(QStringLiteral("删除评论"));
        // Captures a copy of the comment, because the tile and the state's list can both be
        // replaced while the confirmation is open.
        connect(remove, &QAbstractButton::clicked, remove, [state, comment] {
            if (state)
                state->deleteComment(comment);
        });
        row->addWidget(remove, 0, Qt::AlignTop);
    }
    return tile;
}

} // namespace orvane
