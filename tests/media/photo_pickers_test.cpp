/*
 * Follows a picked file or video from a host channel's reply to the values the app works with, and
 * on to the reading of its bytes. The first tests script the channel or hand literal reply maps
 * straight to the two parsing functions; the desktop tests run the same pickers over the desktop
 * channel, with scripted dialogs choosing real files in a temporary folder. A file reply has two
 * forms, a path with a size or the bytes themselves. A reply that offers nothing usable counts as
 * no pick, while bytes where they are forbidden throw.
 */
#include "scripted_file_dialogs.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/files/file_dialog_port.h"
#include "media/host_channel.h"
#include "media/media_workers.h"
#include "media/pictures_folder/photo_pickers.h"
#include "media/files/picked_file_reading.h"
#include "media/video/video_transcoder.h"
#include "media_fakes.h"
#include "run_task.h"

#include "core/transport/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using media::fakes::ScriptedHostChannel;

// Each value keeps its own type inside its QVariant, which the callers depend on: 12.9 stays a
// double and "12" stays text, so the parsers can be tested on the type as well as the value. A
// repeated key would keep its last value.
QVariantMap reply(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return map;
}

TEST(PhotoPickers, AnAcceptTextForImagesPicksPhotosAndAnyOtherPicksFiles)
{
    // One entry that is no image is enough to leave the photo picker: the .pdf after image/png
    // sends the whole text to pickFile, and so does having no accept text.
    const struct
    {
        std::optional<QString> accept;
        const char *method;
    } cases[] = {
        {QStringLiteral(".pdf"), "pickFile"},
        {QStringLiteral("image/png"), "pickPhoto"},
        {QStringLiteral("image/png,.pdf"), "pickFile"},
        {std::nullopt, "pickFile"},
    };
    for (const auto &c : cases) {
        ScriptedHostChannel channel;
        QVariantMap asked;
        // Both methods get the same answer, so a wrong choice shows up in channel.calls and not as
        // a call nobody scripted. The lambda keeps the arguments for the checks below, by
        // reference, so asked must be alive while the picker runs.
        const auto answer = [&asked](const QVariantMap &arguments) {
            asked = arguments;
            return QVariant(); // cancelled
        };
        channel.on(QStringLiteral("pickFile"), answer);
        channel.on(QStringLiteral("pickPhoto"), answer);
        EXPECT_EQ(runTask(pickLocalFile(channel, c.accept)), std::nullopt);
        EXPECT_EQ(channel.calls, QStringList{QString::fromLatin1(c.method)}) << c.accept.value_or("(none)").toStdString();
        // The key is sent even when there is no accept text. It needs its own check, because
        // value() on a missing key also reads as empty text and the next comparison would pass.
        EXPECT_TRUE(asked.contains(QStringLiteral("accept")));
        EXPECT_EQ(asked.value(QStringLiteral("accept")).toString(), c.accept.value_or(QString()));
    }
}

TEST(PhotoPickers, FileRepliesAreReadInTheirTwoForms)
{
    const QByteArray bytes("PNG!");
    // The path form needs a numeric size above 0: 12.9 is cut to 12, while "12" as text is refused
    // although QVariant could convert it. With an empty path the bytes carry the file, the size
    // stays 0 and an empty mime equals one left out. Bytes must be a byte array; a list of numbers
    // gives no pick, and neither does a missing or empty name.
    const struct
    {
        const char *label;
        QVariant reply;
        std::optional<PickedLocalFile> expected;
    } cases[] = {
        {"cancelled", QVariant(), std::nullopt},
        {"not a map", QVariant(QStringLiteral("a.png")), std::nullopt},
        {"path and size", reply({{"name", "a.pdf"}, {"path", "/p/a.pdf"}, {"size", 5}, {"mime", "application/pdf"}}),
         PickedLocalFile{"a.pdf", "/p/a.pdf", 5, std::nullopt, QStringLiteral("application/pdf")}},
        {"size 0", reply({{"name", "a.pdf"}, {"path", "/p/a.pdf"}, {"size", 0}}), std::nullopt},
        {"size 12.9", reply({{"name", "a"}, {"path", "/p/a"}, {"size", 12.9}}), PickedLocalFile{"a", "/p/a", 12}},
        {"size as text", reply({{"name", "a"}, {"path", "/p/a"}, {"size", "12"}}), std::nullopt},
        {"empty path, bytes", reply({{"name", "b.png"}, {"path", ""}, {"bytes", bytes}, {"mime", ""}}),
         PickedLocalFile{"b.png", "", 0, bytes}},
        {"bytes as a list", reply({{"name", "b.png"}, {"bytes", QVariantList{1, 2}}}), std::nullopt},
        {"no name", reply({{"path", "/p/a"}, {"size", 3}}), std::nullopt},
        {"empty name", reply({{"name", ""}, {"bytes", bytes}}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pickedFileFromChannel(c.reply), c.expected) << c.label;
}

TEST(PhotoPickers, BytesBesideAPathOrInAVideoReplyAreRefused)
{
    // The refusal is an exception and not an empty result, so it can't be mistaken for a cancelled
    // pick. The catch checks the message, which EXPECT_THROW could not do.
    try {
        pickedFileFromChannel(reply({{"name", "big.iso"}, {"path", "/p/big.iso"}, {"size", 9}, {"bytes", QByteArray("x")}}));
        ADD_FAILURE() << "a path with bytes must be refused";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("大文件通道不得回传字节"));
    }
    try {
        // The bytes entry holds an invalid QVariant: for a video the presence of the key is enough
        // to refuse the reply, whatever its value.
        pickedVideoFromChannel(reply({{"name", "v.mp4"}, {"path", "/p/v.mp4"}, {"size", 9}, {"bytes", QVariant()}}));
        ADD_FAILURE() << "a video reply with bytes must be refused";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("视频通道不得回传字节"));
    }
}

