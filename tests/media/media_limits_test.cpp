/*
 * Pins the exact edges of the media helpers: which sizes and durations are accepted, how values
 * become labels, and how large a frame a picture or clip gets. The checks return an optional
 * violation, so an empty result means the input passed and a filled one carries the message. The
 * calls take plain values and touch no files, so the tests share no state and can run in any
 * order.
 */
#include "media/media_geometry.h"
#include "media/media_labels.h"
#include "media/media_limits.h"

#include <gtest/gtest.h>

namespace orvane::media {
namespace {

TEST(MediaLimits, FileAndImageBoundaries)
{
    EXPECT_FALSE(checkMediaLimit("file", 104857600));
    const auto over = checkMediaLimit("file", 104857601);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->message(), QStringLiteral("文件过大（>100MB）"));
    // Zero bytes is refused as well, but with the text that states actual size and limit; one byte
    // over gets the shorter fixed text.
    const auto empty = checkMediaLimit("file", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message(), QStringLiteral("文件过大（实际 0 B，上限 100.0 MB）。"));

    EXPECT_FALSE(checkMediaLimit("image", 40000000)); // compressed later
    // Passing true applies the 30 MiB limit at once: 40000000 / 1048576 is 38.147, shown as 38.1
    // MB.
    const auto original = checkMediaLimit("image", 40000000, true);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->limit, 31457280);
    EXPECT_EQ(original->message(), QStringLiteral("图片过大（实际 38.1 MB，上限 30.0 MB）。"));
    EXPECT_FALSE(checkMediaLimit("image", 31457280, true));

    EXPECT_FALSE(checkCompressedImageLimit(5242880));
    ASSERT_TRUE(checkCompressedImageLimit(5242881));
    EXPECT_TRUE(checkCompressedImageLimit(0));
}

TEST(MediaLimits, AvPreflight)
{
    struct Row
    {
        const char *kind;
        qint64 size;
        int dur, width, height;
        std::optional<QString> text;
    };
    // The duration limits are inclusive: 60 s of audio and 300 s of video pass, 61 s of audio does
    // not. One byte over the size limit still prints the same figure twice, because the label
    // keeps one decimal. The image row passes with zeros throughout, so this check leaves that
    // kind alone.
    const Row rows[] = {
        {"audio", 1000, 0, 0, 0, QStringLiteral("audio 须带 dur（秒）")},
        {"video", 1000, 10, 640, 0, QStringLiteral("video 须带 dur/width/height")},
        {"audio", 1000, 61, 0, 0, QStringLiteral("时长超出上限（audio ≤ 60s / video ≤ 300s）")},
        {"audio", 1000, 60, 0, 0, std::nullopt},
        {"video", 1000, 300, 640, 360, std::nullopt},
        {"video", 104857601, 10, 640, 360, QStringLiteral("视频过大（实际 100.0 MB，上限 100.0 MB）。")},
        {"audio", 10485761, 10, 0, 0, QStringLiteral("音频过大（实际 10.0 MB，上限 10.0 MB）。")},
        {"image", 0, 0, 0, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        const auto hit = checkAvPreflight(row.kind, row.size, row.dur, row.width, row.height);
        // A pass becomes nullopt so that it compares equal to a row without text.
        EXPECT_EQ(hit ? std::optional<QString>(hit->message()) : std::nullopt, row.text) << row.kind << row.dur;
    }
    EXPECT_FALSE(preferPathUpload("/tmp/a", 1048576));
    EXPECT_TRUE(preferPathUpload("/tmp/a", 1048577));
    // A blank path rules out path upload even above the size threshold.
    EXPECT_FALSE(preferPathUpload("  ", 1048577));
}

TEST(MediaLabels, SizesMarksAndKinds)
{
    EXPECT_EQ(formatByteSize(1023), "1023 B");
    EXPECT_EQ(formatByteSize(1024), "1.0 KB");
    EXPECT_EQ(formatByteSize(1048576), "1.0 MB");
    EXPECT_EQ(formatByteSize(-5), "0 B");
    EXPECT_EQ(formatDurationSeconds(12), QStringLiteral("12″"));
    EXPECT_EQ(fileTypeMark("jpeg"), "JPG");
    EXPECT_EQ(fileTypeMark("heic"), "HEIC");
    EXPECT_EQ(fileTypeMark("xyz"), "?");
    // Mark and tone are separate lookups: mpg shares the MP4 mark yet keeps the generic tone.
    EXPECT_EQ(fileTypeMark("mpg"), "MP4");
    EXPECT_EQ(fileToneOf("mpg"), FileTone::Generic);
    EXPECT_EQ(fileToneOf("xlsx"), FileTone::Sheet);
    EXPECT_TRUE(looksLikeVideo("clip.MOV"));
    EXPECT_TRUE(looksLikeVideo("noext", "Video/mp4"));
    EXPECT_FALSE(looksLikeVideo("a.mp3", "audio/mpeg"));
    EXPECT_TRUE(looksLikeAudio("a.opus"));
    EXPECT_EQ(replaceExt("C:\\pics\\photo.jpeg", "png"), "photo.png");
    // A leading dot belongs to the name, so the extension is appended instead of replacing
    // everything after the dot.
    EXPECT_EQ(replaceExt(".hidden", "png"), ".hidden.png");
    EXPECT_EQ(replaceExt("noext", "png"), "noext.png");
}

TEST(MediaGeometry, Frames)
{
    // The height cap is 60% of the last argument: 400 gives 240 here, and 100 gives 60 below. The
    // width is not scaled with the cut, and the flag turns true.
    EXPECT_EQ(imageFrameSize(100, 1000, 400, 400), (MediaFrame{100, 240, true}));
    EXPECT_EQ(imageFrameSize(0, 0, 400, 1000), (MediaFrame{260, 260, false}));
    EXPECT_EQ(imageFrameSize(0, 0, 400, 100), (MediaFrame{260, 60, true}));
    EXPECT_EQ(imageFrameSize(1000, 500, 400, 1000), (MediaFrame{260, 130, false}));
    // Without a known size the clip gets a 16:9 frame: 260 * 9 / 16 = 146.25.
    EXPECT_EQ(videoFrameSize(0, 0, 400, 1000), (MediaFrame{260, 146.25, false}));
    // Tall video: the whole clip scaled to the height cap.
    EXPECT_EQ(videoFrameSize(1080, 1920, 400, 200), (MediaFrame{1080 * 100.0 / 1920, 100, false}));
    // Both sides shrink by the same factor and the flag survives; a cap of zero leaves the frame
    // unchanged.
    EXPECT_EQ(clampMediaFrame({260, 130, true}, 130), (MediaFrame{130, 65, true}));
    EXPECT_EQ(clampMediaFrame({260, 130, false}, 0), (MediaFrame{260, 130, false}));
    EXPECT_DOUBLE_EQ(audioBubbleWidth(90, 500), 300);
    EXPECT_DOUBLE_EQ(audioBubbleWidth(0, 500), 60);
    EXPECT_DOUBLE_EQ(audioBubbleWidth(10, -1), 0);
    EXPECT_DOUBLE_EQ(mediaCardWidth(500), 360);
    EXPECT_DOUBLE_EQ(clampMediaWidth(-3, 100), 0);
    EXPECT_DOUBLE_EQ(clampMediaWidth(300, 100), 100);
}

} // namespace
} // namespace orvane::media
