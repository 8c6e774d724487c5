#include "media/qt_media_load.h"
#include "media/video/video_player.h"
#include "mp4_fixtures.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orvane::media {
namespace {

// The Qt Multimedia library is found from the build tree and loaded once; what it makes works
// without a file or a device behind it.
TEST(QtMediaLoad, TheMediaLibraryLoadsOnceOnFirstUse)
{
    qtmedia::Module *module = qtMedia();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(qtMedia(), module);

    std::unique_ptr<qtmedia::Player> player = module->player(false);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(player->position(), 0);
    player->setSource(QString());
    player.reset(); // goes from the event loop, as a player inside its own signal would

    const std::unique_ptr<QWidget> picture(module->videoWidget(nullptr));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->inherits("QVideoWidget"));
    // The camera's owner is the caller's: none here, or one that stops when it goes.
    const std::unique_ptr<QObject> camera(module->startCamera([](std::function<QImage()>) {}, [] {}));
    EXPECT_EQ(camera != nullptr, module->hasCamera());
}

QCoro::Task<void> loadInto(VideoPlayer *player, QString path, std::optional<bool> *answer)
{
    *answer = co_await player->load(std::move(path));
}

// A video player closed while its file loads (the page closed at once): the load ends with no
// picture and nothing of the player is touched after it goes.
TEST(QtMediaLoad, AVideoPlayerClosedWhileItLoadsEndsItsLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mp4fx::mp4AvcFile(100, 41));
    file.close();

    std::unique_ptr<VideoPlayer> player = createQtVideoPlayer(true);
    std::optional<bool> answer;
    QCoro::Task<void> loading = loadInto(player.get(), path, &answer);
    player.reset();
    EXPECT_TRUE(test::spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, false);
}

} // namespace
} // namespace orvane::media