TEST(PhotoPickers, VideoRepliesKeepTrimmedNamesAndPathsWithASize)
{
    // Trimming comes before the blank test, so a name of two spaces is as good as none. A size of
    // 7.5 is cut to 7, and a path given as the number 5 is refused, not turned into text.
    const struct
    {
        const char *label;
        QVariant reply;
        std::optional<PickedVideoFile> expected;
    } cases[] = {
        {"cancelled", QVariant(), std::nullopt},
        {"whole", reply({{"name", " v.mp4 "}, {"path", " /p/v.mp4 "}, {"size", 7.5}, {"mime", "video/mp4"}}),
         PickedVideoFile{"v.mp4", "/p/v.mp4", 7, QStringLiteral("video/mp4")}},
        {"blank name", reply({{"name", "  "}, {"path", "/p/v.mp4"}, {"size", 7}}), std::nullopt},
        {"no size", reply({{"name", "v"}, {"path", "/p/v.mp4"}}), std::nullopt},
        {"path not text", reply({{"name", "v"}, {"path", 5}, {"size", 7}}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pickedVideoFromChannel(c.reply), c.expected) << c.label;
}

TEST(PhotoPickers, ByteCountsAndReadsFollowTheForm)
{
    // A negative size counts as 0, so -4 can't lower a sum. In the bytes form the length of the
    // bytes counts and the size field is ignored: "abc" gives 3 beside a size of 0.
    EXPECT_EQ(pickedByteCount(PickedLocalFile{"a", "/p/a", -4}), 0);
    EXPECT_EQ(pickedByteCount(PickedLocalFile{"a", "/p/a", 12}), 12);
    EXPECT_EQ(pickedByteCount(PickedLocalFile{"a", "", 0, QByteArray("abc")}), 3);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("a.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("on disk");
    // Writes are buffered, so the file must be closed before another reader can count on finding
    // its content.
    file.close();
    // The watch has to exist before the first read. Its labels are checked after the empty path
    // and again after the real one, which ties the single entry to the second read.
    media::WorkerWatch watch;
    EXPECT_EQ(runTask(readLocalFileBytes(QString())), QByteArray());
    EXPECT_TRUE(watch.labels().isEmpty()) << "an empty path starts no worker";
    EXPECT_EQ(runTask(readLocalFileBytes(file.fileName())), QByteArray("on disk"));
    EXPECT_EQ(watch.labels(), QStringList{QStringLiteral("readLocalFileBytes")});
    // A file that is gone throws, where an empty path gives empty bytes, so a caller can tell the
    // two apart.
    EXPECT_THROW(runTask(readLocalFileBytes(folder.filePath(QStringLiteral("gone")))), Failure);
}

TEST(DesktopPickers, TheDialogIsFilteredFromTheAcceptTextAndTheReplyIsThePathForm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The QFile goes out of scope on return, which flushes and closes it; the dialog therefore
    // hands out a path whose content and size are complete.
    const auto make = [&folder](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // The test keeps its own share of the dialogs, so that it can change the chosen files and read
    // the requests while the channel is using them.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    media::DesktopPhotoChannel channel(dialogs, folder.path());

    dialogs->chosen = {make(QStringLiteral("doc.pdf"), "%PDF-1.7")};
    const std::optional<PickedLocalFile> picked =
        runTask(pickLocalFile(channel, QStringLiteral("image/png,image/jpeg,.webp")));
    ASSERT_EQ(dialogs->requests.size(), 1);
    const FileDialogRequest asked = dialogs->requests.first();
    EXPECT_EQ(asked.title, QStringLiteral("选择图片"));
    EXPECT_FALSE(asked.allowMultiple);
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("图片 (")));
    // Three accept entries give four patterns, since image/jpeg stands for both .jpg and .jpeg.
    for (const char *glob : {"*.png", "*.jpg", "*.jpeg", "*.webp"})
        EXPECT_TRUE(asked.filter.contains(QLatin1String(glob))) << asked.filter.toStdString();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->path, dialogs->chosen.first());
    // The text %PDF-1.7 is 8 bytes long. The mime checked below describes the chosen file, a PDF,
    // although the dialog was asked for pictures.
    EXPECT_EQ(picked->size, 8);
    EXPECT_EQ(picked->bytes, std::nullopt);
    EXPECT_EQ(picked->mime, QStringLiteral("application/pdf"));

    // A file of 0 bytes comes back as no pick, just as a cancelled dialog does.
    dialogs->chosen = {make(QStringLiteral("empty.txt"), {})};
    EXPECT_EQ(runTask(pickLocalFile(channel, QStringLiteral(".txt"))), std::nullopt) << "an empty file";
    dialogs->chosen = {};
    EXPECT_EQ(runTask(pickLocalFile(channel, QStringLiteral(".txt"))), std::nullopt) << "cancelled";

    // Four dots and ftypisom make the 12 bytes that the size check expects.
    dialogs->chosen = {make(QStringLiteral("clip.mp4"), "....ftypisom")};
    const std::optional<PickedVideoFile> video = runTask(pickVideoFile(channel, QStringLiteral("video/*")));
    EXPECT_EQ(dialogs->requests.last().title, QStringLiteral("选择视频"));
    EXPECT_TRUE(dialogs->requests.last().filter.contains(QLatin1String("*.mp4"))) << dialogs->requests.last().filter.toStdString();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->name, QStringLiteral("clip.mp4"));
    EXPECT_EQ(video->size, 12);
}

