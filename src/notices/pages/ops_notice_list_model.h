#pragma once

#include "core/records/ops_notice_records.h"
#include "ui/theme/app_colors.h"

#include <QAbstractListModel>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStyledItemDelegate>
#include <memory>

namespace orvane {

// What one row shows, worked out once when its page arrives.
struct OpsNoticeRow
{
    OpsNoticeSummary summary;
    QString when; // opsNoticeWhen of the publication
};
using OpsNoticeRowRef = std::shared_ptr<const OpsNoticeRow>;

// The loaded notices, appended page by page (rows inserted, never a reset for a next page),
// and one trailing loading row while the next page is on its way.
class OpsNoticeListModel final : public QAbstractListModel
{
public:
    enum Role { KeyRole = Qt::UserRole + 1, SummaryKeyRole, IdRole, WhenRole, SummaryRole, LoadingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void resetRows(const QList<OpsNoticeSummary> &items);
    void appendRows(const QList<OpsNoticeSummary> &items);
    void setLoadingRow(bool shown);

    int itemCount() const { return int(rows_.size()); }
    bool hasLoadingRow() const { return loadingRow_; }
    OpsNoticeRowRef rowAt(int row) const;
    int rowOf(qint64 id) const;

private:
    QList<OpsNoticeRowRef> rows_;
    bool loadingRow_ = false;
};

// Where the parts of a row sit: the title over the time over the summary, the arrow at the end.
struct OpsNoticeRowGeometry
{
    QRectF title;
    QRectF when;
    QRectF summary;
    QRectF arrow;
};
inline constexpr int kOpsNoticeRowHeight = 88;
inline constexpr int kOpsNoticeLoadingRowHeight = 48;
OpsNoticeRowGeometry opsNoticeRowGeometry(const QRectF &row);

// Paints the rows from the model: no widget per row, so hundreds of notices stay cheap.
class OpsNoticeRowDelegate final : public QStyledItemDelegate
{
public:
    OpsNoticeRowDelegate(const SkinPalette &colours, const QFont &font, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintLoading(QPainter *painter, const QRectF &rect) const;

    SkinPalette colours_;
    QFont titleFont_;
    QFont whenFont_;
    QFont summaryFont_;
};

} // namespace orvane
