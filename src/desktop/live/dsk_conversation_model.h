#pragma once

#include "desktop/live/dsk_list_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <memory>

namespace orvane {

using DskEntry = std::shared_ptr<const DskListEntry>;

// The desktop message list over shared, immutable entries keyed by peer key. Installing a new
// list signals only what changed (rows removed, inserted, moved, changed), so selection and
// scroll position survive a reload.
class DskConversationModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        PreviewRole,
        TimeTextRole,
        UnreadRole,
        PinnedRole,
        MutedRole,
        IsTeamRole,
        AvatarUrlRole,
        EntryRole, // the DskListEntry itself, for the painting delegate
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Keys must be unique. An entry equal to the one shown keeps the one shown.
    void setEntries(QList<DskEntry> entries);
    const QList<DskEntry> &entries() const { return entries_; }
    // The row of a key; -1 when absent.
    int rowOf(const QString &key) const;

private:
    QList<DskEntry> entries_;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::DskEntry)
