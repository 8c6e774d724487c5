#pragma once

#include "im/read/conversation_rows.h"

#include <QAbstractListModel>

namespace orvane {

// The rows the conversation list shows, over the shared rows of its table. Installing new rows
// signals the smallest change (rows removed, inserted, moved, changed), so scroll position and
// the pressed row survive a reload; rows that stay the same object cost nothing.
class InboxListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RowRole, // the ConversationRow itself, for the painting delegate
    };

    // Titles follow the official-sender set: a change of it repaints every row.
    explicit InboxListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The signed-in account, which row titles are named against.
    void setSelfAccid(const QString &accid);
    // Ids must be unique; a list with a repeated id is installed as a reset.
    void setRows(ConversationRows rows);
    const ConversationRows &rows() const { return rows_; }
    ConversationRow rowAt(int row) const;
    int rowOf(qint64 id) const;

private:
    ConversationRows rows_;
    QString selfAccid_;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::ConversationRow)
