/*
 * Mirrors the photo state as list rows and paints them. sync copies the state's photo count and
 * page-loading flag into photos_ and loadingCell_ and announces each difference to the view as row
 * changes. While painting, the delegate reads the roles through data and asks picture for an
 * image, which is decoded on first need from the state's bytes and then cached. When those bytes
 * are absent, picture queues a fetch and returns nothing; their arrival reaches onThumbnail, which
 * has that row painted again.
 */
#include "chat/photos/photo_grid_model.h"

#include "chat/photos/photo_grid_state.h"
#include "media/pictures/bounded_picture.h"
#include "ui/theme/app_colors.h"

#include <QFont>
#include <QPainter>

namespace orvane {

namespace {

// Thumbnails are at most 1024 a side; anything declaring much more is not one.
constexpr int kThumbEdgeMost = 4096;

} // namespace

QImage decodeGridThumb(const QByteArray &bytes, int side)
{
    if (bytes.isEmpty() || side <= 0)
        return {};
    media::BoundedPicture picture = media::BoundedPicture::fromBytes(bytes);
    const QSize size = picture.size();
    // Each side is held to the limit on its own: 4096 by 4096 passes, 4097 by 1 does not.
    if (!size.isValid() || size.width() > kThumbEdgeMost || size.height() > kThumbEdgeMost)
        return {};
    return picture.readFilledSquare(side);
}

PhotoGridModel::PhotoGridModel(PhotoGridState &state, QObject *parent) : QAbstractListModel(parent), state_(state)
{
    connect(&state_, &PhotoGridState::changed, this, &PhotoGridModel::sync);
    connect(&state_, &PhotoGridState::thumbnailArrived, this, &PhotoGridModel::onThumbnail);
    // The signals only tell of later changes, so what the state already holds is taken over here.
    sync();
}

int PhotoGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : photos_ + (loadingCell_ ? 1 : 0);
}

QVariant PhotoGridModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return {};
    // The loading cell's row equals photos_, one past the last photo, so it has to leave before
    // the lookup by row below. With 24 photos it is row 24.
    if (row >= photos_)
        return role == LoadingCellRole ? QVariant(true) : QVariant();
    const QString id = state_.photos().at(row).id;
    switch (role) {
    case IdRole:
        return id;
    case BadgeRole:
        return state_.options().multiple ? state_.badgeOf(id) : 0;
    case KeyRole:
    case Qt::AccessibleTextRole:
        return QStringLiteral("photoGridCell_") + QString::number(row);
    case BadgeKeyRole:
        return QStringLiteral("photoGridBadge_") + id;
    case LoadingCellRole:
        return false;
    default:
        return {};
    }
}

QImage PhotoGridModel::picture(int row, int side) const
{
    if (row < 0 || row >= photos_)
        return {};
    // The cache is keyed by id alone and so holds pictures of one side at a time. A new cell width
    // or screen ratio empties it.
    if (side != decodedSide_) {
        decoded_.clear();
        decodedSide_ = side;
    }
    const QString id = state_.photos().at(row).id;
    if (const QImage *kept = decoded_.object(id))
        return *kept;
    if (undecodable_.contains(id))
        return {};
    const std::optional<QByteArray> bytes = state_.thumbnail(id);
    // The queued call has the state as its context object, so it is dropped if the state goes
    // first. Repeated paints may queue several; ensureThumb ignores an id already kept or in
    // flight.
    if (!bytes) {
        // Let go during a long scroll: asked again after the paint, not from inside it.
        if (!state_.thumbnailInFlight(id))
            QMetaObject::invokeMethod(
                &state_, [state = &state_, id] { state->wantThumb(id); }, Qt::QueuedConnection);
        return {};
    }
    QImage image = decodeGridThumb(*bytes, side);
    if (image.isNull()) {
        undecodable_.insert(id);
        return {};
    }
    // The cache owns this copy and may delete it during the insert when its cost is over the
    // budget, so the local image is returned instead. At 4 bytes a pixel a 256 pixel square costs
    // 262144, and 32 of them fill the budget.
    decoded_.insert(id, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    return image;
}

void PhotoGridModel::sync()
{
    const int photos = int(state_.photos().size());
    const bool loadingCell = state_.pageLoading() && !state_.photos().isEmpty();
    // The loading cell goes first because new photos take its row. With 24 photos and the cell at
    // row 24, a second page of 24 removes row 24, then inserts rows 24 to 47.
    if (loadingCell_ && (!loadingCell || photos != photos_)) {
        beginRemoveRows({}, photos_, photos_);
        loadingCell_ = false;
        endRemoveRows();
    }
    if (photos > photos_) {
        // rowCount must give the old count until the insert has begun, which is why photos_ is
        // kept apart from the state's list, already longer by now.
        beginInsertRows({}, photos_, photos - 1);
        photos_ = photos;
        endInsertRows();
    } else if (photos < photos_) {
        beginResetModel();
        photos_ = photos;
        endResetModel();
    }
    if (loadingCell && !loadingCell_) {
        beginInsertRows({}, photos_, photos_);
        loadingCell_ = true;
        endInsertRows();
    }
    // The badges renumber when a pick goes.
    if (photos_ > 0)
        Q_EMIT dataChanged(index(0), index(photos_ - 1), {BadgeRole});
}

void PhotoGridModel::onThumbnail(const QString &id)
{
    for (int row = 0; row < photos_; ++row) {
        if (state_.photos().at(row).id == id) {
            // Both the old picture and the failure mark go, so the next paint decodes the new
            // bytes.
            decoded_.remove(id);
            undecodable_.remove(id);
            Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
            return;
        }
    }
}

PhotoGridDelegate::PhotoGridDelegate(const SkinPalette &palette, QObject *parent)
    : QStyledItemDelegate(parent), palette_(palette)
{
}

QRect PhotoGridDelegate::badgeRect(const QRect &cell)
{
    // QRect::right() is the last pixel inside, hence the 1. A 100 pixel cell at the origin gets
    // its badge at x = 100 - 6 - 22 = 72, y = 6.
    return QRect(cell.right() + 1 - kBadgeInset - kBadgeSide, cell.top() + kBadgeInset, kBadgeSide, kBadgeSide);
}

void PhotoGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(PhotoGridModel::LoadingCellRole).toBool()) {
        const int side = 24;
        const QRectF arc(cell.center().x() - side / 2.0, cell.center().y() - side / 2.0, side, side);
        painter->setPen(QPen(palette_.accent, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: this
        // starts at the top and runs clockwise for 270 degrees, leaving the upper left quarter
        // open.
        painter->drawArc(arc, 90 * 16, -270 * 16);
        painter->restore();
        return;
    }
    painter->fillRect(cell, palette_.neutralFill);
    const auto *model = qobject_cast<const PhotoGridModel *>(index.model());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Decoding is done in device pixels to stay sharp: a cell 100 wide at ratio 1.5 asks for 150,
    // and drawImage fits it back into the cell.
    const QImage picture = model ? model->picture(index.row(), qRound(cell.width() * ratio)) : QImage();
    if (!picture.isNull())
        painter->drawImage(cell, picture);
    const int badge = index.data(PhotoGridModel::BadgeRole).toInt();
    if (badge > 0) {
        painter->fillRect(cell, QColor(0, 0, 0, 90));
        const QRect circle = badgeRect(cell);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette_.accent);
        painter->drawEllipse(circle);
        QFont font = painter->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(circle, Qt::AlignCenter, QString::number(badge));
    }
    painter->restore();
}

QSize PhotoGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return QSize(side_, side_); }

} // namespace orvane

#include "moc_photo_grid_model.cpp"
