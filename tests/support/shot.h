#pragma once

#include <QDir>
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

namespace orvane::test {

// A picture of what a screen shows, kept under ORVANE_SNAPSHOT_DIR when that is set so that
// people can look at it; the test asserts on the picture itself.
inline QImage keepShot(const QImage &image, const QString &file)
{
    if (const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(dir).filePath(file));
    return image;
}

inline QImage takeShot(QWidget &widget, const QString &file)
{
    return keepShot(widget.grab().toImage(), file);
}

// The picture has the size asked for and shows more than one flat fill (some text, line or
// face was painted).
inline bool showsContent(const QImage &image, const QSize &size)
{
    if (image.isNull() || image.size() != size * image.devicePixelRatio())
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 1)
                return true;
        }
    }
    return false;
}

// A picture of `widget` as shown (see takeShot) that has its size and shows content.
inline bool shotShowsContent(QWidget &widget, const QString &file)
{
    // Grabbing may lay the widget out first: its size counts once the picture is taken.
    const QImage shot = takeShot(widget, file);
    return showsContent(shot, widget.size());
}

} // namespace orvane::test
