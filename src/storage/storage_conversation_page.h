#pragma once

#include "storage/storage_ops.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace orvane {

class StorageConversationState;
class StorageListBody;
class StorageTitleBar;

// One conversation's files by kind and "清理此会话的媒体与消息". Pushed by the storage page
// with the row, the layout it was scanned from and the scan to run after clearing.
class StorageConversationPage final : public OvixScaffold
{
public:
    StorageConversationPage(media::StorageConversation row, media::StorageLayout layout, StorageOps ops,
                            OvixTheme theme = ovixSnowTheme(), QWidget *parent = nullptr);
    ~StorageConversationPage() override;

    StorageConversationState *state() const { return state_; }
    void setConfirm(StorageConfirm confirm) { confirm_ = std::move(confirm); }

private:
    void render();
    void fillList(QVBoxLayout *column);
    QCoro::Task<bool> ask();

    OvixTheme theme_;
    StorageConfirm confirm_;
    StorageConversationState *state_;
    StorageListBody *list_;
};

} // namespace orvane
