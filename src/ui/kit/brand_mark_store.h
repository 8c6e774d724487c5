#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace orvane {

// The brand mark's pictures between runs, in a folder of the program's cache: the painted
// mark's blurs cost a few milliseconds of every start's first frame, and the picture only
// changes with its size, pixel ratio and the brand's look. Each picture is kept as its exact
// premultiplied pixels (no conversion that could shift a faint shadow pixel), under a name made
// from the key alone.
class BrandMarkStore
{
public:
    // Raised whenever the mark is painted differently: pictures of another version are not read.
    static constexpr int kVersion = 1;

    explicit BrandMarkStore(QString folder);

    // The default folder: "brand-mark" in the user's cache location.
    static QString defaultFolder();

    // The file a key is kept in; the key is made of digits, letters and "-" only.
    QString pathOf(const QString &key) const;
    // The picture of a key when it is there whole and has exactly the given pixel size.
    std::optional<QImage> load(const QString &key, QSize pixels) const;
    // Written through a temporary file and renamed, so a reader never sees half a picture.
    // False when the folder cannot be written: the mark is then only painted again next time.
    bool save(const QString &key, const QImage &image) const;

private:
    QString folder_;
};

} // namespace orvane
