#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace orvane {

struct Brand;

// The brand's one-line slogan: the boot canvas, the lockup and the sign-in brand panel.
QString brandSlogan();

// The lockup's second line: the Chinese display name when the welcome name is the English
// one (it would only repeat), else the English display name.
QString brandLockupSecondary(const Brand &brand);
QString brandLockupSecondary();

// The brand's primary colour from its configured text ("#1b4430"): opaque, from the low 24
// bits of the hexadecimal number; the accent green when the text is not one.
QColor primaryOf(const QString &configured);
QColor primaryOf(const Brand &brand);

// The brand's emblem in a size by size square: drawn by code when the brand's mark style is
// "painted", else the image mark on the brand's primary colour.
class BrandMark : public QWidget
{
public:
    // The tone is what the caller wants on its panel (white on dark ones); the emblem keeps
    // its own colours.
    explicit BrandMark(int size, QColor tone = Qt::white, QWidget *parent = nullptr);

    int markSize() const { return size_; }
    QColor tone() const { return tone_; }
    QSize sizeHint() const override;

    // The emblem as painted, cached per size, pixel ratio and brand look: in the process, and
    // between runs in the program's cache folder.
    static QPixmap render(int size, qreal pixelRatio, const Brand &brand);
    // Starts making the picture render() will want, beside the UI thread.
    static void prepare(int size, qreal pixelRatio, const Brand &brand);
    // The emblem painted afresh, as a picture of size times the pixel ratio.
    static QImage paint(int size, qreal pixelRatio, const Brand &brand);
    // What names one picture of the emblem: size, pixel ratio, style and primary colour.
    static QString pictureKey(int size, qreal pixelRatio, const Brand &brand);
    // Where the pictures are kept between runs; an empty folder keeps none (the default folder
    // is the cache location's "brand-mark").
    static void setPictureFolder(const QString &folder);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int size_;
    QColor tone_;
};

// The lockup's text colours from the theme in force; the light theme's by default.
struct BrandLockupTone
{
    QColor primary = QColor::fromRgba(0xFF191919);
    QColor secondary = QColor::fromRgba(0xFF6A6A6A);
};

// The mark above the brand's welcome name, a second name line and the slogan, centred.
class BrandLockup : public QWidget
{
public:
    static constexpr int kDefaultSize = 96;

    explicit BrandLockup(std::optional<int> size = std::nullopt, BrandLockupTone tone = BrandLockupTone(), QWidget *parent = nullptr);

    int markSize() const { return size_; }
    // Between the mark and the name: a quarter of the mark.
    static double markGap(int size) { return 0.25 * size; }

private:
    int size_;
};

} // namespace orvane
