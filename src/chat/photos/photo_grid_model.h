#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QSet>
#include <QStyledItemDelegate>

namespace orvane {

class PhotoGridState;
struct SkinPalette;

// A thumbnail's bytes as a square picture of `side` pixels that the image covers (cut
// around its centre); a null image when the bytes do not decode, or declare a picture larger
// than the library ever hands out as a thumbnail.
QImage decodeGridThumb(const QByteArray &bytes, int side);

// The cells of the photo grid: one per photo, and a trailing loading cell while a page
// request runs. Decoded thumbnails are kept within a byte budget, so a long scroll holds the
// bytes of the thumbnails and only the pictures near the view.
class PhotoGridModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, BadgeRole, KeyRole, BadgeKeyRole, LoadingCellRole };
    static constexpr qsizetype kDecodedBudget = 8 * 1024 * 1024;

    explicit PhotoGridModel(PhotoGridState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The cell's picture at `side` pixels; null until its thumbnail arrived or when it does not
    // decode.
    QImage picture(int row, int side) const;

private:
    void sync();
    void onThumbnail(const QString &id);

    PhotoGridState &state_;
    int photos_ = 0;
    bool loadingCell_ = false;
    mutable QCache<QString, QImage> decoded_{kDecodedBudget};
    mutable QSet<QString> undecodable_;
    mutable int decodedSide_ = 0;
};

// Paints a cell: the picture (or an empty square), and in multiple selection the dark layer
// and the pick number of a picked photo; the trailing cell shows a loading arc.
class PhotoGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kBadgeSide = 22;
    static constexpr int kBadgeInset = 6;

    PhotoGridDelegate(const SkinPalette &palette, QObject *parent = nullptr);
    void setCellSide(int side) { side_ = side; }
    int cellSide() const { return side_; }
    // Where the badge stands in a cell.
    static QRect badgeRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const SkinPalette &palette_;
    int side_ = 100;
};

} // namespace orvane
