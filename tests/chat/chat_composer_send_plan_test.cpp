/*
 * Follows attachments from raw bytes to the draft and on to the sending steps. The byte tests
 * cover image recognition and turning a DIB into a BMP file; dskPlanSend sorts paths into images
 * and files, and mergeDskDraft adds such lists to a draft under caps that come back as notices.
 * The runner tests drive coroutines by hand, opening gates and processing events, to see how many
 * steps overlap.
 */
#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/dsk_send_plan.h"
#include "chat/composer/run_with_concurrency.h"
#include "core/async/one_shot.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Sixteen bytes, the length of the head that dskPlanSend keeps of an image. The first eight are
// already enough to be recognised as a PNG.
const QByteArray kPngHead = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// Builds the 12 bytes of RIFF, length and WEBP, then pads with x up to the size. The zero bytes
// are made by count because a plain literal would end at the first of them.
QByteArray webp(int size)
{
    QByteArray bytes = QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WEBP");
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes.left(size);
}

TEST(ChatComposerImageBytes, RecognisesImagesByTheirFirstBytes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool image;
    };
    // A matching start is not enough: "BM" alone is refused, and so are seven bytes of a PNG,
    // while eight bytes pass. WEBP needs one byte more than its 12-byte header. The WAVE row is
    // also 13 bytes long, so it is refused for its tag and not for its length.
    const Case cases[] = {
        {"two bytes", QByteArray("BM"), false},
        {"seven bytes of a PNG signature", kPngHead.left(7), false},
        {"PNG", kPngHead.left(8), true},
        {"JPEG", QByteArray::fromHex("ffd8ffe000104a46"), true},
        {"GIF", QByteArray("GIF89a\1\0", 8), true},
        {"BMP", QByteArray("BM") + QByteArray(6, '\0'), true},
        {"WEBP of 12 bytes", webp(12), false},
        {"WEBP of 13 bytes", webp(13), true},
        {"RIFF that is no WEBP", QByteArray("RIFF") + QByteArray(4, '\0') + QByteArray("WAVEx"), false},
        {"PDF", QByteArray("%PDF-1.7\n"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composerBytesLookLikeImage(c.bytes), c.image) << c.name;
}

// Fills in only the header fields that decide where the pixels start and leaves the rest zero,
// width and height included. The pixels argument counts everything after the header, palette and
// masks too. Header and pixels together must reach 36 bytes, since the last field is written at
// offset 32.
QByteArray dibHeader(quint32 headerSize, quint16 bits, quint32 compression, quint32 coloursUsed, int pixels)
{
    QByteArray dib(headerSize + pixels, '\0');
    qToLittleEndian<quint32>(headerSize, dib.data());
    qToLittleEndian<quint16>(bits, dib.data() + 14);
    qToLittleEndian<quint32>(compression, dib.data() + 16);
    qToLittleEndian<quint32>(coloursUsed, dib.data() + 32);
    return dib;
}

TEST(ChatComposerImageBytes, DibBecomesABmpWithThePixelOffsetPastThePalette)
{
    struct Case
    {
        const char *name;
        QByteArray dib;
        std::optional<quint32> offset;
    };
    // The offset is 14 for the file header, plus the DIB header, plus the palette or masks. At 8
    // bits a colour count of 0 means all 256 entries of 4 bytes, hence 1024; three used colours
    // take 12. Three bit-field masks also take 12 after a 40-byte header, but a 124-byte header
    // already holds them. With only 100 bytes after the header, a 1024-byte palette cannot fit, so
    // there is no result.
    const Case cases[] = {
        {"8 bits, palette of 256", dibHeader(40, 8, 0, 0, 1100), 14 + 40 + 1024},
        {"4 bits, 3 colours used", dibHeader(40, 4, 0, 3, 64), 14 + 40 + 12},
        {"32 bits with bit-field masks", dibHeader(40, 32, 3, 0, 64), 14 + 40 + 12},
        {"version-5 header with masks inside", dibHeader(124, 32, 3, 0, 64), 14 + 124},
        {"24 bits", dibHeader(40, 24, 0, 0, 64), 14 + 40},
        {"palette past the block", dibHeader(40, 8, 0, 0, 100), std::nullopt},
        {"header smaller than 40", dibHeader(12, 24, 0, 0, 64), std::nullopt},
        {"header larger than the block", dibHeader(124, 24, 0, 0, 0).left(100), std::nullopt},
        {"fewer than 40 bytes", QByteArray(39, '\0'), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QByteArray> bmp = dibToBmp(c.dib);
        // Has to stop the test on a mismatch, because the checks below dereference the expected
        // offset.
        ASSERT_EQ(bmp.has_value(), c.offset.has_value()) << c.name;
        if (!bmp)
            continue;
        EXPECT_TRUE(bmp->startsWith("BM")) << c.name;
        // A BMP file header holds the whole file's size at byte 2, zeros at 6 and the pixel offset
        // at 10, all little-endian. The DIB follows unchanged from byte 14.
        EXPECT_EQ(qFromLittleEndian<quint32>(bmp->constData() + 2), quint32(c.dib.size() + 14)) << c.name;
        EXPECT_EQ(qFromLittleEndian<quint32>(bmp->constData() + 6), 0u) << c.name;
        EXPECT_EQ(qFromLittleEndian<quint32>(bmp->constData() + 10), *c.offset) << c.name;
        EXPECT_EQ(bmp->mid(14), c.dib) << c.name;
    }
}

TEST(ChatComposerDraft, BaseNames)
{
    // Both kinds of slash separate folders on any platform. A path that ends in one has no last
    // part, and the name becomes "file".
    EXPECT_EQ(dskBaseName(QStringLiteral("C:\\Users\\me\\photo.png")), QStringLiteral("photo.png"));
    EXPECT_EQ(dskBaseName(QStringLiteral("/home/me/a b.txt")), QStringLiteral("a b.txt"));
    EXPECT_EQ(dskBaseName(QStringLiteral("/home/me/")), QStringLiteral("file"));
    EXPECT_EQ(dskBaseName(QStringLiteral("C:\\dir\\")), QStringLiteral("file"));
    EXPECT_EQ(dskBaseName(QStringLiteral("plain")), QStringLiteral("plain"));
}

// Numbered ids let the merge tests tell which entries survived and in what order.
WinComposerImage draftImage(int i)
{
    return {QStringLiteral("img-%1").arg(i), kPngHead, QStringLiteral("%1.png").arg(i), QString(), 16};
}

WinComposerFile draftFile(int i)
{
    return {QStringLiteral("file-%1").arg(i), QStringLiteral("%1.txt").arg(i), QStringLiteral("/d/%1.txt").arg(i), 10};
}

DskImageSend droppedImage(int i, qint64 size = 100)
{
    return {QStringLiteral("new%1.png").arg(i), kPngHead, QStringLiteral("/d/new%1.png").arg(i), size};
}

DskFileSend droppedFile(int i, qint64 size = 100)
{
    return {QStringLiteral("new%1.txt").arg(i), QStringLiteral("/d/new%1.txt").arg(i), size};
}

TEST(ChatComposerDraft, ImageMergeStopsAtNine)
{
    QList<WinComposerImage> existing;
    for (int i = 0; i < 7; ++i)
        existing.append(draftImage(i));
    // Entries whose bytes are no image are passed over without using up a place: seven existing
    // plus img-7 and img-8 make nine, and img-9 is cut off.
    WinComposerImage broken = draftImage(100);
    broken.bytes = QByteArray("%PDF-1.7 document");
    const QList<WinComposerImage> merged =
        mergeComposerImages(existing, {broken, draftImage(7), draftImage(8), draftImage(9)});
    ASSERT_EQ(merged.size(), 9);
    EXPECT_EQ(merged[7].id, QStringLiteral("img-7"));
    EXPECT_EQ(merged[8].id, QStringLiteral("img-8"));
}

TEST(ChatComposerDraft, MergeCapsAndLimitsBecomeNotices)
{
    const QString imageCap = QStringLiteral("最多添加 9 张图片");
    const QString attachmentCap = QStringLiteral("最多添加 20 个附件");
    const QString imageTooLarge = QStringLiteral("图片过大，已跳过");
    const QString fileTooLarge = QStringLiteral("文件过大（>100MB）");
    struct Case
    {
        const char *name;
        int images, files;
        QList<DskImageSend> newImages;
        QList<DskFileSend> newFiles;
        qsizetype expectImages, expectFiles;
        QStringList notices;
    };
    // Without a path the limit is 10 MiB, 10 × 1024 × 1024 = 10,485,760 bytes, and that size
    // itself still passes. The merge goes by the byteSize field, as the bytes here are only a
    // 16-byte head.
    const DskImageSend pastedAtLimit{QStringLiteral("paste.png"), kPngHead, QString(), 10'485'760};
    DskImageSend pastedOver = pastedAtLimit;
    pastedOver.byteSize += 1;
    // Images are taken before files. In the second row 3 + 16 leaves one of 20 places, which the
    // first new image fills, so the other image and both files are refused. Each notice appears
    // once however many entries it concerns. An image with a path is held to the 100 MiB file
    // limit, 104,857,600 bytes, instead of the pasted one.
    const Case cases[] = {
        {"8 images and 3 more", 8, 0, {droppedImage(1), droppedImage(2), droppedImage(3)}, {}, 9, 0, {imageCap}},
        {"3 images, 16 files, 2 images and 2 files dropped", 3, 16,
         {droppedImage(1), droppedImage(2)}, {droppedFile(1), droppedFile(2)}, 4, 16, {attachmentCap}},
        {"pasted image at the limit", 0, 0, {pastedAtLimit}, {}, 1, 0, {}},
        {"pasted image one byte over", 0, 0, {pastedOver}, {}, 0, 0, {imageTooLarge}},
        {"file at the limit", 0, 0, {}, {droppedFile(1, 104'857'600)}, 0, 1, {}},
        {"file one byte over", 0, 0, {}, {droppedFile(1, 104'857'601)}, 0, 0, {fileTooLarge}},
        {"two oversize files", 0, 0, {}, {droppedFile(1, 104'857'601), droppedFile(2, 200'000'000)}, 0, 0,
         {fileTooLarge}},
        {"an oversize image file does not stop the next", 0, 0, {droppedImage(1, 104'857'601), droppedImage(2)},
         {}, 1, 0, {fileTooLarge}},
        {"an empty file is left out quietly", 0, 0, {}, {droppedFile(1, 0)}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        QList<WinComposerImage> images;
        for (int i = 0; i < c.images; ++i)
            images.append(draftImage(i));
        QList<WinComposerFile> files;
        for (int i = 0; i < c.files; ++i)
            files.append(draftFile(i));
        const DskDraftUpdate update = mergeDskDraft(files, images, c.newFiles, c.newImages);
        EXPECT_EQ(update.images.size(), c.expectImages) << c.name;
        EXPECT_EQ(update.files.size(), c.expectFiles) << c.name;
        EXPECT_EQ(update.notices, c.notices) << c.name;
        EXPECT_EQ(update.images.mid(0, c.images), images) << c.name << ": the draft comes first, unchanged";
        EXPECT_EQ(update.files.mid(0, c.files), files) << c.name;
    }
}

TEST(ChatComposerDraft, SameFileTwiceGetsTwoIds)
{
    // Both entries share name, path and size, so the id needs something more than these to differ.
    // The repeat is kept, not merged away.
    const DskDraftUpdate update = mergeDskDraft({}, {}, {droppedFile(1), droppedFile(1)}, {});
    ASSERT_EQ(update.files.size(), 2);
    EXPECT_NE(update.files[0].id, update.files[1].id);
    EXPECT_TRUE(update.files[0].id.startsWith(QStringLiteral("file-100-")));
}

TEST(ChatComposerDraft, PlanTellsImagesFromFilesByExtensionAndContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The QFile closes when the lambda returns, so the bytes are on disk before the plan reads
    // them.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    const QByteArray png = kPngHead + QByteArray(100, 'p');
    const QString photo = write(QStringLiteral("photo.png"), png);
    const QString fakePhoto = write(QStringLiteral("photo.JPG"), QByteArray("%PDF-1.7\n") + QByteArray(50, 'd'));
    const QString notes = write(QStringLiteral("notes.txt"), QByteArray("hello"));
    const QString empty = write(QStringLiteral("empty.png"), QByteArray());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));

    // The path is trimmed before use, and a blank entry is skipped. The empty file, the folder
    // with an image's name and the missing file are left out without an error.
    const DskSendPlan plan = dskPlanSend({}, {QStringLiteral("  ") + photo + QStringLiteral(" "), fakePhoto, notes,
                                              empty, dir.filePath(QStringLiteral("folder.png")),
                                              dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("  ")});
    ASSERT_EQ(plan.images.size(), 1);
    // The plan carries only the first 16 bytes, but the size is that of the whole file, 116.
    EXPECT_EQ(plan.images[0], (DskImageSend{QStringLiteral("photo.png"), png.left(16), photo, png.size()}));
    ASSERT_EQ(plan.files.size(), 2);
    // An image extension over other content makes it an ordinary file. Its size is 9 + 50 = 59
    // bytes.
    EXPECT_EQ(plan.files[0], (DskFileSend{QStringLiteral("photo.JPG"), fakePhoto, 59}));
    EXPECT_EQ(plan.files[1].name, QStringLiteral("notes.txt"));
}

TEST(ChatComposerRunner, NeverMoreThanThreeAtOnceAndAllRunDespiteAFailure)
{
    struct Step
    {
        OneShot gate;
        bool started = false;
        bool ended = false;
    };
    // Sized once and never grown, so the gates stay at the same address while the coroutines wait
    // on them.
    std::vector<Step> steps(10);
    int running = 0;
    int peak = 0;
    QList<int> order;
    QList<ConcurrentStep> work;
    for (int i = 0; i < 10; ++i) {
        // The index is captured by value because the loop variable changes and ends before most
        // steps run. The captures live in the lambda object, not in the coroutine's frame, so that
        // object has to outlive the suspended step.
        work.append([&, i]() -> QCoro::Task<void> {
            steps[i].started = true;
            order.append(i);
            // Counted before the first suspension, so the peak includes every step that is waiting
            // at its gate.
            peak = std::max(peak, ++running);
            co_await steps[i].gate.wait();
            --running;
            steps[i].ended = true;
            // Thrown after the step has marked itself ended, so the failure can be told apart from
            // a step that never finished. The run must neither report it nor stop.
            if (i == 0)
                throw StateError(QStringLiteral("发送失败"));
        });
    }
    Started<void> run(runWithConcurrency(work));
    // No events have been processed yet: the first three steps start at once and wait, and the
    // fourth needs one of them to finish.
    EXPECT_EQ(running, 3);
    // Each round opens the gates of steps that have started, which frees workers for the next
    // ones. The limit of 50 rounds turns a stuck run into a failed assertion instead of an endless
    // loop.
    for (int round = 0; round < 50 && !run.done(); ++round) {
        for (Step &step : steps)
            if (step.started && !step.gate.settled())
                step.gate.settle();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(run.done());
    EXPECT_FALSE(run.error());
    EXPECT_EQ(peak, 3);
    // Steps are taken in list order, whatever happened to the earlier ones.
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (const Step &step : steps)
        EXPECT_TRUE(step.ended);
}

TEST(ChatComposerRunner, OneStepOneWorkerAndNoStepsAtOnce)
{
    int calls = 0;
    runTask(runWithConcurrency({[&]() -> QCoro::Task<void> {
        ++calls;
        co_return;
    }}));
    EXPECT_EQ(calls, 1);
    Started<void> none(runWithConcurrency({}));
    // An empty list completes without a turn of the event loop, so a caller with nothing to send
    // does not hang.
    EXPECT_TRUE(none.done());
}

} // namespace
} // namespace orvane::test
