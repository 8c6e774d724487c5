#pragma once

#include "core/records/moment_records.h"

#include <QAbstractListModel>
#include <QPointer>

namespace orvane {

class MomentsTimelineState;

// The feed as list rows: the cover, one row per moment, and a trailing row while a next page
// is loading or may be loaded. It follows the state with the smallest change (a page appended,
// one moment changed or removed), so the scroll position survives.
class MomentsTimelineModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { cover, moment, trailing };
    enum Role { kindRole = Qt::UserRole + 1, momentRole };

    explicit MomentsTimelineModel(MomentsTimelineState *state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    Kind kindAt(int row) const;
    // The moment of a moment row; none for the cover and the trailing row.
    const MomentItem *momentAt(int row) const;
    bool hasTrailing() const { return trailing_; }

private:
    void syncTrailing();

    QPointer<MomentsTimelineState> state_;
    int moments_ = 0; // the moment rows the view has been told of
    bool trailing_ = false;
};

} // namespace orvane
