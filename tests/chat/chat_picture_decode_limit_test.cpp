/*
 * Feeds pictures to the chat's decoders and checks what comes back: nothing, at little memory
 * cost, for crafted JPEGs, and an image no larger than its box for big but decodable ones. These
 * two checks share one table, whose entries each hide a decoder behind a function of path and
 * bytes. A further test sends whole image messages through ChatMediaRows and the row layout, with
 * backends that answer from local files. It polls until a row has settled, since lookup and
 * decoding may end after the call that starts them.
 */
#include "chat/composer/dsk_composer_text.h"
#include "chat/composer/win_composer_draft.h"
#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_media_rows.h"
#include "chat/photos/photo_grid_model.h"
#include "chat/rows/chat_row_layout.h"
#include "chat/rows/chat_row_style.h"
#include "crafted_jpeg.h"
#include "image_bytes.h"
#include "peak_memory.h"
#include "run_task.h"
#include "ui/theme/ovix_theme.h"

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
    // Upper limit for the result's width and height. It must agree with the size the entry's own
    // lambda asks its decoder for.
    QSize box;
    // The photo grid's cells are thumbnails: a picture larger than one is not shown there.
    bool showsLarge = true;
};

// A picture the tests can recognise when composerImagePreview hands it back in place of a decoded
// one.
QImage chatFallbackThumb()
{
    QImage box(8, 8, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::gray);
    return box;
}

QList<ChatDecodeEntry> chatDecodeEntries()
{
    // Turns "the fallback was shown" into a null image, so that these entries report a refusal as
    // the decoders do. Copies of a QImage share their cacheKey, so equal keys mean the very same
    // fallback came back; no pixels need comparing.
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
             // Pasted picture: the bytes are set and the path is empty. The dropped one below is
             // the reverse, with a path and no bytes.
             return preview(WinComposerImage{QStringLiteral("p1"), bytes, QStringLiteral("paste.jpg"), {}, bytes.size()});
         },
         QSize(120, 120)},
        {"composerImagePreview of a dropped file",
         [preview](const QString &path, const QByteArray &) {
             return preview(WinComposerImage{QStringLiteral("p2"), {}, QStringLiteral("drop.jpg"), path, 0});
         },
         QSize(120, 120)},
        {"photo grid cell", [](const QString &, const QByteArray &bytes) { return decodeGridThumb(bytes, 120); },
         QSize(120, 120), false},
    };
}

// Returns an empty path when the file can't be opened or is written short, which callers must
// check. The QFile closes as the function returns, so the bytes are on disk before a decoder opens
// the path.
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
    // Without a reset, an earlier and higher peak could hide the growth of a decode, so the test
    // is skipped rather than passed.
    if (!resetResidentPeak())
        GTEST_SKIP() << "the kernel does not let the resident peak be reset";
    for (const CraftedPicture &picture : refusedJpegs()) {
        for (const ChatDecodeEntry &entry : chatDecodeEntries()) {
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            // A fresh directory for each pair, because chatWritePicture uses one fixed file name.
            QTemporaryDir dir;
            const QString path = chatWritePicture(dir, picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            QImage image;
            // The file is written before the measured call, so the growth covers the decode alone.
            // The image is declared outside the lambda to be checked afterwards.
            const qint64 growth = peakResidentGrowthKiB([&] { image = entry.decode(path, picture.bytes); });
            EXPECT_TRUE(image.isNull());
            // A negative growth would also pass the upper limit below, so it is ruled out here.
            EXPECT_GE(growth, 0);
            // The limit is 64 MiB. For scale, a progressive 4:4:4 picture of 10000x10000 has three
            // components of 16-bit coefficients: 10000 * 10000 * 3 * 2 bytes, about 600 MB if kept
            // whole.
            EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
        }
    }
    // A null image doesn't tell a refusal from another failure; the refused flag does, and the
    // bubble depends on it.
    const ChatImageDecoded decoded = decodeChatImage({{}, refusedJpegs().last().bytes, QSize(320, 240), false});
    EXPECT_TRUE(decoded.refused) << "the bubble shows its load-failure block";
}

