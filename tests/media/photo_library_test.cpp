/*
 * Tests the photo library, the avatar and sticker encoders and the QR album through the host
 * channel they share. The PicturesHome tests run the desktop channel on real files below a
 * temporary HOME, so listing order, links, permissions and name clashes come from the file system.
 * The other channel tests script the replies instead, to pin how odd or failing answers are turned
 * into results. Ids from listRecent are the handles for the later thumbnail, original and encode
 * calls, so those tests list first.
 */
#include "../desktop/scoped_env.h"
#include "media/host_channel.h"
#include "media/pictures/avatar_encode.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/photo_library.h"
#include "media/pictures_folder/qr_album.h"
#include "media_fakes.h"
#include "run_task.h"

#include "core/base/brand.h"
#include "core/transport/errors.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QVariantList>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orvane::test {
namespace {

using media::fakes::ScriptedHostChannel;

QByteArray imageBytes(int width, int height, const char *format, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// The CRC-32 that ends a PNG chunk, computed bit by bit. The register starts with all bits set and
// is inverted at the end; leaving out either step gives a checksum that PNG readers reject.
quint32 pngCrc(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// Lays out length, type, body and checksum. The length counts the body alone, while the checksum
// covers type and body, which is why those two are joined first.
QByteArray pngChunk(const char *type, const QByteArray &body)
{
    QByteArray length(4, '\0'), crc(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), length.data());
    const QByteArray typed = QByteArray(type) + body;
    qToBigEndian<quint32>(pngCrc(typed), crc.data());
    return length + typed + crc;
}

// A few hundred bytes that declare a 30000 by 30000 RGBA picture (3.6 GB decoded).
QByteArray decompressionBomb()
{
    // Width and height take bytes 0 to 7, big-endian. The last three bytes stay 0, which selects
    // the standard compression and filter methods and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(30000, header.data());
    qToBigEndian<quint32>(30000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    // qCompress puts a 4-byte length of its own before the zlib data, and PNG has no place for it.
    // The 4096 bytes inside do not fill even one row, which would need 30000 * 4 = 120000 bytes
    // and a filter byte.
    const QByteArray rows = qCompress(QByteArray(4096, '\0')).mid(4); // a zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows) +
           pngChunk("IEND", {});
}

// Sets the modification time explicitly, since the library orders by it and files written in quick
// succession could tie. The assertions return from this helper alone; the calling test goes on
// after a failure.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes first. A write that reached the disk after setFileTime would move
    // the time back to now.
    file.close();
    // ReadWrite keeps the content, whereas opening with WriteOnly again would truncate the file.
    // setFileTime needs an open file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// A temporary HOME whose Pictures folder is the library and album, as on a user's desktop.
class PicturesHome : public ::testing::Test
{
protected:
    QString pictures() const { return QDir(home.path()).filePath(QStringLiteral("Pictures")); }

    // Declaration order matters from here on: the directory must exist before HOME points to it,
    // and HOME must be set before the channel is built. Destruction runs in reverse, so the
    // environment is restored before the directory goes.
    QTemporaryDir home;
    // Lies beyond HOME and holds the targets of the symbolic links.
    QTemporaryDir outside;
    ScopedEnv homeEnv{"HOME", home.path().toUtf8()};
    // Keeps settings in the developer's real config directory from taking part in the lookup of
    // the Pictures folder.
    ScopedEnv configEnv{"XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8()};
    media::DesktopPhotoChannel channel; // the Pictures folder of HOME
    IoPhotoLibrary library{channel};
};

// Thirty photos make one full page of 24 and a rest of 6, so offset 24 must carry on where the
// first page ended and offset 30 must give an empty list.
TEST_F(PicturesHome, RecentPhotosComeNewestFirstInPagesOf24WithoutLinksOrImpostors)
{
    ASSERT_TRUE(QDir().mkpath(pictures() + QStringLiteral("/Trips")));
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    QStringList newestFirst;
    // 7 and 30 share no factor, so (i * 7) % 30 gives each number from 0 to 29 once: names never
    // clash and do not follow the times. Every third photo goes into the subfolder, which shows
    // that subfolders are listed too.
    for (int i = 0; i < 30; ++i) {
        // Names and formats mixed, so only the times can give the order.
        const QString name = QStringLiteral("%1photo%2.%3")
                                 .arg(i % 3 == 0 ? QStringLiteral("Trips/") : QString())
                                 .arg((i * 7) % 30)
                                 .arg(i % 2 ? QStringLiteral("png") : QStringLiteral("jpg"));
        writeFile(QDir(pictures()).filePath(name), imageBytes(40, 30, i % 2 ? "PNG" : "JPEG"), base.addSecs(60 * i));
        // Later photos get later times, a minute apart, so prepending builds the expected order.
        newestFirst.prepend(QDir(pictures()).filePath(name));
    }
    // Newer than every photo, yet neither is one of the library's images.
    writeFile(QDir(pictures()).filePath(QStringLiteral("notes.jpg")), "just some words", base.addDays(5));
    // Reachable from Pictures both by a link to the file and by a link to its folder. Its time is
    // the latest of all, so following either link would put it at the head of the first page.
    const QString target = outside.filePath(QStringLiteral("secret.png"));
    writeFile(target, imageBytes(10, 10, "PNG"), base.addDays(6));
    ASSERT_TRUE(QFile::link(target, QDir(pictures()).filePath(QStringLiteral("linked.png"))));
    ASSERT_TRUE(QFile::link(outside.path(), QDir(pictures()).filePath(QStringLiteral("linked-folder"))));

    EXPECT_EQ(runTask(library.checkPermission()), PhotoPermission::Granted);
    const QList<PhotoAsset> first = runTask(library.listRecent(0));
    const QList<PhotoAsset> second = runTask(library.listRecent(24));
    ASSERT_EQ(first.size(), 24);
    ASSERT_EQ(second.size(), 6);
    EXPECT_TRUE(runTask(library.listRecent(30)).isEmpty());

    const QList<PhotoAsset> all = first + second;
    QSet<QString> ids;
    for (int at = 0; at < all.size(); ++at) {
        const QString &id = all.at(at).id;
        ids.insert(id);
        EXPECT_FALSE(id.contains(QLatin1Char('/')) || id.contains(QStringLiteral("photo"))) << "an id is no path";
        // Each id opens the photo of its rank.
        const std::optional<PickedOriginal> original = runTask(library.loadOriginal(id));
        ASSERT_TRUE(original);
        QFile expected(newestFirst.at(at));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(original->bytes, expected.readAll()) << at;
        EXPECT_EQ(original->name, QFileInfo(newestFirst.at(at)).fileName());
    }
    // Thirty different ids over both pages mean that no photo was repeated or lost at the page
    // border.
    EXPECT_EQ(ids.size(), 30);

    const std::optional<QByteArray> thumbnail = runTask(library.loadThumbnail(first.first().id));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(QImage::fromData(*thumbnail).size(), QSize(40, 30)) << "small photos are not blown up";
    // An id that no listing handed out raises an exception, unlike a listed photo that cannot be
    // decoded, which gives nullopt.
    EXPECT_THROW(runTask(library.loadThumbnail(QStringLiteral("not-listed"))), HostChannelException);
    EXPECT_THROW(runTask(library.openAppSettings()), media::HostChannelMissing);
}

// The bomb must fail with nullopt in the thumbnail and avatar paths, and the ordinary picture
// listed beside it must still work in each of them.
TEST_F(PicturesHome, ADecompressionBombFailsOnlyItself)
{
    ASSERT_TRUE(QDir().mkpath(pictures()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeFile(QDir(pictures()).filePath(QStringLiteral("bomb.png")), decompressionBomb(), now);
    // One minute older than the bomb, which fixes the order: index 0 is the bomb and index 1 is
    // this picture.
    writeFile(QDir(pictures()).filePath(QStringLiteral("wide.png")), imageBytes(1200, 600, "PNG"), now.addSecs(-60));

    const QList<PhotoAsset> listed = runTask(library.listRecent(0));
    ASSERT_EQ(listed.size(), 2) << "the bomb looks like a PNG and is listed";
    EXPECT_EQ(runTask(library.loadThumbnail(listed.at(0).id)), std::nullopt);
    EXPECT_EQ(runTask(encodeAvatarFromId(channel, listed.at(0).id)), std::nullopt);
    // The same bytes without the channel, so the decoder's own limit is tested as well.
    EXPECT_EQ(avatarTiersFromImageBytes(decompressionBomb()), std::nullopt);

    const std::optional<QByteArray> thumbnail = runTask(library.loadThumbnail(listed.at(1).id));
    ASSERT_TRUE(thumbnail);
    // The longer side is brought down to 256 and the ratio kept: 600 * 256 / 1200 = 128. The
    // sticker below does the same with 512, giving 512 by 256.
    EXPECT_EQ(QImage::fromData(*thumbnail).size(), QSize(256, 128));
    const std::optional<AvatarTiers> tiers = runTask(encodeAvatarFromId(channel, listed.at(1).id));
    ASSERT_TRUE(tiers);
    // validateAvatarTiers returns the problem it finds, so nullopt is the good outcome.
    EXPECT_EQ(validateAvatarTiers(*tiers), std::nullopt);
    const std::optional<StickerEncoded> sticker = runTask(encodeStickerFromId(channel, listed.at(1).id));
    ASSERT_TRUE(sticker);
    EXPECT_EQ(QImage::fromData(sticker->png, "PNG").size(), QSize(512, 256));
}

TEST_F(PicturesHome, SavingTwiceKeepsBothAndAFailureReadsAsTheRetryText)
{
    // Two colours give different bytes, so an overwritten or swapped file shows up when both are
    // read back.
    const QByteArray first = imageBytes(8, 8, "PNG", Qt::red), second = imageBytes(8, 8, "PNG", Qt::blue);
    // The test makes no Pictures folder beforehand, so the first save has to work without one.
    const QrAlbumResult saved = runTask(saveQrPng(channel, first, QStringLiteral("x.png")));
    const QrAlbumResult again = runTask(saveQrPng(channel, second, QStringLiteral("x.png")));
    EXPECT_EQ(saved, (QrAlbumResult{true, false, QStringLiteral("x.png"), std::nullopt}));
    EXPECT_EQ(again, (QrAlbumResult{true, false, QStringLiteral("x-2.png"), std::nullopt}));
    for (const auto &[name, bytes] : {std::pair{QStringLiteral("x.png"), first}, std::pair{QStringLiteral("x-2.png"), second}}) {
        QFile file(QDir(pictures()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), bytes);
    }
    // The outcome shared by the failures below: not saved, not denied, no name, and the text that
    // asks the user to try again.
    const QrAlbumResult failed{false, false, std::nullopt, QStringLiteral("保存失败，请重试")};
    // A name that would climb out of the album is refused, with the same text as an ordinary
    // failure.
    EXPECT_EQ(runTask(saveQrPng(channel, first, QStringLiteral("../x.png"))), failed);

    // An album that cannot take files: a file in the folder's place, then a read-only folder.
    QTemporaryDir elsewhere;
    const QString occupied = elsewhere.filePath(QStringLiteral("Pictures"));
    writeFile(occupied, "a file", QDateTime::currentDateTimeUtc());
    media::DesktopPhotoChannel blocked({}, occupied);
    EXPECT_EQ(runTask(saveQrPng(blocked, first, QStringLiteral("y.png"))), failed);

    ASSERT_TRUE(QFile::setPermissions(pictures(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QrAlbumResult readOnly = runTask(saveQrPng(channel, first, QStringLiteral("z.png")));
    // Write permission comes back before any check can leave the test, because the temporary
    // directory could not delete files from a read-only folder. The outcome is kept in readOnly
    // until then.
    QFile::setPermissions(pictures(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so the save would succeed there and the last expectation
    // would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    EXPECT_EQ(readOnly, failed);
}

TEST_F(PicturesHome, AnUnreadableFolderIsDeniedAndAMissingOneIsAnEmptyLibrary)
{
    // The folder does not exist yet. That counts as granted access to an empty library, not as a
    // refusal.
    EXPECT_EQ(runTask(library.checkPermission()), PhotoPermission::Granted);
    EXPECT_TRUE(runTask(library.listRecent(0)).isEmpty());
    ASSERT_TRUE(QDir().mkpath(pictures()));
    ASSERT_TRUE(QFile::setPermissions(pictures(), QFileDevice::WriteOwner));
    // Stored rather than checked at once, so that the permissions are restored before the skip or
    // a failure ends the test.
    const PhotoPermission locked = runTask(library.requestPermission());
    QFile::setPermissions(pictures(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    EXPECT_EQ(locked, PhotoPermission::Denied);
}

TEST(PhotoLibraryReplies, AreReadAsTheGridReliesOnThem)
{
    ScriptedHostChannel channel;
    QVariantMap listed;
    // Entries count when they are maps with a non-empty string as id. The empty id, the number 5
    // and the bare string are dropped without failing the page, and the unknown key "extra" is
    // ignored, which leaves a and c.
    channel.on(QStringLiteral("listRecentPhotos"), [&listed](const QVariantMap &arguments) {
        listed = arguments;
        return QVariantList{QVariantMap{{"id", "a"}, {"extra", 1}}, QVariantMap{{"id", ""}}, QVariantMap{{"id", 5}},
                            QStringLiteral("b"), QVariantMap{{"id", "c"}}};
    });
    // A list of numbers is read as bytes, keeping the low eight bits: 258 is 0x102 and becomes 2.
    // A reply that is text gives nullopt.
    channel.on(QStringLiteral("loadPhotoThumbnail"), [](const QVariantMap &arguments) {
        return arguments.value("id").toString() == QLatin1String("list") ? QVariant(QVariantList{1, 2, 258}) : QVariant(QStringLiteral("no"));
    });
    // The original may come as a map or as bare bytes. A name is trimmed, and one that is blank
    // after trimming counts as absent; empty bytes mean no photo at all.
    channel.on(QStringLiteral("loadPhotoBytes"), [](const QVariantMap &arguments) -> QVariant {
        const QString id = arguments.value("id").toString();
        if (id == "named")
            return QVariantMap{{"bytes", QByteArray("abc")}, {"name", "  a.jpg "}};
        if (id == "blank")
            return QVariantMap{{"bytes", QVariantList{1}}, {"name", "  "}};
        if (id == "bare")
            return QByteArray("raw");
        return QVariantMap{{"bytes", QByteArray()}};
    });
    channel.on(QStringLiteral("checkPhotoPermission"), [](const QVariantMap &) { return QStringLiteral("undetermined"); });
    // "limited" is not among the answers the reader accepts, so it ends up as Denied, as does the
    // invalid QVariant below.
    channel.on(QStringLiteral("requestPhotoPermission"), [](const QVariantMap &) { return QStringLiteral("limited"); });
    IoPhotoLibrary library(channel);

    EXPECT_EQ(runTask(library.listRecent(48)), (QList<PhotoAsset>{{"a"}, {"c"}}));
    // The caller's offset goes through unchanged and the page size is added by the library.
    EXPECT_EQ(listed, (QVariantMap{{"offset", 48}, {"limit", 24}}));
    EXPECT_EQ(runTask(library.loadThumbnail(QStringLiteral("list"))), QByteArray("\x01\x02\x02", 3));
    EXPECT_EQ(runTask(library.loadThumbnail(QStringLiteral("text"))), std::nullopt);
    EXPECT_EQ(runTask(library.loadOriginal(QStringLiteral("named"))), (PickedOriginal{"abc", QStringLiteral("a.jpg")}));
    EXPECT_EQ(runTask(library.loadOriginal(QStringLiteral("blank"))), (PickedOriginal{QByteArray("\x01", 1), std::nullopt}));
    EXPECT_EQ(runTask(library.loadOriginal(QStringLiteral("bare"))), (PickedOriginal{"raw", std::nullopt}));
    EXPECT_EQ(runTask(library.loadOriginal(QStringLiteral("empty"))), std::nullopt);
    EXPECT_EQ(runTask(library.checkPermission()), PhotoPermission::Undetermined);
    EXPECT_EQ(runTask(library.requestPermission()), PhotoPermission::Denied);
    EXPECT_EQ(photoPermissionFromChannel(QVariant()), PhotoPermission::Denied);
    EXPECT_THROW(runTask(library.openAppSettings()), media::HostChannelMissing) << "failures reach the caller";
}

TEST(PhotoLibraryReplies, PickAndEncodeAvatarAsksTheGridToSendThenEncodesTheChosenPhoto)
{
    ScriptedHostChannel channel;
    channel.on(QStringLiteral("encodeAvatarFromId"), [](const QVariantMap &arguments) -> QVariant {
        // An invalid reply for other ids, so the tiers can come back only if the chosen id was
        // passed on.
        if (arguments.value("id").toString() != QLatin1String("p1"))
            return QVariant();
        return QVariantMap{{"file_640", QByteArray("L")}, {"file_256", QByteArray("S")}};
    });
    QStringList labels;
    std::optional<QString> chosen;
    // The coroutine reaches its captures through the closure, so the closure must outlive the
    // task. Naming it here does that for all three calls.
    const PhotoGridPick grid = [&labels, &chosen](QString label) -> QCoro::Task<std::optional<QString>> {
        labels.append(label);
        co_return std::optional<QString>(chosen);
    };
    EXPECT_EQ(runTask(pickAndEncodeAvatar(grid, channel)), std::nullopt);
    // An empty id is treated like no choice and must not reach the channel.
    chosen = QString();
    EXPECT_EQ(runTask(pickAndEncodeAvatar(grid, channel)), std::nullopt);
    EXPECT_TRUE(channel.calls.isEmpty()) << "nothing chosen, nothing encoded";
    chosen = QStringLiteral("p1");
    EXPECT_EQ(runTask(pickAndEncodeAvatar(grid, channel)), (AvatarTiers{"L", "S"}));
    EXPECT_EQ(labels, (QStringList{"发送", "发送", "发送"}));
}

TEST(QrAlbum, FileNamesKeepSafeCharactersOfTheIdUnder32)
{
    const QString brand = Brand::current().id;
    // Characters outside the safe set are removed, not replaced: "ab/c d!" becomes abcd. An id
    // with none left becomes "unknown", and 40 characters are cut to 32.
    const struct
    {
        QString id;
        bool team;
        QString tail;
    } cases[] = {
        {QStringLiteral("ab/c d!"), false, QStringLiteral("-user-abcd.png")},
        {QStringLiteral("周末群"), false, QStringLiteral("-user-unknown.png")},
        {QString(40, QLatin1Char('x')), true, QStringLiteral("-team-") + QString(32, QLatin1Char('x')) + ".png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qrAlbumFileName(c.id, c.team), brand + c.tail) << c.id.toStdString();
    EXPECT_EQ(qrAlbumDeniedHint(), QStringLiteral("没有相册权限。请在系统设置中允许") + Brand::current().displayName +
                                       QStringLiteral("访问照片后，再保存名片。"));
}

TEST(QrAlbum, SaveResultsFollowTheAlbumsAnswer)
{
    // Just the code "denied" sets the second flag, and then without a message, so the caller can
    // show its own hint. Other failures carry the native message, or the retry text if that is
    // empty. An empty name in a successful reply falls back to the requested one.
    const struct
    {
        const char *label;
        std::function<QVariant(const QVariantMap &)> answer;
        QrAlbumResult expected;
    } cases[] = {
        {"named", [](const QVariantMap &) { return QStringLiteral("card-2.png"); },
         {true, false, QStringLiteral("card-2.png"), std::nullopt}},
        {"empty name", [](const QVariantMap &) { return QString(); }, {true, false, QStringLiteral("card.png"), std::nullopt}},
        {"denied", [](const QVariantMap &) -> QVariant { throw HostChannelException("denied", std::nullopt); },
         {false, true, std::nullopt, std::nullopt}},
        {"native message", [](const QVariantMap &) -> QVariant { throw HostChannelException("io", QStringLiteral("磁盘已满")); },
         {false, false, std::nullopt, QStringLiteral("磁盘已满")}},
        {"native, no message", [](const QVariantMap &) -> QVariant { throw HostChannelException("io", QString()); },
         {false, false, std::nullopt, QStringLiteral("保存失败，请重试")}},
        {"missing", nullptr, {false, false, std::nullopt, QStringLiteral("保存失败，请重试")}},
    };
    for (const auto &c : cases) {
        ScriptedHostChannel channel;
        // The "missing" row has no answer, so nothing is registered and the call fails as it would
        // on a host without the method.
        if (c.answer)
            channel.on(QStringLiteral("saveImageToAlbum"), c.answer);
        EXPECT_EQ(runTask(saveQrPng(channel, QByteArray("png"), QStringLiteral("card.png"))), c.expected) << c.label;
    }
}

} // namespace
} // namespace orvane::test
