/*
 * Holds the loaded notices as list rows and paints them. Summaries come in through resetRows() or
 * appendRows(), are stored as shared immutable rows with their time already formatted, and are
 * read back by the delegate through data() roles. The loading row is not stored: it is a flag that
 * adds one index just past the last notice, so code that indexes the rows must rule it out first.
 * Sizes and positions come from fixed pixel measures shared by the size hint and the painting.
 */
#include "notices/pages/ops_notice_list_model.h"

#include "notices/ops/ops_notice_ledger.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvane {
namespace {

OpsNoticeRowRef opsNoticeRow(const OpsNoticeSummary &summary)
{
    return std::make_shared<const OpsNoticeRow>(OpsNoticeRow{summary, opsNoticeWhen(summary.publishedAt)});
}

QString opsNoticeRowKey(const QString &prefix, qint64 id)
{
    return prefix + QString::number(id);
}

} // namespace

int OpsNoticeListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children of its own.
    if (parent.isValid())
        return 0;
    // 20 notices with the loading row shown make 21 rows, and row 20 is the loading one.
    return int(rows_.size()) + (loadingRow_ ? 1 : 0);
}

QVariant OpsNoticeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Past the stored notices only the loading row is left; it must be answered here, before the
    // list is indexed.
    if (index.row() >= rows_.size()) {
        if (role == LoadingRole)
            return true;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("加载中");
        return {};
    }
    const OpsNoticeRow &row = *rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.summary.title;
    case Qt::AccessibleTextRole:
        return row.summary.title + QStringLiteral("，") + row.when;
    case KeyRole:
        return opsNoticeRowKey(QStringLiteral("opsNoticeItem-"), row.summary.id);
    case SummaryKeyRole:
        return opsNoticeRowKey(QStringLiteral("opsNoticeSummary-"), row.summary.id);
    case IdRole:
        return row.summary.id;
    case WhenRole:
        return row.when;
    case SummaryRole:
        return row.summary.summary;
    case LoadingRole:
        return false;
    default:
        return {};
    }
}

// Leaves the loading flag as it was; the row count on both sides of the reset includes that row if
// it is shown.
void OpsNoticeListModel::resetRows(const QList<OpsNoticeSummary> &items)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(items.size());
    for (const OpsNoticeSummary &item : items)
        rows_.append(opsNoticeRow(item));
    endResetModel();
}

void OpsNoticeListModel::appendRows(const QList<OpsNoticeSummary> &items)
{
    // An empty page would give a range that ends before it starts, which beginInsertRows() does
    // not allow.
    if (items.isEmpty())
        return;
    const int first = int(rows_.size());
    // The range is inclusive: 20 more after 20 insert rows 20 to 39, and a loading row at 20 moves
    // down to 40.
    beginInsertRows({}, first, first + int(items.size()) - 1);
    for (const OpsNoticeSummary &item : items)
        rows_.append(opsNoticeRow(item));
    endInsertRows();
}

void OpsNoticeListModel::setLoadingRow(bool shown)
{
    // The page calls this on every state change; announcing a row that does not come or go would
    // put the view out of step with rowCount().
    if (shown == loadingRow_)
        return;
    const int at = int(rows_.size());
    if (shown) {
        beginInsertRows({}, at, at);
        // The flag feeds rowCount(), so it changes between the begin and end calls, as Qt requires
        // of a model's data.
        loadingRow_ = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, at, at);
        loadingRow_ = false;
        endRemoveRows();
    }
}

OpsNoticeRowRef OpsNoticeListModel::rowAt(int row) const
{
    // Null for the loading row too, so a click on it opens nothing.
    return row >= 0 && row < rows_.size() ? rows_[row] : nullptr;
}

int OpsNoticeListModel::rowOf(qint64 id) const
{
    // A linear search that compares stored notices only; the first match wins, and -1 means the id
    // is not loaded.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->summary.id == id)
            return i;
    return -1;
}

