/*
 * Runs the team image picker over a scripted file dialog and a real temporary file, from the
 * dialog request to the bytes read back. The picked file carries a path and size, and its content
 * is read later, in a separate step.
 */
#include "scripted_file_dialogs.h"
#include "media/files/file_dialog_port.h"
#include "run_task.h"
#include "teams/console/team_console_rules.h"
#include "teams/console/team_image_pick.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(TeamImagePick, TheIconAndOwnerSendPicturesComeFromAnImageOnlyDialog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile picture(folder.filePath(QStringLiteral("g.webp")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("RIFF....WEBP");
    // Closing flushes the buffered write, so the size on disk is the full 12 bytes of
    // "RIFF....WEBP" when the picker looks.
    picture.close();
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    dialogs->chosen = {picture.fileName()};

    const std::optional<PickedLocalFile> picked = runTask(teamImagePickOver(dialogs)(kTeamImageAccept));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->path, picture.fileName());
    EXPECT_EQ(picked->size, 12);
    ASSERT_EQ(dialogs->requests.size(), 1);
    EXPECT_EQ(dialogs->requests.first().title, QStringLiteral("选择图片"));
    EXPECT_TRUE(dialogs->requests.first().filter.startsWith(QStringLiteral("图片 (")));
    EXPECT_TRUE(dialogs->requests.first().filter.contains(QLatin1String("*.webp")));
    EXPECT_EQ(runTask(readTeamPickedBytes(*picked)), QByteArray("RIFF....WEBP"));

    QFile::remove(picture.fileName());
    EXPECT_EQ(runTask(readTeamPickedBytes(*picked)), QByteArray()) << "a file gone meanwhile reads empty";
    // Without a dialog port the picker reports that nothing was chosen.
    EXPECT_EQ(runTask(teamImagePickOver(nullptr)(kTeamImageAccept)), std::nullopt);
}

} // namespace
} // namespace orvane::test