TEST(ChatPictureDecodeLimit, LargeButFineJpegsStillDecodeIntoTheirBoxes)
{
    for (const CraftedPicture &picture : fineJpegs()) {
        for (const ChatDecodeEntry &entry : chatDecodeEntries()) {
            if (!entry.showsLarge)
                continue;
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            QTemporaryDir dir;
            const QString path = chatWritePicture(dir, picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            const QImage image = entry.decode(path, picture.bytes);
            ASSERT_FALSE(image.isNull());
            // The box limits each side and is not an exact size, so a smaller result passes too.
            EXPECT_LE(image.width(), entry.box.width());
            EXPECT_LE(image.height(), entry.box.height());
        }
    }
}

// A peer's picture file in its bubble: the kinds the chat shows are drawn; any other kind, and
// a header that may not be decoded, make the bubble the file card, which opens the file.
TEST(ChatPictureDecodeLimit, OnlyTheShownKindsDrawTheRestAreFileCards)
{
    // Qt::darkGreen is (0, 128, 0), the colour the bubble's middle is compared with at the end.
    QImage small(24, 16, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\">"
                           "<rect width=\"24\" height=\"16\" fill=\"green\"/></svg>";
    const QByteArray refused = refusedJpegs().last().bytes; // progressive 4:4:4, 10000x10000
    // Shows that the refusal comes from the size the header declares, as the file itself is tiny.
    ASSERT_LT(refused.size(), 1024);
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool shows;
    } cases[] = {
        {"WebP", encodedImage(small, "WEBP"), true},
        {"BMP", encodedImage(small, "BMP"), true},
        {"SVG", svg, false},
        {"TIFF", encodedImage(small, "TIFF"), false},
        {"progressive 4:4:4 JPEG declaring 10000x10000", refused, false},
    };
    // Answers both lookups from a table of message id to path, so each picture counts as already
    // cached and its bytes come from disk. An id missing from the table would give an empty path
    // inside a filled optional, so the path must be inserted before the row is first asked for.
    struct CachedFiles : ChatImageFetcher
    {
        QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString>, QString,
                                                   std::optional<QString>) override
        {
            co_return std::optional<QString>(files.value(key));
        }
        QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString>, QString) override
        {
            co_return std::optional<QString>(files.value(key));
        }
        QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override { co_return {}; }
        bool autoFetch() const override { return false; }
        QHash<QString, QString> files;
    } fetcher;
    // Reports no file as cached and opens nothing, so a file card in the result comes from the
    // picture's own kind or header.
    struct NoFiles : ChatFileOpenBackend
    {
        QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
        QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
    } files;
    // Declared after both backends, so it is destroyed before them.
    ChatMediaRows rows(fetcher, files);
    const ChatRowStyle style = ChatRowStyle::of(ovixSnowTheme());
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString id = QString::fromLatin1(c.name);
        // The case names hold spaces and colons, so the file is named by a hash in digits. That
        // name, like the message's name and url, has no extension to give the kind away.
        const QString path = dir.filePath(QString::number(qHash(id)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        // Closing flushes the bytes; the lookup that follows reads the file by its path.
        file.close();
        fetcher.files.insert(id, path);
        ChatMessage message;
        message.clientMsgId = id;
        message.kind = QStringLiteral("image");
        message.status = QStringLiteral("sent");
        message.media = ChatMedia{};
        message.media->url = QStringLiteral("https://cdn.example/picture");
        message.media->name = QStringLiteral("picture");
        message.media->size = c.bytes.size();
        ChatRowItem row;
        row.identity = QStringLiteral("m:") + id;
        row.message = shareChatMessage(message);
        row.kind = ChatBodyKind::image;
        const QString key = kChatImagePictureScheme + id;
        // A row has settled once it has either outcome: it became a file card, or its picture is
        // ready at the size asked for. Waiting for the picture alone would time out for the kinds
        // that aren't drawn.
        const auto settled = [&] {
            return rows.stateOf(row).asFile || rows.imagePictureOf(key, QSize(320, 240), false, 1.0).has_value();
        };
        // The first stateOf is called for its effect and its result is dropped. It has to come
        // before images().stateOf(id), which is dereferenced at once and so needs an entry for
        // this id.
        ASSERT_TRUE(spinUntil([&] {
            rows.stateOf(row);
            return !rows.images().stateOf(id)->loading && settled();
        }));
        const ChatRowMediaState state = rows.stateOf(row);
        const auto layout = layoutChatRow(row, 600, style, state);
        EXPECT_EQ(state.asFile, !c.shows);
        // The card and the picture exclude each other: exactly one of them is in the layout, as
        // the next check confirms from the other side.
        EXPECT_EQ(layout->hitOfKey(QStringLiteral("chatFileCard-") + id) != nullptr, !c.shows);
        EXPECT_EQ(layout->picture.has_value(), c.shows);
        if (c.shows) {
            // WebP is lossy: near the colour drawn.
            // The bubble's corners are rounded: its middle shows the picture.
            const QImage bubble = rows.imagePictureOf(key, QSize(320, 240), false, 1.0)->pixmap.toImage();
            const QColor shown = bubble.pixelColor(bubble.width() / 2, bubble.height() / 2);
            // Adds up the distance of each channel from (0, 128, 0). A lossy (6, 120, 5) gives 8 +
            // 6 + 5 = 19 and passes; the gray (128, 128, 128) gives 256 and fails.
            EXPECT_LT(std::abs(shown.green() - 128) + shown.red() + shown.blue(), 24);
        }
    }
}

} // namespace
} // namespace orvane::test
