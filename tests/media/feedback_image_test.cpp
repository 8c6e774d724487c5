/*
 * Checks how an oversized feedback picture is brought under the size limit. Small helpers build
 * PNG bytes by hand, so a test can choose the pixel size in the header and the byte size of the
 * file independently. The first tests cover the pure parts: the next size to try, the attempts
 * read from a native reply, and the final message. The later ones run the whole coroutine against
 * a scripted host channel, which is asked first, and a PNG encoder, which runs its rounds only
 * when the host gives no usable bytes.
 */
#include "media/pictures/feedback_image.h"
#include "media/pictures/image_codec.h"
#include "media/pictures/image_compress.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVariantMap>
#include <QtEndian>
#include <array>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

constexpr qsizetype kMiB = 1048576;

// Hands back scripted sizes, one per round (the last one repeats), filled with a letter per
// round so the test can tell which round's output came back.
class ScriptedSizeEncoder final : public PngEncoder
{
public:
    // Needs at least one size, because encode() evaluates last() in every round, even while the
    // list still has an entry for that round.
    explicit ScriptedSizeEncoder(QList<qsizetype> sizes) : sizes_(std::move(sizes)) {}
    QCoro::Task<EncodedImage> encode(QByteArray bytes, int width, int height) override
    {
        Q_UNUSED(bytes);
        // The round number is the count of targets recorded so far, so it has to be read before
        // the append: the first call is round 0 and returns a run of 'a'.
        const qsizetype round = targets.size();
        targets.append({width, height});
        co_return EncodedImage{QByteArray(sizes_.value(round, sizes_.last()), char('a' + round)), true};
    }
    QList<ImageSize> targets;

private:
    QList<qsizetype> sizes_;
};

// The CRC-32 that PNG puts after each chunk, in its reflected form: start from all ones, take one
// table step per byte, invert at the end. Decoders check it, so the handmade chunks need the true
// value.
quint32 feedbackTestCrc(QByteArrayView data)
{
    // Built once, on the first call. Entry n is the remainder of the single byte n after eight
    // shift steps, so the loop below can take a whole byte at a time.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// The two size rules differ: the length field counts only the data, while the CRC covers the four
// type letters as well, hence the joined body. An empty chunk such as IEND therefore has length 0
// but still a CRC over its type.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBe32(png, quint32(data.size()));
    QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    appendBe32(png, feedbackTestCrc(body));
}

