#pragma once

#include "legacy/win_thread_view.h"

#include <QAbstractListModel>
#include <QList>

namespace orvane {

// The legacy shell's conversation list. Installing a new list signals only what changed (rows
// removed, inserted, moved, changed), so the selection and scroll position survive a reload and
// a reload that changes nothing signals nothing.
class WinThreadModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, ViewRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A later row with a key already listed is left out.
    void setViews(const QList<WinThreadView> &views);
    const QList<WinThreadView> &views() const { return views_; }
    const WinThreadView &viewAt(int row) const { return views_.at(row); }
    int rowOf(const QString &key) const;

private:
    QList<WinThreadView> views_;
};

} // namespace orvane
