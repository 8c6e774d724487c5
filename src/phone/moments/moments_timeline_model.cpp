/*
 * Translates the signals of MomentsTimelineState into list model notifications. Row 0 is the
 * cover, moment i sits at row i + 1, and the trailing row follows the last moment. The model keeps
 * its own moments_ and trailing_, changed only inside begin/end pairs after construction, because
 * the state's list may already differ when a signal arrives. Texts and ids are read from the state
 * on demand.
 */
#include "phone/moments/moments_timeline_model.h"

#include "phone/moments/moments_timeline_state.h"

namespace orvane {

MomentsTimelineModel::MomentsTimelineModel(MomentsTimelineState *state, QObject *parent)
    : QAbstractListModel(parent), state_(state)
{
    // A reset recounts everything, including the trailing row, so no separate insert or remove is
    // sent for it.
    connect(state, &MomentsTimelineState::reset, this, [this] {
        beginResetModel();
        moments_ = state_ ? int(state_->items().size()) : 0;
        trailing_ = state_ && (state_->loadingMore() || state_->nextCursor());
        endResetModel();
    });
    // With 20 moments shown, first 20 and count 20 insert rows 21 to 40; a trailing row at 21
    // moves to 41.
    connect(state, &MomentsTimelineState::appended, this, [this](int first, int count) {
        // The rows the model reports grow only between begin and end, as views expect.
        beginInsertRows({}, 1 + first, first + count);
        moments_ += count;
        endInsertRows();
    });
    connect(state, &MomentsTimelineState::itemChanged, this, [this](int index) {
        const QModelIndex at = this->index(1 + index);
        Q_EMIT dataChanged(at, at);
    });
    connect(state, &MomentsTimelineState::itemRemoved, this, [this](int index) {
        beginRemoveRows({}, 1 + index, 1 + index);
        moments_ -= 1;
        endRemoveRows();
    });
    connect(state, &MomentsTimelineState::statusChanged, this, [this] {
        syncTrailing();
        Q_EMIT dataChanged(this->index(0), this->index(0)); // the cover's label
    });
    // Takes over what the state already holds, as no signal will announce it. No view is attached
    // yet, so no begin/end pair is needed.
    moments_ = int(state->items().size());
    trailing_ = state->loadingMore() || state->nextCursor();
}

// Compares the wanted trailing row with the reported one and sends at most one change. With 20
// moments that row is 21. If it stays, it is only repainted, as loading may have started or ended.
void MomentsTimelineModel::syncTrailing()
{
    const bool want = state_ && (state_->loadingMore() || state_->nextCursor());
    const int moments = moments_;
    if (want && !trailing_) {
        beginInsertRows({}, 1 + moments, 1 + moments);
        trailing_ = true;
        endInsertRows();
    } else if (!want && trailing_) {
        beginRemoveRows({}, 1 + moments, 1 + moments);
        trailing_ = false;
        endRemoveRows();
    } else if (trailing_) {
        const QModelIndex at = index(1 + moments);
        Q_EMIT dataChanged(at, at);
    }
}

int MomentsTimelineModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent has no rows; neither has a model whose state
    // was destroyed.
    if (parent.isValid() || !state_)
        return 0;
    return 1 + moments_ + (trailing_ ? 1 : 0);
}

// Does no range check: each row past the moments counts as trailing, so callers pass rows below
// rowCount().
MomentsTimelineModel::Kind MomentsTimelineModel::kindAt(int row) const
{
    if (row == 0)
        return Kind::cover;
    if (row - 1 < moments_)
        return Kind::moment;
    return Kind::trailing;
}

const MomentItem *MomentsTimelineModel::momentAt(int row) const
{
    // Checks both counts because the state's list can shrink before itemRemoved reaches this
    // model. The returned pointer points into that list and must not be kept across a change.
    if (!state_ || row < 1 || row - 1 >= moments_ || row - 1 >= state_->items().size())
        return nullptr;
    return &state_->items().at(row - 1);
}

QVariant MomentsTimelineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == kindRole)
        return int(kindAt(index.row()));
    // Cover and trailing row answer with an invalid QVariant, which keeps them apart from any
    // moment id.
    if (role == momentRole) {
        const MomentItem *moment = momentAt(index.row());
        return moment ? QVariant(moment->id) : QVariant();
    }
    if (role == Qt::AccessibleTextRole) {
        const MomentItem *moment = momentAt(index.row());
        return moment ? QVariant(moment->author.displayName() + QStringLiteral("：") + moment->text) : QVariant();
    }
    return {};
}

} // namespace orvane

#include "moc_moments_timeline_model.cpp"
