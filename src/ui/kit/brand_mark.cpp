#include "ui/kit/brand_mark.h"

#include "ui/kit/brand_mark_painter.h"
#include "ui/kit/brand_mark_store.h"
#include "core/base/brand.h"

#include <QFont>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>
#include <cmath>

namespace orvane {

namespace {

constexpr QRgb kAccentGreen = 0xFF2F6B49;
constexpr int kAssetSide = 1024;
constexpr double kImageCornerRadius = 5;

// The picture of the image mark: our own white star, made once instead of shipped.
const QImage &brandMarkAsset()
{
    static const QImage asset = [] {
        QImage image(kAssetSide, kAssetSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const BrandMarkGeometry g = BrandMarkGeometry::forCanvas(QSizeF(kAssetSide, kAssetSide));
        painter.setPen(QPen(Qt::white, 10 * g.a, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::white);
        painter.drawPolygon(g.star(52));
        return image;
    }();
    return asset;
}

void paintImageMark(QPainter &painter, int size, const QColor &primary)
{
    const QRectF square(0, 0, size, size);
    QPainterPath clip;
    clip.addRoundedRect(square, kImageCornerRadius, kImageCornerRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    painter.fillRect(square, primary);
    // Contained and centred, so an asset that is not square is never cut.
    const QImage &asset = brandMarkAsset();
    QSizeF fitted = QSizeF(asset.size()).scaled(square.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(square.center());
    painter.drawImage(target, asset);
}

// One line of text in a box of the line height, centred in it.
QLabel *lockupLine(const QString &text, int pixelSize, double lineHeight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setFixedHeight(int(std::ceil(pixelSize * lineHeight)));
    return label;
}

} // namespace

QString brandSlogan()
{
    return QStringLiteral("连接每一段对话");
}

QString brandLockupSecondary(const Brand &brand)
{
    return brand.welcomeName == brand.displayNameEn ? brand.displayName : brand.displayNameEn;
}

QString brandLockupSecondary()
{
    return brandLockupSecondary(Brand::current());
}

QColor primaryOf(const QString &configured)
{
    QString text = configured;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.remove(hash, 1);
    text = text.trimmed();
    // Digits only: no sign, no "0x" prefix; more than 16 digits is not a number we read.
    bool hex = !text.isEmpty() && text.size() <= 16;
    for (const QChar c : std::as_const(text))
        hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!hex)
        return QColor::fromRgba(kAccentGreen);
    const qulonglong value = text.toULongLong(nullptr, 16);
    return QColor::fromRgba(0xFF000000u | QRgb(value & 0xFFFFFFu));
}

QColor primaryOf(const Brand &brand)
{
    return primaryOf(brand.primaryColor);
}

BrandMark::BrandMark(int size, QColor tone, QWidget *parent) : QWidget(parent), size_(size), tone_(tone)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    // The mark is painted while the rest of its screen is built: the first frame of a first
    // start (the boot canvas, the sign-in window) would otherwise wait on its blurs.
    prepare(size, qApp ? qApp->devicePixelRatio() : 1.0, Brand::current());
}

QSize BrandMark::sizeHint() const
{
    return QSize(size_, size_);
}

namespace {

std::optional<QString> &brandMarkPictureFolder()
{
    static std::optional<QString> folder;
    return folder;
}

// The pictures made in this process, by key.
QHash<QString, QPixmap> &brandMarkPictures()
{
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

// The pictures being made beside the UI thread, by key.
QHash<QString, QFuture<QImage>> &brandMarksUnderway()
{
    static QHash<QString, QFuture<QImage>> underway;
    return underway;
}

// The picture an earlier start kept, else painted now and kept for the next start. It touches
// nothing but its arguments and the folder, so it may run on any thread.
QImage brandMarkPicture(const QString &folder, const QString &key, int size, qreal pixelRatio, const Brand &brand)
{
    const BrandMarkStore store(folder);
    const QSize pixels(qRound(size * pixelRatio), qRound(size * pixelRatio));
    if (std::optional<QImage> kept = store.load(key, pixels))
        return std::move(*kept);
    QImage image = BrandMark::paint(size, pixelRatio, brand);
    store.save(key, image);
    return image;
}

QString brandMarkFolder()
{
    return brandMarkPictureFolder().value_or(BrandMarkStore::defaultFolder());
}

} // namespace

void BrandMark::setPictureFolder(const QString &folder) { brandMarkPictureFolder() = folder; }

QString BrandMark::pictureKey(int size, qreal pixelRatio, const Brand &brand)
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(size)
        .arg(qRound(pixelRatio * 100))
        .arg(brand.paintedMark() ? 1 : 0)
        .arg(primaryOf(brand).rgba(), 8, 16, QLatin1Char('0'));
}

QImage BrandMark::paint(int size, qreal pixelRatio, const Brand &brand)
{
    QImage image(QSize(qRound(size * pixelRatio), qRound(size * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (brand.paintedMark())
        BrandMarkV4Painter().paint(painter, QSizeF(size, size));
    else
        paintImageMark(painter, size, primaryOf(brand));
    return image;
}

void BrandMark::prepare(int size, qreal pixelRatio, const Brand &brand)
{
    const QString key = pictureKey(size, pixelRatio, brand);
    if (brandMarkPictures().contains(key) || brandMarksUnderway().contains(key))
        return;
    brandMarksUnderway().insert(key, QtConcurrent::run([folder = brandMarkFolder(), key, size, pixelRatio, brand] {
                                    return brandMarkPicture(folder, key, size, pixelRatio, brand);
                                }));
}

QPixmap BrandMark::render(int size, qreal pixelRatio, const Brand &brand)
{
    // The blurs make the painted mark costly: every screen that shows it shares one picture,
    // and a later start reads the one an earlier start painted.
    QHash<QString, QPixmap> &pictures = brandMarkPictures();
    const QString key = pictureKey(size, pixelRatio, brand);
    if (const auto found = pictures.constFind(key); found != pictures.constEnd())
        return *found;
    QImage image;
    if (const auto underway = brandMarksUnderway().find(key); underway != brandMarksUnderway().end()) {
        image = underway->result(); // the rest of it, when it is not done yet
        brandMarksUnderway().erase(underway);
    } else {
        image = brandMarkPicture(brandMarkFolder(), key, size, pixelRatio, brand);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(pixelRatio);
    pictures.insert(key, pixmap);
    return pixmap;
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, render(size_, devicePixelRatioF(), Brand::current()));
}

BrandLockup::BrandLockup(std::optional<int> size, BrandLockupTone tone, QWidget *parent)
    : QWidget(parent), size_(size.value_or(kDefaultSize))
{
    const Brand &brand = Brand::current();
    auto *mark = new BrandMark(size_, Qt::white, this);
    auto *name = lockupLine(brand.welcomeName, 22, 1.3, tone.primary, this);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    auto *secondary = lockupLine(brandLockupSecondary(brand), 14, 1.5, tone.secondary, this);
    QFont secondaryFont = secondary->font();
    secondaryFont.setLetterSpacing(QFont::AbsoluteSpacing, 5.88);
    secondary->setFont(secondaryFont);
    auto *slogan = lockupLine(brandSlogan(), 14, 1.5, tone.secondary, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(qRound(markGap(size_)));
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(secondary, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(slogan, 0, Qt::AlignHCenter);
}

} // namespace orvane
