/*
 * Shows the device's storage: the total, the bytes per kind, the conversations and an action that
 * clears the cache. Construction starts a scan, and every changed signal from the state leads to
 * render(), which picks one of three panes: scanning, failed or list. The list is rebuilt from the
 * state's snapshot each time. Tapping a conversation opens its own page with that snapshot's
 * layout and the same operations, so both pages work on the same folders.
 */
#include "storage/storage_space_page.h"

#include "storage/storage_conversation_page.h"
#include "storage/storage_page_kit.h"
#include "storage/storage_space_state.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Starts a task from code that cannot wait. The coroutine's frame owns the task until it ends;
// what the task has to report reaches the page through the state's signals.
QCoro::Task<void> storageDetach(QCoro::Task<void> task)
{
    co_await std::move(task);
}

// Holds the push until the pushed page closes and drops its result, which makes any push fit a
// call that expects nothing back.
QCoro::Task<void> storagePushed(QCoro::Task<QVariant> pushed)
{
    // The conversation page returns nothing, and this page does not scan again after it.
    co_await std::move(pushed);
}

QLabel *storageSectionTitle(const OvixTheme &theme, const QString &text)
{
    QLabel *title = storageLabel(theme, text, 13, theme.colours().textSecondary);
    title->setContentsMargins(16, 20, 16, 8);
    return title;
}

} // namespace

