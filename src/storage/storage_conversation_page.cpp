/*
 * Shows how many bytes one conversation takes per kind and offers to delete them. The page holds
 * no figures itself: it reads them from its state object, and each changed signal from there
 * rebuilds the whole list. A tap on the clear action goes to the state, which calls back into the
 * page for the confirmation and later reports through changed or failed.
 */
#include "storage/storage_conversation_page.h"

#include "storage/storage_conversation_state.h"
#include "storage/storage_page_kit.h"
#include "ui/kit/ovix_toast.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Lets a click handler start a task and return. The task is moved into this coroutine's frame,
// which keeps it until it has finished, so the caller may drop the returned task.
QCoro::Task<void> storageConversationDetach(QCoro::Task<void> task)
{
    co_await std::move(task);
}

} // namespace

StorageConversationPage::StorageConversationPage(media::StorageConversation row, media::StorageLayout layout,
                                                 StorageOps ops, OvixTheme theme, QWidget *parent)
    : OvixScaffold(theme, parent), theme_(std::move(theme))
{
    setObjectName(QStringLiteral("storageConversationPage"));
    // Copied first, because the row is moved into the state on the next line.
    const QString title = row.name;
    state_ = new StorageConversationState(std::move(row), std::move(layout), std::move(ops), this);
    setAppBar(new StorageTitleBar(theme_, title));
    list_ = new StorageListBody;
    list_->setObjectName(QStringLiteral("storageDetailList"));
    setBody(list_);
    connect(state_, &StorageConversationState::changed, this, [this] { render(); });
    connect(state_, &StorageConversationState::failed, this,
            [this](const QString &text) { showOvixToast(this, text, theme_); });
    // The connection above only covers later changes, so the first list is filled by hand.
    render();
}

StorageConversationPage::~StorageConversationPage() = default;

void StorageConversationPage::render()
{
    list_->refill([this](QVBoxLayout *column) { fillList(column); });
}

void StorageConversationPage::fillList(QVBoxLayout *column)
{
    const SkinPalette &colours = theme_.colours();
    const media::StorageConversation &row = state_->row();
    // The cache is nobody's conversation: it is not listed here.
    for (const media::StorageKind kind : {media::StorageKind::messages, media::StorageKind::media,
                                          media::StorageKind::images, media::StorageKind::other}) {
        const QString name = media::storageKindName(kind);
        // A kind with no files may be missing from the map; it still gets its row, with 0 bytes.
        const auto found = row.bytesByKind.find(kind);
        const qint64 bytes = found == row.bytesByKind.end() ? 0 : found->second;
        auto *line = new StorageTapRow(theme_, QStringLiteral("storageDetail-") + name, 52);
        line->setAccessibleName(storageKindLabel(kind));
        line->line()->addWidget(storageRowLabel(theme_, storageKindLabel(kind), 15, colours.textPrimary), 1);
        line->line()->addWidget(storageRowLabel(theme_, QString::number(bytes), 14, colours.textSecondary,
                                                QStringLiteral("storageDetailBytes-") + name));
        column->addWidget(line);
    }
    if (const std::optional<QString> &result = state_->result()) {
        QLabel *text = storageLabel(theme_, *result, 14, QColor::fromRgba(kStorageResultColour),
                                    QStringLiteral("storageDetailResult"));
        text->setContentsMargins(16, 12, 16, 0);
        column->addWidget(text);
    }
    column->addSpacing(24);
    auto *clear = new StorageDangerAction(theme_, kStorageClearConversationText,
                                          QStringLiteral("storageClearConversation"));
    // The button is new on each refill, so its busy look has to be taken from the state again
    // every time.
    clear->setBusy(state_->clearing());
    clear->setAction([this] { storageConversationDetach(state_->clear([this] { return ask(); })); });
    column->addWidget(clear);
}

QCoro::Task<bool> StorageConversationPage::ask()
{
    // A confirmation set through setConfirm replaces the sheet altogether; its answer is used as
    // it comes.
    if (confirm_)
        return confirm_(this);
    return storageAskClear(this, theme_, QStringLiteral("清理此会话"), QStringLiteral("删除此会话在本机的媒体与消息文件。"),
                           QStringLiteral("storageDetailConfirm"));
}

} // namespace orvane
