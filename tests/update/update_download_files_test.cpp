#include "update_download_fixture.h"

#include "update/update_install_exception.h"

#include <sys/stat.h>

namespace orvane::test {
namespace {

using State = UpdateDownloadState;

class UpdateDownloadFilesTest : public UpdateDownloadFixture
{
protected:
    static mode_t modeOf(const QString &path)
    {
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return 0;
        return info.st_mode & 07777;
    }
    static bool isLink(const QString &path) { return QFileInfo(path).isSymLink(); }

    QString outside() const { return home_.path() + QStringLiteral("/outside"); }
    void writeOutside(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(outside());
        QFile file(outside() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// The folder and its files are the user's alone; every start keeps only this package's two
// names and deletes the rest, links themselves and never what they point to.
TEST_F(UpdateDownloadFilesTest, PrivateFolderHoldsOnlyThisPackage)
{
    server_.on(QStringLiteral("GET /p.deb"), servesRanges(package_));
    writeOutside(QStringLiteral("precious"), "keep");
    QDir().mkpath(folder() + QStringLiteral("/sub"));
    QFile::setPermissions(folder(), QFileDevice::Permissions(0x7777));
    {
        QFile old(folder() + QStringLiteral("/orvane-1.1.0.deb"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/precious"), folder() + QStringLiteral("/stray-link")));

    auto downloader = make(QStringLiteral("/p.deb"));
    runStart(*downloader);
    ASSERT_EQ(downloader->value().state, State::Done);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(downloader->finalPath()), 0600u);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("orvane-1.2.0.deb"), QStringLiteral("sub")}));
    EXPECT_EQ(read(outside() + QStringLiteral("/precious")), "keep");
}

// A link planted as the folder or as the part file is never followed: nothing outside is
// written, read or deleted, and the download lands in a folder of its own.
TEST_F(UpdateDownloadFilesTest, PlantedLinksAreNeverFollowed)
{
    server_.on(QStringLiteral("GET /p.deb"), servesRanges(package_));
    {
        // The folder's name points at another folder holding what looks like our part.
        writeOutside(QStringLiteral("orvane-1.2.0.deb.part"), package_.left(1000));
        writeOutside(QStringLiteral("precious"), "keep");
        QDir().mkpath(QFileInfo(folder()).absolutePath());
        ASSERT_TRUE(QFile::link(outside(), folder()));
        auto downloader = make(QStringLiteral("/p.deb"));
        runStart(*downloader);
        ASSERT_EQ(downloader->value().state, State::Done);
        EXPECT_FALSE(isLink(folder()));
        EXPECT_EQ(modeOf(folder()), 0700u);
        EXPECT_TRUE(server_.last().header("range").isEmpty()); // the planted part was not taken up
        EXPECT_EQ(read(outside() + QStringLiteral("/precious")), "keep");
        EXPECT_EQ(read(outside() + QStringLiteral("/orvane-1.2.0.deb.part")), package_.left(1000));
        EXPECT_EQ(QDir(outside()).count(), 4u); // ., .., and the two files
        downloader->cancel();
    }
    {
        // The part file's name points at a file elsewhere.
        writeOutside(QStringLiteral("target"), package_.left(2000));
        auto downloader = make(QStringLiteral("/p.deb"));
        ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/target"), downloader->partPath()));
        runStart(*downloader);
        ASSERT_EQ(downloader->value().state, State::Done);
        EXPECT_TRUE(server_.last().header("range").isEmpty());
        EXPECT_EQ(read(outside() + QStringLiteral("/target")), package_.left(2000));
        EXPECT_EQ(read(downloader->finalPath()), package_);
        EXPECT_FALSE(isLink(downloader->finalPath()));
    }
}

// Only a file that still hashes to the manifest's digest reaches the installer; one changed,
// swapped for a link or gone after verification is refused and the download fails.
TEST_F(UpdateDownloadFilesTest, HandOverHashesAgainAndRefusesAnyDifference)
{
    server_.on(QStringLiteral("GET /p.deb"), servesRanges(package_));
    struct Case
    {
        const char *name;
        std::function<void(const QString &finalPath)> meddle;
        bool handedOver;
    };
    const QString copy = home_.path() + QStringLiteral("/copy.deb");
    const QList<Case> cases = {
        {"untouched", [](const QString &) {}, true},
        {"one byte changed",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(100);
             file.write("!");
         },
         false},
        {"a byte appended",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("!");
         },
         false},
        {"swapped for a link to the same bytes",
         [copy](const QString &path) {
             QFile::copy(path, copy);
             QFile::remove(path);
             ASSERT_TRUE(QFile::link(copy, path));
         },
         false},
        {"gone", [](const QString &path) { QFile::remove(path); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto downloader = make(QStringLiteral("/p.deb"));
        runStart(*downloader);
        ASSERT_EQ(downloader->value().state, State::Done);
        c.meddle(downloader->finalPath());
        auto installer = std::make_shared<RecordingPackageInstaller>();
        Started<void> handing(downloader->handOver(installer));
        ASSERT_TRUE(handing.waitDone());
        if (c.handedOver) {
            EXPECT_FALSE(handing.error());
            EXPECT_EQ(installer->installed, QStringList{downloader->finalPath()});
        } else {
            EXPECT_TRUE(installer->installed.isEmpty());
            try {
                std::rethrow_exception(handing.error());
            } catch (const UpdateInstallException &refused) {
                EXPECT_EQ(refused.message(), QStringLiteral("文件校验失败，请重新下载"));
            } catch (...) {
                ADD_FAILURE() << "no install failure";
            }
            EXPECT_EQ(downloader->value().state, State::Failed);
            EXPECT_EQ(downloader->value().error, QStringLiteral("文件校验失败，请重新下载"));
            EXPECT_FALSE(QFileInfo::exists(downloader->finalPath()) || isLink(downloader->finalPath()));
        }
        downloader->cancel();
        QFile::remove(copy);
    }

    // Nothing is handed over before the download is done.
    auto downloader = make(QStringLiteral("/p.deb"));
    auto installer = std::make_shared<RecordingPackageInstaller>();
    Started<void> early(downloader->handOver(installer));
    ASSERT_TRUE(early.waitDone());
    EXPECT_TRUE(early.error());
    EXPECT_TRUE(installer->installed.isEmpty());
}

} // namespace
} // namespace orvane::test
