#include "ui/kit/brand_mark.h"
#include "ui/kit/brand_mark_store.h"
#include "core/base/brand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

Brand paintedBrand(const QString &primary = QStringLiteral("#2F6B49"))
{
    Brand brand;
    brand.primaryColor = primary;
    brand.markStyle = QStringLiteral("painted");
    return brand;
}

QImage premultiplied(const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// A kept picture comes back pixel for pixel, faint shadow pixels included: the window a later
// start paints from it is the window the first start painted.
TEST(BrandMarkStore, KeepsThePaintedMarkExactly)
{
    QTemporaryDir folder;
    const BrandMarkStore store(folder.path());
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QImage painted = BrandMark::paint(120, ratio, paintedBrand());
        const QString key = BrandMark::pictureKey(120, ratio, paintedBrand());
        ASSERT_TRUE(store.save(key, painted)) << ratio;
        const std::optional<QImage> kept = store.load(key, painted.size());
        ASSERT_TRUE(kept.has_value()) << ratio;
        EXPECT_EQ(premultiplied(*kept), premultiplied(painted)) << ratio;
    }
}

TEST(BrandMarkStore, EachSizeRatioAndLookHasItsOwnPicture)
{
    const Brand painted = paintedBrand();
    Brand image = paintedBrand();
    image.markStyle = QStringLiteral("image");
    const QStringList keys{BrandMark::pictureKey(120, 1, painted), BrandMark::pictureKey(96, 1, painted),
                           BrandMark::pictureKey(120, 2, painted), BrandMark::pictureKey(120, 1.25, painted),
                           BrandMark::pictureKey(120, 1, image),
                           BrandMark::pictureKey(120, 1, paintedBrand(QStringLiteral("#1b4430")))};
    QTemporaryDir folder;
    const BrandMarkStore store(folder.path());
    QStringList paths;
    for (const QString &key : keys)
        paths << store.pathOf(key);
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), keys.size()) << paths.join(u' ').toStdString();
    for (const QString &path : std::as_const(paths))
        EXPECT_TRUE(path.startsWith(folder.path() + u'/')) << path.toStdString();
}

// What is not a whole picture of this key and size is painted afresh, never shown.
TEST(BrandMarkStore, RefusesWhatIsNotAWholePictureOfTheSize)
{
    QTemporaryDir folder;
    const BrandMarkStore store(folder.path());
    const QString key = BrandMark::pictureKey(120, 1, paintedBrand());
    const QImage painted = BrandMark::paint(120, 1, paintedBrand());
    ASSERT_TRUE(store.save(key, painted));
    EXPECT_FALSE(store.load(key, QSize(240, 240)).has_value()) << "another size";

    QFile file(store.pathOf(key));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() - 1);
    file.close();
    EXPECT_FALSE(store.load(key, painted.size()).has_value()) << "cut short";

    ASSERT_TRUE(store.save(key, painted));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("NOTAMARK");
    file.close();
    EXPECT_FALSE(store.load(key, painted.size()).has_value()) << "not our header";

    EXPECT_TRUE(store.pathOf(QStringLiteral("../x")).isEmpty());
    EXPECT_FALSE(store.save(QStringLiteral("a/b"), painted));
    EXPECT_FALSE(store.load(QString(), painted.size()).has_value());
}

// A link in the cache folder is neither read through nor written through.
TEST(BrandMarkStore, FollowsNoLinkInItsFolder)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const BrandMarkStore store(folder.path());
    const QString key = BrandMark::pictureKey(120, 1, paintedBrand());
    const QImage painted = BrandMark::paint(120, 1, paintedBrand());
    const BrandMarkStore other(elsewhere.path());
    ASSERT_TRUE(other.save(key, painted));
    ASSERT_TRUE(QFile::link(other.pathOf(key), store.pathOf(key)));
    EXPECT_FALSE(store.load(key, painted.size()).has_value());

    const QByteArray before = [&] {
        QFile target(other.pathOf(key));
        return target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
    }();
    ASSERT_TRUE(store.save(key, BrandMark::paint(120, 1, paintedBrand(QStringLiteral("#1b4430")))));
    EXPECT_FALSE(QFileInfo(store.pathOf(key)).isSymLink());
    QFile target(other.pathOf(key));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), before) << "the link's target was written";
}

// The program's render leaves its picture for the next start and reads one that is there; a
// folder that cannot be written only means painting again.
TEST(BrandMarkStore, TheRenderKeepsAndReadsItsPicture)
{
    QTemporaryDir folder;
    BrandMark::setPictureFolder(folder.path());
    const Brand brand = paintedBrand(QStringLiteral("#123456"));
    const QImage rendered = BrandMark::render(100, 1, brand).toImage();
    const BrandMarkStore store(folder.path());
    const std::optional<QImage> kept = store.load(BrandMark::pictureKey(100, 1, brand), QSize(100, 100));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(premultiplied(*kept), premultiplied(rendered));

    // A picture already there is what the render shows.
    const Brand other = paintedBrand(QStringLiteral("#654321"));
    QImage marked(100, 100, QImage::Format_ARGB32_Premultiplied);
    marked.fill(Qt::red);
    ASSERT_TRUE(store.save(BrandMark::pictureKey(100, 1, other), marked));
    EXPECT_EQ(premultiplied(BrandMark::render(100, 1, other).toImage()), marked);

    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BrandMark::setPictureFolder(blocker.fileName() + QStringLiteral("/marks"));
    const Brand third = paintedBrand(QStringLiteral("#0a0b0c"));
    EXPECT_EQ(BrandMark::render(100, 1, third).toImage().size(), QSize(100, 100));
    BrandMark::setPictureFolder(QString());
}

// A mark prepared while its screen is built is the mark the render shows, painted once and kept
// for the next start, whether the render comes before or after the picture is done.
TEST(BrandMarkStore, APreparedMarkIsTheRenderedMark)
{
    QTemporaryDir folder;
    BrandMark::setPictureFolder(folder.path());
    for (const QString &primary : {QStringLiteral("#13579b"), QStringLiteral("#2468ac")}) {
        const Brand brand = paintedBrand(primary);
        BrandMark::prepare(90, 1, brand);
        BrandMark::prepare(90, 1, brand); // a second call starts nothing more
        const QImage rendered = BrandMark::render(90, 1, brand).toImage();
        EXPECT_EQ(premultiplied(rendered), premultiplied(BrandMark::paint(90, 1, brand)));
        const std::optional<QImage> kept =
            BrandMarkStore(folder.path()).load(BrandMark::pictureKey(90, 1, brand), QSize(90, 90));
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(premultiplied(*kept), premultiplied(rendered));
        // Prepared again once rendered: the process's picture, nothing painted anew.
        BrandMark::prepare(90, 1, brand);
        EXPECT_EQ(BrandMark::render(90, 1, brand).cacheKey(), BrandMark::render(90, 1, brand).cacheKey());
    }
    BrandMark::setPictureFolder(QString());
}

} // namespace
} // namespace orvane
