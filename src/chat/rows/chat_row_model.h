#pragma once

#include "chat/rows/chat_row_item.h"

#include <QAbstractListModel>
#include <QList>

namespace orvane {

// The rows of the message list, top (oldest, with the hint and loading rows above) to
// bottom (newest). A new list is applied as the smallest change, by row identity, so the
// view keeps its scroll position and cached layouts of rows that did not change.
class ChatRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        // The row's key ("chatBubble-" and the client id …).
        KeyRole = Qt::UserRole + 1,
        // The identity the list diff goes by.
        IdentityRole,
    };

    explicit ChatRowModel(QObject *parent = nullptr);
    ~ChatRowModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Rows equal to the held ones keep the held pointers.
    void apply(QList<SharedChatRow> next);
    SharedChatRow rowAt(int row) const;
    const QList<SharedChatRow> &rows() const { return rows_; }
    // The row whose key is `key`; -1 when none.
    int rowOfKey(const QString &key) const;
    // The row of the message with this client id; -1 when none.
    int rowOfClientId(const QString &clientId) const;

private:
    QList<SharedChatRow> rows_;
};

} // namespace orvane