// A video is sent only transcoded: the video dialog offers only the containers the transcoder
// opens, a camcorder's .mts among them, and none of the system's other video suffixes.
TEST(DesktopPickers, TheVideoDialogOffersOnlyWhatTheTranscoderOpens)
{
    const QString filter = fileDialogFilterForAccept(QStringLiteral("video/*,.mp4,.mov,.m4v,.webm,.3gp,.avi,.mkv"));
    const QStringList suffixes = media::ffmpegVideoSuffixes();
    // The filter reads as a label followed by patterns in brackets. Without a bracket indexOf
    // gives -1 and the cut below would start at 0, taking the label for a pattern; hence the
    // assertion.
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    ASSERT_GE(open, 0) << filter.toStdString();
    // chopped(1) drops the closing bracket, so a filter ending in (*.mp4 *.mkv) becomes the two
    // patterns *.mp4 and *.mkv.
    const QStringList patterns = filter.mid(open + 1).chopped(1).split(QLatin1Char(' '));
    // mid(2) strips the star and the dot: *.mts is looked up as mts.
    for (const QString &pattern : patterns)
        EXPECT_TRUE(suffixes.contains(pattern.mid(2))) << pattern.toStdString();
    for (const char *glob : {"*.mp4", "*.mkv", "*.mts", "*.ts", "*.flv", "*.mpg", "*.wmv", "*.ogv"})
        EXPECT_TRUE(patterns.contains(QLatin1String(glob))) << glob;
    EXPECT_EQ(fileDialogFilterForAccept(QStringLiteral("video/x-matroska")), QStringLiteral("文件 (*.mkv)"));
}

TEST(DesktopPickers, WithoutDialogsThePickersAndTheUnservedMethodsAnswerMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty dialogs pointer is a valid way to build the channel; the picker then fails with
    // HostChannelMissing, which differs from a cancelled pick.
    media::DesktopPhotoChannel channel({}, folder.path());
    EXPECT_THROW(runTask(pickLocalFile(channel, QStringLiteral(".pdf"))), media::HostChannelMissing);
    for (const char *method : {"appFilesDir", "compressChatImage", "openAppSettings", "openLocalFile"})
        EXPECT_THROW(runTask(channel.invoke(QString::fromLatin1(method), {})), media::HostChannelMissing) << method;
    EXPECT_EQ(media::desktopPhotoChannel().name(), QStringLiteral("ovix/photo"));
    EXPECT_THROW(runTask(media::desktopPhotoChannel().invoke(QStringLiteral("appFilesDir"), {})),
                 media::HostChannelMissing)
        << "the caches keep their own fallback root";
}

} // namespace
} // namespace orvane::test
