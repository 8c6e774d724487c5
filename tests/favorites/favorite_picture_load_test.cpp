// Which road a favourite's picture takes: the IM storage's own addresses through the SDK's
// download, everything else through the allow rule and the public download.
#include "favorites/detail/favorite_picture_load.h"

#include "core/transport/errors.h"
#include "crafted_jpeg.h"
#include "peak_memory.h"
#include "favorite_im_storage.h"
#include "fake_server.h"
#include "imsdk/nim_failure.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class FavoritePictureLoad : public ::testing::Test
{
protected:
    // How a load ended: the picture's width, or which failure it threw.
    struct Outcome
    {
        int width = 0;
        QString failure; // "state", "sdk", "other" or empty
        int code = 0;
    };

    Outcome load(const QString &url, bool withStorage)
    {
        FavoritePictureOptions options;
        if (withStorage)
            options.storage = im.storage();
        Started<QImage> started(loadFavoritePicture(url, options));
        EXPECT_TRUE(started.waitDone()) << url.toStdString();
        Outcome outcome;
        if (!started.error()) {
            outcome.width = started.value() ? started.value()->width() : 0;
            return outcome;
        }
        try {
            std::rethrow_exception(started.error());
        } catch (const NimSdkException &failure) {
            outcome.failure = QStringLiteral("sdk");
            outcome.code = failure.code();
        } catch (const StateError &) {
            outcome.failure = QStringLiteral("state");
        } catch (...) {
            outcome.failure = QStringLiteral("other");
        }
        return outcome;
    }

    FavoriteImStorage im;
    FakeServer server;
};

TEST_F(FavoritePictureLoad, OwnAddressesGoThroughTheSdkAndForeignHttpIsRefusedUnfetched)
{
    server.on(QStringLiteral("GET /x.png"), FakeReply{200, FavoriteImStorage::png(16), {}});
    const QString own = im.stored(FavoriteImStorage::png(48), QStringLiteral("photo.png"));
    ASSERT_TRUE(own.startsWith(QStringLiteral("http://127.0.0.1:9/"))) << own.toStdString();
    QString missing = own;
    missing.replace(QStringLiteral("photo.png"), QStringLiteral("other.png"));
    const struct
    {
        QString url;
        bool withStorage;
        int width;
        QString failure;
        int code;
        int downloads; // through the SDK
    } cases[] = {
        // The chat's own picture: only the SDK brings it (its token goes along).
        {own, true, 48, {}, 0, 1},
        // Its thumbnail address is the storage's too.
        {own + QStringLiteral("?imageView&thumbnail=120x120"), true, 48, {}, 0, 1},
        // An address of the storage that holds nothing: the storage's own refusal.
        {missing, true, 0, QStringLiteral("sdk"), 404, 1},
        // Plain http elsewhere, even on the loopback: the allow rule refuses it before any fetch.
        {server.baseUrl() + QStringLiteral("/x.png"), true, 0, QStringLiteral("state"), 0, 0},
        // Without the signed-in SDK the storage's address is just foreign http.
        {own, false, 0, QStringLiteral("state"), 0, 0},
    };
    for (const auto &c : cases) {
        const int before = im.downloads();
        const Outcome outcome = load(c.url, c.withStorage);
        EXPECT_EQ(outcome.width, c.width) << c.url.toStdString();
        EXPECT_EQ(outcome.failure, c.failure) << c.url.toStdString();
        EXPECT_EQ(outcome.code, c.code) << c.url.toStdString();
        EXPECT_EQ(im.downloads() - before, c.downloads) << c.url.toStdString();
    }
    EXPECT_EQ(server.count(QStringLiteral("GET /x.png")), 0);
    // The storage's download leaves nothing behind in the private temporary folder.
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("favourite-*")}, QDir::Files).isEmpty());
}

// A stored picture whose header declares one libjpeg would keep whole in memory is refused
// from its header, without that memory; a large picture that decodes in bounded memory shows
// within the largest picture shown.
TEST_F(FavoritePictureLoad, ACraftedJpegIsRefusedAndALargeOneShowsScaled)
{
    const QString crafted = im.stored(refusedJpegs().last().bytes, QStringLiteral("crafted.jpg"));
    const bool peaks = resetResidentPeak();
    Outcome refused;
    const qint64 growth = peakResidentGrowthKiB([&] { refused = load(crafted, true); });
    EXPECT_EQ(refused.failure, QStringLiteral("other"));
    if (peaks)
        EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
    const QString large = im.stored(fineJpegs().first().bytes, QStringLiteral("large.jpg"));
    EXPECT_EQ(load(large, true).width, 4096);
}

} // namespace
} // namespace orvane::test
