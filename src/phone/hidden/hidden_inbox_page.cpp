/*
 * Shows the hidden conversations and lets the user open one or bring it back. The constructor
 * stacks three faces, waiting, list and empty, and render picks one from the controller's state,
 * at first directly and then on each changed signal. Mouse input reaches eventFilter from the
 * list's viewport: a left release goes to the controller's open handler, a context menu starts the
 * unhide coroutine. The controller is held through a QPointer and may go away before the page, so
 * it is tested before use.
 */
#include "phone/hidden/hidden_inbox_page.h"

#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "phone/inbox/conversation_tile.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_sheets.h"
#include "ui/kit/ovix_toast.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

ConversationRows hiddenInboxRows(const HiddenConversationController &hidden)
{
    ConversationRows rows;
    for (const ConversationSummary &row : hidden.roster()) {
        // A row that yields no key cannot be matched against the hidden set and is left out.
        const std::optional<QString> key = hiddenConversationKeyOf(row);
        if (key && hidden.contains(*key))
            rows.append(shareConversationRow(row));
    }
    // A missing time counts as 0, so times 5, none, 9 come out as 9, 5, none. The stable sort
    // keeps roster order among equal times, so such rows do not swap places between renders.
    std::stable_sort(rows.begin(), rows.end(), [](const ConversationRow &a, const ConversationRow &b) {
        return a->lastAt.value_or(0) > b->lastAt.value_or(0);
    });
    return rows;
}

namespace {

QLabel *plain(const QString &text, const QFont &font, QColor colour)
{
    auto *label = new QLabel(text);
    // Without this QLabel guesses the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

HiddenInboxPage::HiddenInboxPage(HiddenConversationController *hidden, OvixTheme theme, QWidget *parent)
    : QWidget(parent), hidden_(hidden), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("hiddenInboxChrome"));
    const SkinPalette &palette = theme_.colours();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, palette.surface);
    bar->setPalette(barPalette);
    auto *barLayout = new QVBoxLayout(bar);
    auto *title = plain(QStringLiteral("会话（隐藏）"), theme_.font(OvixTextRole::titleMedium), palette.textPrimary);
    title->setObjectName(QStringLiteral("hiddenInboxTitle"));
    barLayout->addWidget(title);
    layout->addWidget(bar);

    body_ = new QStackedWidget;
    before_ = new QWidget;
    // The object names of the three faces are what bodyKey returns, so renaming one changes that
    // method's result.
    before_->setObjectName(QStringLiteral("hiddenInboxEmptyBox"));
    body_->addWidget(before_);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("hiddenInboxList"));
    list_->setFrameShape(QFrame::NoFrame);
    // Valid only while the delegate gives each row the same height, because the view then measures
    // one item and reuses its size.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    model_ = new InboxListModel(this);
    delegate_ = new ConversationTileDelegate(theme_, false, this);
    // The callback returns a reference, so the fallback map is static: a local one would be gone
    // by the time the delegate reads it.
    delegate_->setTeamProfiles([this]() -> const QMap<QString, TeamProfile> & {
        static const QMap<QString, TeamProfile> none;
        return hidden_ ? hidden_->teamsById() : none;
    });
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // A scroll area receives its mouse and context menu events on the viewport, so a filter on the
    // list itself would miss them.
    list_->viewport()->installEventFilter(this);
    body_->addWidget(list_);
    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("hiddenEmpty"));
    auto *emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto *emptyTitle = plain(QStringLiteral("暂无隐藏会话"), theme_.font(OvixTextRole::titleMedium), palette.textPrimary);
    emptyTitle->setObjectName(QStringLiteral("hiddenEmptyTitle"));
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addSpacing(8);
    auto *emptyBody = plain(QStringLiteral("在聊天长按会话、或从好友/群属性页隐藏"), theme_.font(OvixTextRole::bodyMedium),
                            palette.textSecondary);
    emptyBody->setObjectName(QStringLiteral("hiddenEmptySubtitle"));
    emptyLayout->addWidget(emptyBody);
    emptyLayout->addStretch(1);
    body_->addWidget(empty_);
    layout->addWidget(body_, 1);

    if (hidden_)
        connect(hidden_, &HiddenConversationController::changed, this, &HiddenInboxPage::render);
    // The roster may already be loaded, in which case no signal need follow, so the first face is
    // chosen here.
    render();
}

QString HiddenInboxPage::bodyKey() const { return body_->currentWidget()->objectName(); }

void HiddenInboxPage::render()
{
    // A roster that has not arrived differs from one with nothing hidden; showing the empty text
    // here would state something not yet known.
    if (!hidden_ || !hidden_->rosterLoaded()) {
        body_->setCurrentWidget(before_);
        return;
    }
    const ConversationRows rows = hiddenInboxRows(*hidden_);
    model_->setRows(rows);
    body_->setCurrentWidget(rows.isEmpty() ? empty_ : static_cast<QWidget *>(list_));
}

bool HiddenInboxPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A release below the last row gives an invalid index with row -1, hence the test of
            // the returned row before it is used.
            const ConversationRow row = model_->rowAt(list_->indexAt(mouse->position().toPoint()).row());
            // The list opens it on its full road while it lives.
            if (row && mouse->button() == Qt::LeftButton && hidden_ && hidden_->openHandler())
                hidden_->openHandler()(*row);
        } else if (event->type() == QEvent::ContextMenu) {
            const ConversationRow row =
                model_->rowAt(list_->indexAt(static_cast<QContextMenuEvent *>(event)->pos()).row());
            // The task is not awaited: the coroutine runs on by itself while the filter returns.
            // It takes the row by value, since the model may replace its rows while the sheet is
            // open.
            if (row)
                unhide(*row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> HiddenInboxPage::unhide(ConversationSummary row)
{
    const std::optional<QString> key = hiddenConversationKeyOf(row);
    if (!key || !hidden_)
        co_return;
    // The page can be destroyed during either wait below. After each one self has to be tested
    // before a member is touched, which is why it stands first in the condition.
    QPointer<HiddenInboxPage> self(this);
    const std::optional<QString> choice = co_await showUnhideSheet(this, theme_);
    // A sheet closed without a choice gives no value, which also compares unequal and ends here
    // with nothing changed.
    if (!self || choice != QStringLiteral("unhide") || !hidden_)
        co_return;
    // The callback captures its own copies of the controller pointer and the key and not the page,
    // so it does not depend on the page still being there.
    const bool ok = co_await commitHiddenLink(hidden_, false, *key, [hidden = hidden_, key = *key](bool) {
        return applyHiddenMute(hidden, key, false);
    });
    // Only a failure is announced, and only if the page survived the second wait.
    if (!ok && self) {
        if (QPointer<OvixToast> toast = showOvixToast(self, QStringLiteral("没有取消隐藏"), self->theme_))
            toast->holdFor(std::chrono::seconds(4));
    }
}

} // namespace orvane

#include "moc_hidden_inbox_page.cpp"
