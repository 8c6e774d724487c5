#pragma once

#include "storage/storage_ops.h"
#include "ui/theme/ovix_scaffold.h"

#include <QCoro/QCoroTask>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace orvane {

class OvixButton;
class StorageDangerAction;
class StorageListBody;
class StorageSpaceState;

// "存储空间": the total, the bytes by kind and by conversation, and "清理缓存". It scans when it
// is built; a failed scan shows why over "重试".
class StorageSpacePage final : public OvixScaffold
{
public:
    StorageSpacePage(StorageOps ops, StoragePagePush push = {}, OvixTheme theme = ovixSnowTheme(),
                     QWidget *parent = nullptr);
    ~StorageSpacePage() override;

    StorageSpaceState *state() const { return state_; }
    // How the page asks before clearing; the shared sheet unless a test answers.
    void setConfirm(StorageConfirm confirm) { confirm_ = std::move(confirm); }

private:
    void render();
    void fillList(QVBoxLayout *column);
    void openConversation(const media::StorageConversation &row);
    QCoro::Task<bool> ask();

    StoragePagePush push_;
    OvixTheme theme_;
    StorageConfirm confirm_;
    StorageSpaceState *state_;
    QStackedLayout *stack_ = nullptr;
    QWidget *scanning_ = nullptr;
    QWidget *failedPane_ = nullptr;
    QLabel *failedText_ = nullptr;
    StorageListBody *list_ = nullptr;
};

} // namespace orvane
