#pragma once

#include "phrases/common_phrase_send.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

struct SkinPalette;

// The thumbnail of one picture phrase: read once when first shown and again when its file
// changes, decoded small (the side times the device pixel ratio, cropped to a square) off the
// UI thread. The previous picture stays until the new one is decoded.
struct CommonPhraseThumb
{
    static constexpr int kSide = 64;
    static constexpr double kRadius = 4;

    enum class Look { pending, picture, placeholder };

    // The file the shown picture (or the running read) belongs to.
    QString fileName;
    Look look = Look::pending;
    QImage picture;
    // A read for `fileName` runs.
    bool reading = false;
};

// The thumbnails of one list, made on demand as rows are painted, so a long list reads and
// decodes only what comes into view.
class CommonPhraseThumbs final : public QObject
{
    Q_OBJECT
public:
    CommonPhraseThumbs(CommonPhrasePictureReader reader, double devicePixelRatio, QObject *parent = nullptr);

    // The thumbnail as it stands; starts its read the first time and when the file changed.
    const CommonPhraseThumb &thumbOf(const CommonPhrase &phrase);
    // Bytes held by decoded pictures.
    qint64 decodedBytes() const;
    int decodedSide() const { return side_; }

Q_SIGNALS:
    // A thumbnail changed its look or picture.
    void updated(const QString &phraseId);

private:
    static QCoro::Task<void> load(QPointer<CommonPhraseThumbs> self, CommonPhrasePictureReader reader,
                                  CommonPhrase phrase, int side);
    void settle(const QString &id, const QString &fileName, const QImage &picture);

    CommonPhrasePictureReader reader_;
    int side_;
    QHash<QString, CommonPhraseThumb> thumbs_;
};

// The picture cropped to cover a square of `side` pixels; null for a null image.
QImage commonPhraseThumbPicture(const QImage &decoded, int side);
// Draws a thumbnail into `box`: nothing while pending, the picture, or the placeholder mark in
// the hint colour, on a neutral rounded square.
void paintCommonPhraseThumb(QPainter &painter, const QRectF &box, const CommonPhraseThumb &thumb,
                            const SkinPalette &palette);

} // namespace orvane
