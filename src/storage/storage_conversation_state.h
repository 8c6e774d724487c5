#pragma once

#include "storage/storage_ops.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The conversation page's state: the row on screen and clearing its files. Whatever resolves
// after the state is gone is dropped.
class StorageConversationState final : public QObject
{
    Q_OBJECT

public:
    using Ask = std::function<QCoro::Task<bool>()>;

    StorageConversationState(media::StorageConversation row, media::StorageLayout layout, StorageOps ops,
                             QObject *parent = nullptr);

    const media::StorageConversation &row() const { return row_; }
    const media::StorageLayout &layout() const { return layout_; }
    const std::optional<QString> &result() const { return result_; }
    bool clearing() const;

    // Asks, deletes the conversation's files, scans again and shows the row as the new scan
    // has it (all kinds at 0 when it is gone). A failed clearing scans again too and reports
    // the failure.
    QCoro::Task<void> clear(Ask ask);

Q_SIGNALS:
    void changed();
    void failed(const QString &text);

private:
    media::StorageConversation row_;
    media::StorageLayout layout_;
    StorageOps ops_;
    bool busy_ = false;
    std::optional<QString> result_;
};

} // namespace orvane
