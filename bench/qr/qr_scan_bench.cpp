#include "core/base/ovix_qr.h"
#include "qr/qr_scan_reader.h"
#include "ui/kit/qr_code_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// A 12-megapixel photo (4000 × 3000) of a grey, speckled scene with a card holding an add-friend
// code somewhere off centre, about as large as a phone held at arm's length shows one.
QImage twelveMegapixelPhoto()
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(83);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grey = 90 + int(random.bounded(60)) + (x + y) / 100;
            line[x] = qRgb(grey, grey, grey);
        }
    }
    const auto matrix = orvane::encodeQrText(orvane::ovixAddQrData(QStringLiteral("benchUser42")));
    QPainter painter(&photo);
    painter.fillRect(QRect(2300, 1100, 760, 760), Qt::white);
    painter.drawImage(QRect(2340, 1140, 680, 680), orvane::renderQrImage(*matrix, 680));
    return photo;
}

void BM_FindQrInTwelveMegapixelPhoto(benchmark::State &state)
{
    const QImage photo = twelveMegapixelPhoto();
    for (auto _ : state) {
        const QStringList texts = orvane::readQrTexts(photo);
        if (texts.isEmpty())
            state.SkipWithError("no code found");
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_FindQrInTwelveMegapixelPhoto)->Unit(benchmark::kMillisecond);

} // namespace
