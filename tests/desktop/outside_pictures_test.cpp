// The desktop's pictures from other people (avatars, notice and moment pictures, a moment
// draft's picture) are read by the bounded reader: a few hundred bytes declaring a picture
// libjpeg would keep whole in memory are refused from their header; a large picture that
// decodes in bounded memory still shows, scaled down.
#include "crafted_jpeg.h"
#include "desktop/panes/moments/dsk_moment_image.h"
#include "desktop/shell/win_avatar.h"
#include "fake_server.h"
#include "peak_memory.h"
#include "run_task.h"
#include "ui/theme/app_colors.h"

#include <QImage>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

struct OutsideReader
{
    const char *name;
    // The picture's size as read; invalid when it was refused.
    std::function<QSize(const QString &url, const QByteArray &bytes)> read;
    // The box it is decoded into: covered (its shorter side meets it) or fitted inside.
    int side;
    bool covers = false;
};

QList<OutsideReader> outsideReaders()
{
    return {
        {"avatar", [](const QString &url, const QByteArray &) {
             const std::optional<QPixmap> picture = runTask(winPublicPictureLoader()(url));
             return picture ? picture->size() : QSize();
         }, 320, true},
        {"notice or moment picture", [](const QString &url, const QByteArray &) {
             const QImage image = runTask(dskMomentFetchImage(url));
             return image.isNull() ? QSize() : image.size();
         }, 4096},
        {"moment draft", [](const QString &, const QByteArray &bytes) {
             DskMomentImage image(SkinPalette::snow(), 4);
             image.setBytes(bytes);
             return image.state() == DskMomentImage::State::ready ? QSize(1, 1) : QSize();
         }, 4096},
    };
}

TEST(OutsidePictures, CraftedJpegsAreRefusedAndLargeOnesShowScaled)
{
    FakeServer server;
    const bool peaks = resetResidentPeak();
    int n = 0;
    for (const bool refused : {true, false}) {
        for (const CraftedPicture &picture : refused ? refusedJpegs() : fineJpegs()) {
            for (const OutsideReader &reader : outsideReaders()) {
                SCOPED_TRACE(std::string(picture.name) + " as " + reader.name);
                // A new address each time: the moment pictures are cached by address.
                const QString path = QStringLiteral("/p%1.jpg").arg(++n);
                server.on(QStringLiteral("GET ") + path, FakeReply{200, picture.bytes});
                QSize size;
                const qint64 growth = peakResidentGrowthKiB([&] { size = reader.read(server.baseUrl() + path, picture.bytes); });
                EXPECT_EQ(size.isValid(), !refused);
                const int measured = reader.covers ? std::min(size.width(), size.height())
                                                   : std::max(size.width(), size.height());
                EXPECT_LE(measured, reader.side);
                if (refused && peaks)
                    EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
            }
        }
    }
}

} // namespace
} // namespace orvane::test
