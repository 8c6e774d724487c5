#pragma once

#include "im/send/message_merge.h"

#include <QAbstractListModel>

namespace orvane {

// The shown messages, oldest first, as a list model over the shared rows. A new list is
// applied as the smallest change: rows removed, inserted, moved or changed (by identity),
// so selection and scroll position survive; the first fill alone resets the model.
class ChatMessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { MessageRole = Qt::UserRole + 1 };

    explicit ChatMessageListModel(QObject *parent = nullptr);
    ~ChatMessageListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const ChatHistory &messages() const { return rows_; }
    // Nothing is emitted when the list holds the same rows in the same order.
    void apply(const ChatHistory &next);
    // The message of a row; null out of range.
    SharedChatMessage messageAt(int row) const;

private:
    ChatHistory rows_;
    bool filled_ = false;
};

// The key that tells the rows of two lists apart: client id, else "s:" and the server id,
// else "id:" and the id.
QString chatRowKey(const ChatMessage &message);

} // namespace orvane
