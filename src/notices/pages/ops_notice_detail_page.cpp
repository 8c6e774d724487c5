/*
 * Builds a page from three stacked panes (loading, message with retry, scrolling content) and
 * picks one by what its state object reports. The state's changed() signal drives render(), which
 * reads loading, detail and error from the state and has fillContent() build new widgets for a
 * loaded notice. The first show event queues the mark as read, whatever comes of the load. Esc
 * takes two steps: event() claims the key ahead of shortcuts, then keyPressEvent() pops the page,
 * and both act only while closesOnEscape() holds.
 */
#include "notices/pages/ops_notice_detail_page.h"

#include "notices/notice_detail_body.h"
#include "notices/notice_event.h"
#include "notices/ops/ops_notice_ledger.h"
#include "notices/pages/ops_notice_detail_state.h"
#include "notices/pages/ops_notice_page_parts.h"
#include "ui/nav/page_stack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The notice as the shared body shows notices: a broadcast of its own, sent by no one.
NoticeEvent opsNoticeDetailEvent(const OpsNoticeDetail &detail)
{
    NoticeEvent event;
    // Notice 42 becomes the event "ops:42".
    event.id = QStringLiteral("ops:") + QString::number(detail.id);
    event.kind = NoticeKind::broadcast;
    event.title = detail.title;
    event.text = detail.bodyText;
    event.html = detail.bodyHtml;
    event.images = detail.images;
    event.senderId = QString();
    return event;
}

} // namespace

OpsNoticeDetailPage::OpsNoticeDetailPage(OpsNoticePagesInputs inputs, OpsNoticeSummary summary, QWidget *parent)
    : OvixScaffold(inputs.theme, parent), inputs_(std::move(inputs)), summary_(std::move(summary))
{
    setObjectName(QStringLiteral("opsNoticeDetail"));
    setFocusPolicy(Qt::StrongFocus);
    // Only the id is taken from the summary; the title, time and text on the page come from the
    // loaded detail.
    state_ = new OpsNoticeDetailState(inputs_.client, inputs_.session.token, summary_.id, this);
    bar_ = new OpsNoticeTitleBar(inputs_.theme, QStringLiteral("公告"), inputs_.backButton);
    setAppBar(bar_);

    auto *panes = new QWidget;
    stack_ = new QStackedLayout(panes);
    loading_ = new OpsNoticeLoadingPane(inputs_.theme, QStringLiteral("opsNoticeDetailLoading"));
    message_ = new OpsNoticeMessagePane(inputs_.theme, QStringLiteral("opsNoticeDetailRetry"),
                                        [this] { state_->load(); });
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("opsNoticeDetailScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QWidget *pane : {static_cast<QWidget *>(loading_), static_cast<QWidget *>(message_),
                          static_cast<QWidget *>(scroll_)})
        stack_->addWidget(pane);
    setBody(panes);

    // Connected before the load starts: with no client the load fails without suspending, so both
    // of its changed() signals arrive before load() returns.
    connect(state_, &OpsNoticeDetailState::changed, this, [this] { render(); });
    state_->load();
}

void OpsNoticeDetailPage::render()
{
    // Loading is tested first because load() keeps the previous detail until an answer arrives;
    // tested second, a reload would go on showing the old notice.
    if (state_->loading()) {
        stack_->setCurrentWidget(loading_);
    } else if (!state_->detail()) {
        message_->setMessage(state_->error().value_or(QStringLiteral("公告加载失败")),
                             QStringLiteral("opsNoticeDetailError"), inputs_.theme.colours().danger);
        stack_->setCurrentWidget(message_);
    } else {
        fillContent();
        stack_->setCurrentWidget(scroll_);
    }
}

void OpsNoticeDetailPage::fillContent()
{
    // Relies on render() having found a detail. The reference points into the state, which
    // replaces or clears its detail when a load ends, so it must not be kept beyond this call.
    const OpsNoticeDetail &detail = *state_->detail();
    const OvixTheme &theme = inputs_.theme;
    const SkinPalette &colours = theme.colours();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("opsNoticeDetailContent"));
    content->setAutoFillBackground(true);
    QPalette fill = content->palette();
    fill.setColor(QPalette::Window, colours.surface);
    content->setPalette(fill);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(0);

    QLabel *title =
        opsNoticeLabel(theme, detail.title, 19, colours.textPrimary, QStringLiteral("opsNoticeDetailTitle"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(title);
    const QString when = opsNoticeWhen(detail.publishedAt);
    // A notice without a publication time gets neither the label nor the gap above it.
    if (!when.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(opsNoticeLabel(theme, when, 12, colours.textHint, QStringLiteral("opsNoticeDetailTime")));
    }
    column->addSpacing(16);
    auto *body = new NoticeDetailBody(opsNoticeDetailEvent(detail).body(), theme, inputs_.body);
    body->setObjectName(QStringLiteral("opsNoticeDetailBody"));
    column->addWidget(body);
    // The scroll area stretches the content to its own height; the stretch takes the spare room,
    // so a short notice stays at the top.
    column->addStretch(1);
    body_ = body;
    // The old content (a load before a retry) goes with the scroll area's new one.
    scroll_->setWidget(content);
}

void OpsNoticeDetailPage::showEvent(QShowEvent *event)
{
    OvixScaffold::showEvent(event);
    if (shownOnce_)
        return;
    // Show events come again whenever the page is hidden and shown; the later ones neither mark
    // the notice nor take the focus.
    shownOnce_ = true;
    // After the first frame: a page closed before it was ever drawn has not been read.
    QMetaObject::invokeMethod(this, [this] { state_->markRead(); }, Qt::QueuedConnection);
    // Key presses go to the focus widget and then up its parents, so Esc reaches this page only
    // with the focus on it or inside it. A child that already has the focus keeps it.
    if (closesOnEscape() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

bool OpsNoticeDetailPage::closesOnEscape() const
{
    // A page embedded in another page is not its route's own page, so Esc is left to the outer
    // one.
    const PageRoute *route = PageRoute::of(this);
    return route && route->page() == this && route->isCurrent() && route->stack() && route->stack()->canPop();
}

bool OpsNoticeDetailPage::event(QEvent *event)
{
    // Ahead of any window-wide Esc shortcut: closing this page is the nearest layer.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        closesOnEscape()) {
        // Accepting the override makes Qt send the key on as an ordinary key press, which
        // keyPressEvent() then turns into the pop; nothing is closed here.
        event->accept();
        return true;
    }
    return OvixScaffold::event(event);
}

void OpsNoticeDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && closesOnEscape()) {
        event->accept();
        PageRoute::of(this)->stack()->maybePop();
        return;
    }
    OvixScaffold::keyPressEvent(event);
}

} // namespace orvane
