#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace orvane {

// The modules of one QR symbol, row by row; true is dark.
struct QrMatrix
{
    int version = 0;
    int width = 0;
    QByteArray modules; // width * width bytes, 1 for a dark module

    bool dark(int x, int y) const { return modules.at(y * width + x) != 0; }
};

// The symbol for a text (UTF-8, byte mode), the smallest version that holds it, error
// correction level L. None when the text does not fit in any version.
std::optional<QrMatrix> encodeQrText(const QString &text);

// The symbol drawn on white in a side by side square: whole-pixel square modules, centred,
// without a quiet zone of its own. A null image when the side is smaller than the symbol.
QImage renderQrImage(const QrMatrix &matrix, int side);

} // namespace orvane
