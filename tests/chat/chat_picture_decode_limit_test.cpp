#include "chat/composer/dsk_composer_text.h"
#include "chat/composer/win_composer_draft.h"
#include "chat/media/chat_image_decode.h"
#include "crafted_jpeg.h"
#include "peak_memory.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A peer's picture in a bubble and a pasted or dropped one in the composer: a few hundred
// bytes that declare a picture libjpeg would keep whole in memory are refused from their
// header; large pictures that decode in bounded memory still show.

struct ChatDecodeEntry
{
    const char *name;
    // The picture it made, null when it made none.
    std::function<QImage(const QString &path, const QByteArray &bytes)> decode;
    QSize box;
};

QImage chatFallbackThumb()
{
    QImage box(8, 8, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::gray);
    return box;
}

QList<ChatDecodeEntry> chatDecodeEntries()
{
    const auto preview = [](const WinComposerImage &image) {
        const QImage fallback = chatFallbackThumb();
        const QImage shown = composerImagePreview(image, fallback, 120);
        return shown.cacheKey() == fallback.cacheKey() ? QImage() : shown;
    };
    return {
        {"decodeChatImage from a file",
         [](const QString &path, const QByteArray &) {
             return decodeChatImage({path, {}, QSize(320, 240), false}).image;
         },
         QSize(320, 240)},
        {"decodeChatImage from bytes",
         [](const QString &, const QByteArray &bytes) {
             return decodeChatImage({{}, bytes, QSize(600, 600), false, true}).image;
         },
         QSize(600, 600)},
        {"composerImagePreview of pasted bytes",
         [preview](const QString &, const QByteArray &bytes) {
             return preview(WinComposerImage{QStringLiteral("p1"), bytes, QStringLiteral("paste.jpg"), {}, bytes.size()});
         },
         QSize(120, 120)},
        {"composerImagePreview of a dropped file",
         [preview](const QString &path, const QByteArray &) {
             return preview(WinComposerImage{QStringLiteral("p2"), {}, QStringLiteral("drop.jpg"), path, 0});
         },
         QSize(120, 120)},
    };
}

QString chatWritePicture(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(ChatPictureDecodeLimit, CraftedJpegsAreRefusedWithoutTheirMemory)
{
    if (!resetResidentPeak())
        GTEST_SKIP() << "the kernel does not let the resident peak be reset";
    for (const CraftedPicture &picture : refusedJpegs()) {
        for (const ChatDecodeEntry &entry : chatDecodeEntries()) {
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            QTemporaryDir dir;
            const QString path = chatWritePicture(dir, picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            QImage image;
            const qint64 growth = peakResidentGrowthKiB([&] { image = entry.decode(path, picture.bytes); });
            EXPECT_TRUE(image.isNull());
            EXPECT_GE(growth, 0);
            EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
        }
    }
    const ChatImageDecoded decoded = decodeChatImage({{}, refusedJpegs().last().bytes, QSize(320, 240), false});
    EXPECT_TRUE(decoded.refused) << "the bubble shows its load-failure block";
}

TEST(ChatPictureDecodeLimit, LargeButFineJpegsStillDecodeIntoTheirBoxes)
{
    for (const CraftedPicture &picture : fineJpegs()) {
        for (const ChatDecodeEntry &entry : chatDecodeEntries()) {
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            QTemporaryDir dir;
            const QString path = chatWritePicture(dir, picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            const QImage image = entry.decode(path, picture.bytes);
            ASSERT_FALSE(image.isNull());
            EXPECT_LE(image.width(), entry.box.width());
            EXPECT_LE(image.height(), entry.box.height());
        }
    }
}

} // namespace
} // namespace orvane::test
