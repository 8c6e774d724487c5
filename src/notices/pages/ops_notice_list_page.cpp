#include "notices/pages/ops_notice_list_page.h"
#include "ui/kit/row_list.h"

#include "notices/pages/ops_notice_detail_page.h"
#include "notices/pages/ops_notice_list_model.h"
#include "notices/pages/ops_notice_list_state.h"
#include "notices/pages/ops_notice_page_parts.h"
#include "ui/nav/page_stack.h"

#include <QEvent>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>

namespace orvane {

OpsNoticeListPage::OpsNoticeListPage(OpsNoticePagesInputs inputs, QWidget *parent)
    : OvixScaffold(inputs.theme, parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("opsNoticeList"));
    const SkinPalette &colours = inputs_.theme.colours();
    state_ = new OpsNoticeListState(inputs_.client, inputs_.session.token, this);
    bar_ = new OpsNoticeTitleBar(inputs_.theme, QStringLiteral("公告"), inputs_.backButton);
    setAppBar(bar_);

    auto *panes = new QWidget;
    stack_ = new QStackedLayout(panes);
    loading_ = new OpsNoticeLoadingPane(inputs_.theme, QStringLiteral("opsNoticeLoading"));
    message_ = new OpsNoticeMessagePane(inputs_.theme, QStringLiteral("opsNoticeRetry"), [this] { state_->reload(); });
    model_ = new OpsNoticeListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("opsNoticeListView"));
    setupRowList(list_, colours.pageBg);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setModel(model_);
    list_->setItemDelegate(new OpsNoticeRowDelegate(colours, inputs_.theme.font(OvixTextRole::bodyMedium), list_));
    for (QWidget *pane : {static_cast<QWidget *>(loading_), static_cast<QWidget *>(message_),
                          static_cast<QWidget *>(list_)})
        stack_->addWidget(pane);
    setBody(panes);

    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const OpsNoticeRowRef row = model_->rowAt(index.row()))
            openDetail(row->summary);
    });
    // Only the user's scrolling and an arrived page ask for more: a failed next page must not
    // be asked for again and again while the list rests at its end.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
    // A list too short to scroll still tells of a wheel turned over it.
    list_->viewport()->installEventFilter(this);
    connect(state_, &OpsNoticeListState::itemsReset, this, [this] {
        model_->resetRows(state_->items());
        settlePaging();
    });
    connect(state_, &OpsNoticeListState::itemsAppended, this, [this](int first, int count) {
        model_->appendRows(state_->items().mid(first, count));
        settlePaging();
    });
    connect(state_, &OpsNoticeListState::changed, this, [this] { render(); });
    state_->reload();
}

OpsNoticeListPage::~OpsNoticeListPage()
{
    // The scroll bar reports its last range while the view goes: nothing pages then.
    list_->verticalScrollBar()->disconnect(this);
    list_->viewport()->removeEventFilter(this);
}

void OpsNoticeListPage::render()
{
    const SkinPalette &colours = inputs_.theme.colours();
    const bool none = state_->items().isEmpty();
    if (none && state_->loading()) {
        stack_->setCurrentWidget(loading_);
    } else if (none && state_->error()) {
        message_->setMessage(*state_->error(), QStringLiteral("opsNoticeError"), colours.danger);
        stack_->setCurrentWidget(message_);
    } else if (none) {
        message_->setMessage(QStringLiteral("暂无公告"), QStringLiteral("opsNoticeEmpty"), colours.textHint);
        stack_->setCurrentWidget(message_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    model_->setLoadingRow(!none && state_->loadingMore());
}

bool OpsNoticeListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched == list_->viewport())
        checkPaging();
    return OvixScaffold::eventFilter(watched, event);
}

void OpsNoticeListPage::settlePaging()
{
    // Once the view has laid out the page that arrived: a list shorter than its view asks for
    // the next page at once, a longer one waits for the scrolling. Judged before the layout,
    // the view's old range would make every page look short.
    if (settleQueued_)
        return;
    settleQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        settleQueued_ = false;
        if (stack_->currentWidget() != list_)
            return;
        list_->doItemsLayout();
        checkPaging();
    }, Qt::QueuedConnection);
}

void OpsNoticeListPage::checkPaging()
{
    if (stack_->currentWidget() != list_)
        return;
    const QScrollBar *scrolled = list_->verticalScrollBar();
    state_->scrolled(scrolled->value(), scrolled->maximum());
}

QRect OpsNoticeListPage::rowRect(qint64 id) const
{
    const int row = model_->rowOf(id);
    return row < 0 ? QRect() : list_->visualRect(model_->index(row));
}

void OpsNoticeListPage::openDetail(const OpsNoticeSummary &summary)
{
    if (inputs_.openDetail) {
        inputs_.openDetail(this, summary);
        return;
    }
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    stack->open(new OpsNoticeDetailPage(inputs_, summary), {QStringLiteral("opsNoticeDetail")});
}

} // namespace orvane