StorageSpacePage::StorageSpacePage(StorageOps ops, StoragePagePush push, OvixTheme theme, QWidget *parent)
    : OvixScaffold(theme, parent), push_(std::move(push)), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("storageSpacePage"));
    state_ = new StorageSpaceState(std::move(ops), this);
    const SkinPalette &colours = theme_.colours();
    setAppBar(new StorageTitleBar(theme_, kStorageTitle));

    auto *body = new QWidget;
    // Shows one of its children at a time. All three panes are created once and stay; only their
    // contents change.
    stack_ = new QStackedLayout(body);
    scanning_ = new QWidget;
    auto *scanningColumn = new QVBoxLayout(scanning_);
    QLabel *scanningText = storageLabel(theme_, kStorageScanningText, 15, colours.textSecondary,
                                        QStringLiteral("storageScanning"));
    scanningText->setAlignment(Qt::AlignCenter);
    scanningColumn->addWidget(scanningText);
    stack_->addWidget(scanning_);

    failedPane_ = new QWidget;
    auto *failedColumn = new QVBoxLayout(failedPane_);
    failedColumn->setContentsMargins(24, 0, 24, 0);
    failedColumn->addStretch(1);
    // Created empty; render() fills in the error before this pane is brought to the front.
    failedText_ = storageLabel(theme_, QString(), 14, colours.textSecondary, QStringLiteral("storageScanError"));
    failedText_->setAlignment(Qt::AlignCenter);
    failedText_->setWordWrap(true);
    failedColumn->addWidget(failedText_);
    failedColumn->addSpacing(16);
    auto *retry = new OvixButton(theme_, QStringLiteral("重试"), OvixButtonLook{OvixButtonVariant::filled});
    retry->setKey(QStringLiteral("storageScanRetry"));
    retry->setAccessibleName(QStringLiteral("重试"));
    retry->setAction([this] { storageDetach(state_->scan()); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    stack_->addWidget(failedPane_);

    list_ = new StorageListBody;
    list_->setObjectName(QStringLiteral("storageList"));
    stack_->addWidget(list_);
    setBody(body);

    connect(state_, &StorageSpaceState::changed, this, [this] { render(); });
    connect(state_, &StorageSpaceState::failed, this,
            [this](const QString &text) { showOvixToast(this, text, theme_); });
    // Chooses a pane before the scan starts, so the page doesn't depend on the scan's first signal
    // to show something. The signals are connected by now, so whatever the scan emits while
    // starting is seen.
    render();
    storageDetach(state_->scan());
}

StorageSpacePage::~StorageSpacePage() = default;

// An error is looked at only while scanning() holds, where it selects the pane with the retry
// button. Once scanning() is false the list is shown, whatever scanError() says.
void StorageSpacePage::render()
{
    if (state_->scanning()) {
        if (const std::optional<QString> &error = state_->scanError()) {
            failedText_->setText(*error);
            // storageLabel took the accessible name from the text at creation, which was empty
            // here, so it has to follow the text by hand.
            failedText_->setAccessibleName(*error);
            stack_->setCurrentWidget(failedPane_);
        } else {
            stack_->setCurrentWidget(scanning_);
        }
        return;
    }
    stack_->setCurrentWidget(list_);
    list_->refill([this](QVBoxLayout *column) { fillList(column); });
}

void StorageSpacePage::fillList(QVBoxLayout *column)
{
    const SkinPalette &colours = theme_.colours();
    const media::StorageReport &report = state_->snapshot().report;

    auto *total = new QWidget;
    total->setObjectName(QStringLiteral("storageTotalCard"));
    auto *totalColumn = new QVBoxLayout(total);
    totalColumn->setContentsMargins(16, 20, 16, 20);
    totalColumn->setSpacing(6);
    // The total appears twice: formatted in large type, then as the plain byte count.
    totalColumn->addWidget(storageLabel(theme_, media::formatStorageBytes(report.total()), 32, colours.textPrimary,
                                        QStringLiteral("storageTotal"), true));
    totalColumn->addWidget(storageLabel(theme_, QString::number(report.total()), 13, colours.textHint,
                                        QStringLiteral("storageTotalBytes")));
    column->addWidget(total);

    if (const std::optional<QString> &result = state_->result()) {
        QLabel *line = storageLabel(theme_, *result, 14, QColor::fromRgba(kStorageResultColour),
                                    QStringLiteral("storageResult"));
        line->setContentsMargins(16, 0, 16, 4);
        column->addWidget(line);
    }

    column->addWidget(storageSectionTitle(theme_, QStringLiteral("占用")));
    for (const media::StorageKind kind : media::kStorageKinds) {
        const QString name = media::storageKindName(kind);
        // These rows get no action, so they neither change colour under the pointer nor react to a
        // click.
        auto *row = new StorageTapRow(theme_, QStringLiteral("storageKind-") + name, 52);
        row->setAccessibleName(storageKindLabel(kind));
        // The stretch of 1 gives the label all the spare width and pushes the byte count to the
        // right edge.
        row->line()->addWidget(storageRowLabel(theme_, storageKindLabel(kind), 15, colours.textPrimary), 1);
        row->line()->addWidget(storageRowLabel(theme_, QString::number(report.bytesOf(kind)), 14,
                                               colours.textSecondary, QStringLiteral("storageKindBytes-") + name));
        column->addWidget(row);
    }

    column->addWidget(storageSectionTitle(theme_, QStringLiteral("会话")));
    if (report.conversations.isEmpty()) {
        QLabel *empty = storageLabel(theme_, kStorageNoConversations, 14, colours.textHint,
                                     QStringLiteral("storageConvEmpty"));
        empty->setContentsMargins(16, 8, 16, 8);
        column->addWidget(empty);
    }
    for (const media::StorageConversation &conversation : report.conversations) {
        // The object name carries the conversation's key, not its name, which two conversations
        // could share. The row is 64 high rather than 52 because it holds two lines of text.
        auto *row = new StorageTapRow(theme_, QStringLiteral("storageConv-") + conversation.key, 64);
        row->setAccessibleName(conversation.name);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        QLabel *title = storageRowLabel(theme_, conversation.name, 15, colours.textPrimary);
        // Ignoring the width hint keeps a long name from widening the row past the viewport; the
        // label takes the width that is left and cuts the name off there.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(title);
        lines->addWidget(storageRowLabel(theme_, QStringLiteral("占用 ") + QString::number(conversation.bytes), 12,
                                         colours.textSecondary));
        row->line()->addLayout(lines, 1);
        row->line()->addWidget(storageChevron(colours.textHint));
        // Captures a copy of the conversation, because a later scan may replace the report this
        // loop runs over while the row can still be tapped.
        row->setAction([this, conversation] { openConversation(conversation); });
        column->addWidget(row);
    }

    column->addSpacing(24);
    auto *clear = new StorageDangerAction(theme_, kStorageClearCacheText, QStringLiteral("storageClearCache"));
    // The state decides whether a clearing is running; a button made during one starts out faded
    // and ignores clicks.
    clear->setBusy(state_->clearing());
    // The state asks through this callback, so it decides whether and when the question appears.
    clear->setAction([this] { storageDetach(state_->clearCache([this] { return ask(); })); });
    column->addWidget(clear);
}

// Returns a task without being a coroutine: either the one from the injected confirmation or the
// one from the shared sheet.
QCoro::Task<bool> StorageSpacePage::ask()
{
    if (confirm_)
        return confirm_(this);
    return storageAskClear(this, theme_, kStorageClearCacheText, QStringLiteral("只删除缓存，聊天记录会保留。"),
                           QStringLiteral("storageConfirm"));
}

// The page is created without a parent, so each way out has to settle who owns it: the injected
// push, the page stack, or the delete at the end.
void StorageSpacePage::openConversation(const media::StorageConversation &row)
{
    auto *page = new StorageConversationPage(row, state_->snapshot().layout, state_->ops(), theme_);
    // Passed on even when empty; the conversation page then asks through its own sheet.
    page->setConfirm(confirm_);
    const QString name = QStringLiteral("storageConversation");
    // An injected push takes precedence, and the page stack is not looked up at all.
    if (push_) {
        storagePushed(push_(this, page, name));
        return;
    }
    if (PageStack *stack = PageStack::of(this)) {
        storagePushed(stack->push(page, {name}));
        return;
    }
    // Reached when there is neither a push function nor a stack around this widget; nobody has
    // taken the page, so the tap ends with nothing opened.
    delete page;
}

} // namespace orvane