// For a row 400 wide and 88 high at the origin, the arrow spans x 372 to 384 and the texts x 16 to
// 360. The title takes y 12 to 36, the time 38 to 56 and the summary 58 to 78, so a change to
// these heights must still fit kOpsNoticeRowHeight.
OpsNoticeRowGeometry opsNoticeRowGeometry(const QRectF &row)
{
    OpsNoticeRowGeometry at;
    const double left = row.left() + 16;
    at.arrow = QRectF(row.right() - 16 - 12, row.center().y() - 12, 12, 24);
    // Below 56 pixels of row width nothing is left for the text, and the width stays at 0 instead
    // of going negative.
    const double width = qMax(0.0, at.arrow.left() - 12 - left);
    at.title = QRectF(left, row.top() + 12, width, 24);
    at.when = QRectF(left, at.title.bottom() + 2, width, 18);
    at.summary = QRectF(left, at.when.bottom() + 2, width, 20);
    return at;
}

OpsNoticeRowDelegate::OpsNoticeRowDelegate(const SkinPalette &colours, const QFont &font, QObject *parent)
    : QStyledItemDelegate(parent), colours_(colours), titleFont_(font), whenFont_(font), summaryFont_(font)
{
    titleFont_.setPixelSize(15);
    titleFont_.setWeight(QFont::Medium);
    whenFont_.setPixelSize(12);
    summaryFont_.setPixelSize(13);
}

QSize OpsNoticeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool loading = index.data(OpsNoticeListModel::LoadingRole).toBool();
    // The height depends only on the kind of row, never on its text, which paint() cuts to one
    // line.
    return {option.rect.width(), loading ? kOpsNoticeLoadingRowHeight : kOpsNoticeRowHeight};
}

void OpsNoticeRowDelegate::paintLoading(QPainter *painter, const QRectF &rect) const
{
    // A still ring with an open arc: the next page is on its way.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF ring(rect.center().x() - 9, rect.center().y() - 9, 18, 18);
    painter->setPen(QPen(colours_.divider, 2));
    painter->drawEllipse(ring);
    painter->setPen(QPen(colours_.accent, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise: from
    // twelve o'clock through 100 degrees, just past three o'clock.
    painter->drawArc(ring, 90 * 16, -100 * 16);
    painter->restore();
}

void OpsNoticeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRectF rect = option.rect;
    if (index.data(OpsNoticeListModel::LoadingRole).toBool()) {
        paintLoading(painter, rect);
        return;
    }
    // The painter is shared with the other rows, so the pen, font and render hint set here are
    // undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, (option.state & QStyle::State_MouseOver) ? colours_.softFill : colours_.surface);
    const OpsNoticeRowGeometry at = opsNoticeRowGeometry(rect);
    const auto line = [painter](const QFont &font, const QColor &colour, const QRectF &box, const QString &text) {
        painter->setFont(font);
        painter->setPen(colour);
        // One line each: breaks in the server's text would otherwise draw as nothing or overflow.
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        // Measured after the breaks are replaced and with the font used for drawing, so the cut
        // text is the one that fits the box.
        const QString shown = QFontMetricsF(font).elidedText(flat, Qt::ElideRight, box.width());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    line(titleFont_, colours_.textPrimary, at.title, index.data(Qt::DisplayRole).toString());
    line(whenFont_, colours_.textHint, at.when, index.data(OpsNoticeListModel::WhenRole).toString());
    line(summaryFont_, colours_.textSecondary, at.summary, index.data(OpsNoticeListModel::SummaryRole).toString());

    painter->setPen(QPen(colours_.textHint, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = at.arrow.center();
    // The tip points right: around a centre of (378, 44) the line runs from (375, 38) to (381, 44)
    // and back to (375, 50).
    painter->drawPolyline(QList<QPointF>{{c.x() - 3, c.y() - 6}, {c.x() + 3, c.y()}, {c.x() - 3, c.y() + 6}});
    painter->setPen(QPen(colours_.divider, 1));
    painter->drawLine(QPointF(at.title.left(), rect.bottom() + 0.5), QPointF(rect.right(), rect.bottom() + 0.5));
    painter->restore();
}

} // namespace orvane
