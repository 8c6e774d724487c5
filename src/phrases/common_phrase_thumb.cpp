/*
 * Turns picture phrases into small square images and paints them. thumbOf keeps an entry per
 * phrase id and starts load, which reads the bytes, has them decoded on a pool thread and passes
 * the outcome to settle; settle stores it and emits updated so the row can be repainted. The file
 * name in the entry ties a result to its read, so a late one for a replaced file is dropped.
 */
#include "phrases/common_phrase_thumb.h"

#include "media/pictures/bounded_picture.h"
#include "ui/theme/app_colors.h"

#include <QCoro/QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane {
namespace {

QImage decodeCommonPhraseThumb(const QByteArray &bytes, int side)
{
    const QImage decoded = media::decodeBoundedPicture(bytes, QSize(side, side), media::ScaledFit::Cover);
    return commonPhraseThumbPicture(decoded, side);
}

QFuture<QImage> startThumbDecode(const QByteArray &bytes, int side)
{
    // run stores its own copy of the arguments, so the caller's bytes may go away while the decode
    // is still running.
    return QtConcurrent::run(&decodeCommonPhraseThumb, bytes, side);
}

// A picture frame with a slash through it: the picture is not there.
void paintCommonPhrasePlaceholder(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // The mark is laid out on a 24 by 24 grid: in a box 48 wide a unit is 2 and the pen 3.2 thick.
    const double unit = box.width() / 24.0;
    auto at = [&](double x, double y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    QPen pen(colour, 1.6 * unit);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(3.5, 4.5), at(20.5, 19.5)), 2 * unit, 2 * unit);
    painter.drawEllipse(at(9, 9.5), 1.6 * unit, 1.6 * unit);
    painter.drawPolyline(QPolygonF({at(4, 17.5), at(9.5, 12.5), at(13, 15.5), at(15.5, 13), at(20, 17)}));
    painter.drawLine(at(3, 3), at(21, 21));
}

} // namespace

QImage commonPhraseThumbPicture(const QImage &decoded, int side)
{
    if (decoded.isNull() || side <= 0)
        return {};
    // The shorter side is scaled to fit and the longer one overhangs: 200x100 with side 64 becomes
    // 128x64, and the copy starts at x 32, y 0.
    const QImage covered = decoded.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = std::max(0, (covered.width() - side) / 2);
    const int y = std::max(0, (covered.height() - side) / 2);
    return covered.copy(x, y, side, side);
}

// The side is fixed here in device pixels: a ratio of 1.5 gives 96, and a ratio below 1 counts as
// 1, giving 64.
CommonPhraseThumbs::CommonPhraseThumbs(CommonPhrasePictureReader reader, double devicePixelRatio, QObject *parent)
    : QObject(parent), reader_(std::move(reader)),
      side_(int(std::lround(CommonPhraseThumb::kSide * std::max(1.0, devicePixelRatio))))
{
}

const CommonPhraseThumb &CommonPhraseThumbs::thumbOf(const CommonPhrase &phrase)
{
    CommonPhraseThumb &thumb = thumbs_[phrase.id];
    const QString fileName = phrase.imagePath.value_or(QString());
    // A picture that failed keeps its placeholder and is not read again until the file name
    // changes.
    if (thumb.fileName != fileName || (thumb.look == CommonPhraseThumb::Look::pending && !thumb.reading)) {
        thumb.fileName = fileName;
        // Set before load, which runs at once up to its first suspension and may already settle
        // the entry; set afterwards, the flag could stay true with no read running.
        thumb.reading = true;
        load(QPointer<CommonPhraseThumbs>(this), reader_, phrase, side_);
    }
    return thumb;
}

// Parameters are taken by value because the task is not awaited and can outlive the call that
// started it. `self` may be gone after either wait, so it is checked before use.
QCoro::Task<void> CommonPhraseThumbs::load(QPointer<CommonPhraseThumbs> self, CommonPhrasePictureReader reader,
                                           CommonPhrase phrase, int side)
{
    std::optional<QByteArray> bytes;
    try {
        if (reader)
            bytes = co_await reader(phrase);
    } catch (...) {
        bytes.reset(); // an unreadable picture shows as a missing one
    }
    QImage picture;
    // Missing or empty bytes skip the decode and leave the picture null, which settle turns into
    // the placeholder.
    if (bytes && !bytes->isEmpty()) {
        auto decoding = startThumbDecode(*bytes, side);
        picture = co_await decoding;
    }
    if (!self)
        co_return;
    self->settle(phrase.id, phrase.imagePath.value_or(QString()), picture);
}

void CommonPhraseThumbs::settle(const QString &id, const QString &fileName, const QImage &picture)
{
    const auto found = thumbs_.find(id);
    // A newer file took over meanwhile: its own read settles it.
    if (found == thumbs_.end() || found->fileName != fileName)
        return;
    found->reading = false;
    // A null result replaces the old picture too, so a changed file that cannot be read does not
    // leave the former one showing.
    found->picture = picture;
    found->look = picture.isNull() ? CommonPhraseThumb::Look::placeholder : CommonPhraseThumb::Look::picture;
    Q_EMIT updated(id);
}

qint64 CommonPhraseThumbs::decodedBytes() const
{
    qint64 total = 0;
    for (const CommonPhraseThumb &thumb : thumbs_)
        total += thumb.picture.sizeInBytes();
    return total;
}

void paintCommonPhraseThumb(QPainter &painter, const QRectF &box, const CommonPhraseThumb &thumb,
                            const SkinPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    square.addRoundedRect(box, CommonPhraseThumb::kRadius, CommonPhraseThumb::kRadius);
    // The fill goes first, so it shows while pending and through transparent parts of a picture.
    painter.fillPath(square, palette.softFill);
    // A picture kept from before a change stays on screen while the new one decodes.
    if (!thumb.picture.isNull()) {
        painter.setClipPath(square);
        painter.drawImage(box, thumb.picture);
    } else if (thumb.look == CommonPhraseThumb::Look::placeholder) {
        // Half the box, centred: a box of 64 gets a mark of 32, starting 16 in from each edge.
        const double mark = box.width() * 0.5;
        paintCommonPhrasePlaceholder(painter, QRectF(box.center() - QPointF(mark / 2, mark / 2), QSizeF(mark, mark)),
                                     palette.textHint);
    }
    painter.restore();
}

} // namespace orvane

#include "moc_common_phrase_thumb.cpp"
