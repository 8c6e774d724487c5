#include "media/qt_media_load.h"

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
    const std::unique_ptr<QObject> camera(module->startCamera([](QImage) {}, [] {}));
    EXPECT_EQ(camera != nullptr, module->hasCamera());
}

} // namespace
} // namespace orvane::media