// A valid 8-bit grey PNG of side × side black pixels whose data is one long run of zeros in
// fixed-Huffman deflate (13 bits per 258 bytes), padded with a comment to just over
// `atLeast` bytes. 40,000 pixels a side is 1.6 GB once decoded.
QByteArray decompressionBomb(quint32 side, qsizetype atLeast)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    appendBe32(ihdr, side);
    appendBe32(ihdr, side);
    ihdr.append("\x08\x00\x00\x00\x00", 5); // 8-bit grey, deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", ihdr);

    // For side 40,000 this is 40,001 × 40,000 = 1,600,040,000 bytes, the scanline data before
    // deflate.
    const quint64 total = quint64(side + 1) * side; // a filter byte per row, all zero
    QByteArray z("\x78\x01", 2);
    // Deflate fills each byte from its lowest bit. New bits go in above those still waiting in
    // acc, and every full byte is moved out, so at most 7 bits remain between calls.
    quint64 acc = 0;
    int bits = 0;
    auto put = [&](quint64 value, int count) {
        acc |= value << bits;
        bits += count;
        while (bits >= 8) {
            z.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    put(0b011, 3);  // last block, fixed codes
    put(0x0C, 8);   // literal 0 (code 00110000, written bit-reversed)
    // The literal above comes first because a match can only copy bytes already written. For side
    // 40,000 the remaining 1,600,039,999 zeros become 6,201,705 matches of 258 and 109 single
    // literals.
    quint64 left = total - 1;
    for (; left >= 258; left -= 258)
        put(0xA3, 13); // length 258 (code 11000101 reversed) at distance 1 (code 00000)
    for (; left > 0; --left)
        put(0x0C, 8);
    put(0, 7); // end of block
    // The checksum must start on a byte boundary, so the last partial byte is filled up with zero
    // bits, which also pushes it out of acc.
    if (bits > 0)
        put(0, 8 - bits);
    // Zeros leave the low Adler sum at its start value 1, and the high sum gains that 1 once per
    // byte. It is thus the byte count modulo 65521, here 17,180 for side 40,000, and no pass over
    // the data is needed.
    appendBe32(z, quint32((total % 65521) << 16 | 1)); // Adler-32 of zeros only
    z.squeeze();

    // Each 12 is the length, type and CRC of one chunk still to be added: the comment, the data
    // and the end. With pad added, the file comes to atLeast + 1 bytes unless the minimum of 16
    // applies, which keeps pad - 8 positive.
    const qsizetype fixedPart = png.size() + 12 + z.size() + 12 + 12;
    const qsizetype pad = qMax<qsizetype>(16, atLeast - fixedPart + 1);
    // The explicit length 8 keeps the zero byte that separates the keyword from the text in a tEXt
    // chunk.
    appendChunk(png, "tEXt", QByteArray("Comment\0", 8) + QByteArray(pad - 8, 'x'));
    appendChunk(png, "IDAT", z);
    appendChunk(png, "IEND", {});
    return png;
}

// A PNG whose header says width × height, padded after its end to `size` bytes: enough for
// the measuring step; the fake encoders never decode it.
QByteArray paddedPngHeader(int width, int height, qsizetype size)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    appendBe32(ihdr, quint32(width));
    appendBe32(ihdr, quint32(height));
    // 8 bits per channel, RGB. The length is given because the zero bytes would otherwise end the
    // string early.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", ihdr);
    // Signature and IHDR take 33 bytes, so size must be at least that for the result to have
    // exactly the requested length.
    png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

TEST(FeedbackCompressStep, ShrinksByAQuarterDownTo320)
{
    // The function takes the byte size and pixel size of the last output. want.done means it fits,
    // want.exhausted that it is too big and cannot shrink further.
    struct Row
    {
        qint64 bytes;
        int width, height;
        FeedbackCompressStep want;
    };
    const qint64 over = kFeedbackImageMaxBytes + 1;
    // A size exactly at the limit counts as fitting and one byte more does not. A plain step
    // multiplies by 0.75: 4000 × 3000 gives 3000 × 2250. From 342 × 257 it would fall to 256.5, so
    // the long edge stops at 320 and the short one follows: 257 × 320 / 342 = 240.5, rounded to
    // 240. A picture already at or below 320 is exhausted and is never enlarged.
    const Row rows[] = {
        {kFeedbackImageMaxBytes, 800, 600, {800, 600, 0.7, true, false}},
        {over, 4000, 3000, {3000, 2250, 0.7, false, false}},
        {over, 456, 342, {342, 257, 0.7, false, false}}, // 256.5 rounds away from zero
        {over, 342, 257, {320, 240, 0.7, false, false}}, // held at 320
        {over, 320, 240, {320, 240, 0.7, false, true}},
        {over, 200, 100, {200, 100, 0.7, false, true}},
    };
    for (const Row &row : rows) {
        const FeedbackCompressStep got = nextFeedbackCompressStep(row.bytes, row.width, row.height, 0.7);
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        EXPECT_EQ((ImageSize{got.width, got.height}), (ImageSize{row.want.width, row.want.height}));
        EXPECT_EQ(got.quality, 0.7);
        EXPECT_EQ(got.done, row.want.done);
        EXPECT_EQ(got.exhausted, row.want.exhausted);
    }
    EXPECT_EQ(feedbackFitLongEdge(4000, 3000, 2560), (ImageSize{2560, 1920}));
    EXPECT_EQ(feedbackFitLongEdge(0, 3000, 2560), (ImageSize{1, 1}));
}

TEST(FeedbackAttempts, ReadFromTheNativeReply)
{
    // Four entries give three attempts: the text is dropped, while the empty map stays as an
    // attempt of zeros. Fractions are cut off (30.9 to 30, 123.7 to 123), 1e12 is held at the
    // largest int, and a null value reads as 0.
    const QVariantList list{
        QVariantMap{{"width", 30.9}, {"height", 20}, {"quality", 0.5}, {"bytes", 123.7}},
        QStringLiteral("not a map"),
        QVariantMap{},
        QVariantMap{{"width", 1e12}, {"bytes", QVariant()}},
    };
    EXPECT_EQ(feedbackAttemptsFromChannel(list), (QList<FeedbackCompressAttempt>{
                                                     {30, 20, 0.5, 123}, {0, 0, 0, 0}, {2147483647, 0, 0, 0}}));
    // A reply that is no list counts as no attempts, even when its text looks like one.
    for (const QVariant &none : {QVariant(), QVariant(QVariantMap{{"width", 1}}), QVariant(QStringLiteral("[]"))})
        EXPECT_TRUE(feedbackAttemptsFromChannel(none).isEmpty());
    // Inside a map the rule is strict: a width that is present but not numeric throws, although a
    // missing or null one reads as 0.
    for (const QVariant &wrong : {QVariant(QStringLiteral("30")), QVariant(true), QVariant(QByteArray("1"))})
        EXPECT_THROW(feedbackAttemptsFromChannel(QVariantList{QVariantMap{{"width", wrong}}}), FormatException);
}

TEST(FeedbackMessage, NamesWhatWasTried)
{
    EXPECT_EQ(feedbackImageOverLimitMessage({}), QStringLiteral("图片压缩后仍超过 10MiB，未加入"));
    const QList<FeedbackCompressAttempt> attempts{
        {2560, 1920, 0.82, 12 * kMiB},
        {1920, 1440, 0.82, 11 * kMiB + kMiB / 2},
        {1440, 1080, 0.5, 11 * kMiB + 3 * kMiB / 4},
    };
    // The smallest size and the last round are reported separately: 11.5 MiB comes from round two,
    // while the last round, at 1440 × 1080, gave 11.75 MiB.
    EXPECT_EQ(feedbackImageOverLimitMessage(attempts),
              QStringLiteral("图片压缩后仍超过 10MiB，未加入（已试 3 轮，最小 11.5MiB，末轮 1440×1080 质量 0.50）"));
}

TEST(CompressFeedbackImage, UpToTenMiBGoesOutUnchanged)
{
    fakes::ScriptedHostChannel host;
    ScriptedSizeEncoder encoder({kMiB});
    // Exactly at the limit, so neither the host nor the encoder may be asked, and the name keeps
    // its own extension with only the Windows folder part removed.
    const QByteArray exact(kFeedbackImageMaxBytes, 'j');
    const FeedbackImageFile out =
        orvane::test::runTask(compressFeedbackImage(exact, "C:\\Users\\me\\shot.jpeg", host, encoder));
    EXPECT_EQ(out.bytes, exact);
    EXPECT_EQ(out.name, "shot.jpeg");
    EXPECT_TRUE(out.attempts.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(encoder.targets.isEmpty());
}

// Without a native compressor and with PNGs that never fit, the rounds run down to a 320
// pixel long edge; the smallest output comes back (the earlier of two equal ones) and the
// message says what was tried.
TEST(CompressFeedbackImage, NeverFittingStopsAt320WithTheSmallestOutput)
{
    fakes::ScriptedHostChannel host;
    const qsizetype least = 10 * kMiB + kMiB / 2;
    // Six sizes serve nine rounds, so rounds seven to nine repeat 11 MiB. The minimum appears in
    // rounds three and five, which lets the letter show which of them was kept.
    ScriptedSizeEncoder encoder({12 * kMiB, 11 * kMiB, least, 11 * kMiB, least, 11 * kMiB});
    const QByteArray input = paddedPngHeader(4000, 3000, 11 * kMiB);
    const FeedbackImageFile out = orvane::test::runTask(compressFeedbackImage(input, "dir/photo.jpg", host, encoder));

    EXPECT_EQ(host.calls, QStringList{"compressChatImage"});
    // The first round fits 4000 × 3000 to a long edge of 2560; each later one takes three quarters
    // of the size before it, with halves rounded up (810 gives 607.5, so 608), until 320 ends the
    // run.
    const QList<ImageSize> sizes{{2560, 1920}, {1920, 1440}, {1440, 1080}, {1080, 810}, {810, 608},
                                 {608, 456},   {456, 342},   {342, 257},   {320, 240}};
    EXPECT_EQ(encoder.targets, sizes);
    ASSERT_EQ(out.attempts.size(), sizes.size());
    EXPECT_LE(out.attempts.size(), kFeedbackMaxRounds);
    // The PNG rounds change only the size, so the reported quality stays at its start value.
    for (const FeedbackCompressAttempt &a : out.attempts)
        EXPECT_EQ(a.quality, 0.82);
    EXPECT_EQ(out.attempts[2].bytes, least);
    EXPECT_EQ(out.bytes, QByteArray(least, 'c')); // round three, not the equal round five
    EXPECT_EQ(out.name, "photo.png");
    EXPECT_EQ(feedbackImageOverLimitMessage(out.attempts),
              QStringLiteral("图片压缩后仍超过 10MiB，未加入（已试 9 轮，最小 10.5MiB，末轮 320×240 质量 0.82）"));
}

TEST(CompressFeedbackImage, StopsAtTheFirstFittingRound)
{
    fakes::ScriptedHostChannel host;
    // The second size sits exactly on the limit and ends the run; the third would show up as a 'c'
    // if one round too many were made. The first round keeps 2000 × 1000 because that is already
    // within 2560.
    ScriptedSizeEncoder encoder({11 * kMiB, kFeedbackImageMaxBytes, kMiB});
    const FeedbackImageFile out = orvane::test::runTask(
        compressFeedbackImage(paddedPngHeader(2000, 1000, 11 * kMiB), "a.gif", host, encoder));
    EXPECT_EQ(encoder.targets, (QList<ImageSize>{{2000, 1000}, {1500, 750}}));
    EXPECT_EQ(out.bytes, QByteArray(kFeedbackImageMaxBytes, 'b'));
    EXPECT_EQ(out.name, "a.png");
    EXPECT_EQ(out.attempts.size(), 2);
}

TEST(CompressFeedbackImage, NativeReplies)
{
    const QByteArray input = paddedPngHeader(3000, 2000, 11 * kMiB);
    const QVariantList nativeAttempts{QVariantMap{{"width", 1600}, {"height", 1067}, {"quality", 0.74}, {"bytes", 9e6}}};
    struct Row
    {
        std::function<QVariant(const QVariantMap &)> answer;
        QString name;          // empty: the PNG rounds ran
        qsizetype attempts = 0;
    };
    const QByteArray small("jpegbytes");
    // Any non-empty bytes are taken as the result: the extension defaults to jpg and an attempts
    // value that is no list is ignored. Empty bytes, a null reply and a HostChannelException all
    // lead to the PNG rounds.
    const Row rows[] = {
        {[&](const QVariantMap &) { return QVariantMap{{"bytes", small}, {"ext", "webp"}, {"attempts", nativeAttempts}}; },
         "pic.webp", 1},
        {[&](const QVariantMap &) { return QVariantMap{{"bytes", small}}; }, "pic.jpg", 0},
        {[&](const QVariantMap &) { return QVariantMap{{"bytes", small}, {"attempts", "many"}}; }, "pic.jpg", 0},
        {[](const QVariantMap &) { return QVariantMap{{"bytes", QByteArray()}}; }, {}},
        {[](const QVariantMap &) { return QVariant(); }, {}},
        {[](const QVariantMap &) -> QVariant { throw HostChannelException("EIO", std::nullopt); }, {}},
    };
    for (const Row &row : rows) {
        fakes::ScriptedHostChannel host;
        QVariantMap sent;
        host.on("compressChatImage", [&](const QVariantMap &args) {
            sent = args;
            return row.answer(args);
        });
        ScriptedSizeEncoder encoder({kMiB});
        const FeedbackImageFile out = orvane::test::runTask(compressFeedbackImage(input, "pic.png", host, encoder));
        if (row.name.isEmpty()) {
            // The letter 'a' shows that these bytes came from the encoder's first round and not
            // from the host.
            EXPECT_EQ(out.bytes, QByteArray(kMiB, 'a'));
            EXPECT_EQ(out.attempts.size(), 1);
        } else {
            EXPECT_EQ(out.bytes, small);
            EXPECT_EQ(out.name, row.name);
            EXPECT_EQ(out.attempts.size(), row.attempts);
            EXPECT_TRUE(encoder.targets.isEmpty());
        }
        // The full set of arguments the native side relies on. Compared as doubles below, so an
        // int and a double holding the same number match.
        const QVariantMap want{{"bytes", input},           {"max_bytes", 10485760}, {"long_edge", 2560},
                               {"quality", 0.82},          {"min_quality", 0.35},   {"quality_step", 0.08},
                               {"resume_quality", 0.5},    {"edge_scale", 0.75},    {"min_long_edge", 320},
                               {"max_rounds", 18}};
        // QMap returns its keys sorted, so this finds a missing or an extra argument whatever the
        // order of insertion.
        ASSERT_EQ(sent.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(sent.value(it.key()).toDouble(), it->toDouble()) << it.key().toStdString();
    }

    // Anything but a missing handler or a platform failure is not the fallback's business.
    fakes::ScriptedHostChannel broken;
    broken.on("compressChatImage", [](const QVariantMap &) -> QVariant { throw StateError("host went away"); });
    ScriptedSizeEncoder encoder({kMiB});
    EXPECT_THROW(orvane::test::runTask(compressFeedbackImage(input, "pic.png", broken, encoder)), StateError);
    fakes::ScriptedHostChannel badExt;
    // An extension of the wrong type is an error in the reply itself and is reported, unlike the
    // malformed attempts above.
    badExt.on("compressChatImage", [&](const QVariantMap &) { return QVariantMap{{"bytes", small}, {"ext", 3}}; });
    EXPECT_THROW(orvane::test::runTask(compressFeedbackImage(input, "pic.png", badExt, encoder)), FormatException);
}

// A file of a few megabytes that decodes to 1.6 GB: every decoder refuses it within the
// toolkit's allocation limit, that picture fails, and the next one shrinks as usual.
TEST(CompressFeedbackImage, DecompressionBombFailsAlone)
{
    const QByteArray bomb = decompressionBomb(40000, 11 * kMiB);
    ASSERT_GT(bomb.size(), kFeedbackImageMaxBytes);
    EXPECT_EQ(imageDimensions(bomb), (ImageSize{40000, 40000}));
    // The two encoders fail differently on the same bytes: this one throws, the other returns an
    // empty array.
    EXPECT_THROW(encodePngEntry(bomb, 2560, 2560), StateError);
    EXPECT_TRUE(encodeChatPngScaled(bomb, 2560, 2560).isEmpty());

    // The same host, without a handler, serves both the bomb and the good picture, so a failure
    // that left something behind would show in the second run.
    fakes::ScriptedHostChannel host;
    EXPECT_THROW(orvane::test::runTask(compressFeedbackImage(bomb, "bomb.png", host, defaultPngEncoder()),
                                       std::chrono::seconds(60)),
                 StateError);

    // 2,000 × 1,800 as a 24-bit bitmap is just over 10 MiB; as PNG it fits in one round.
    QImage picture(2000, 1800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 2000, 1800);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(240, 200, 120));
    painter.fillRect(picture.rect(), gradient);
    // Painting must end before the image is saved, so that the painter no longer holds it.
    painter.end();
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    // 2,000 × 1,800 × 3 bytes is 10,800,000, above the limit of 10,485,760; otherwise the bitmap
    // would go out unchanged and the encoder would not be tested.
    ASSERT_GT(bmp.size(), kFeedbackImageMaxBytes);
    const FeedbackImageFile out = orvane::test::runTask(
        compressFeedbackImage(bmp, "shot.bmp", host, defaultPngEncoder()), std::chrono::seconds(60));
    EXPECT_EQ(out.name, "shot.png");
    EXPECT_EQ(out.attempts, (QList<FeedbackCompressAttempt>{{2000, 1800, 0.82, out.bytes.size()}}));
    EXPECT_EQ(QImage::fromData(out.bytes).size(), QSize(2000, 1800));
}

} // namespace
} // namespace orvane::media
