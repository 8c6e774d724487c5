// A video message through the program's real main windows on the development server: Alice
// picks a clip with her composer's video button in the program's own file dialog; it is
// transcoded by the ffmpeg child, checked and sent. Bob's open chat shows the bubble with the
// clip's length and its poster, and its fullscreen button opens the player page.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"

#include <QFileDialog>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace orvane::test {
namespace {

using TwoUsersVideo = TwoUsersEndToEndTest;

QString makeClip(const QString &path, int seconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    QProcess p;
    p.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=640x360:rate=15:duration=%1").arg(seconds), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
                     QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                     QStringLiteral("-y"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

QFileDialog *shownFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST_F(TwoUsersVideo, AClipPickedWithTheVideoButtonReachesThePeerWhoseBubbleOpensFullScreen)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString clip = makeClip(disk.filePath(QStringLiteral("beach day.mov")), 3);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";

    const QString greeting = QStringLiteral("给你看段视频");
    registerAliceAndBob(greeting);
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));

    // Alice's video button opens the program's file dialog; she picks the clip there.
    ChatPage *alicesChat = openChat(*alice);
    auto *videoButton = alicesChat->findChild<QWidget *>(QStringLiteral("dskComposerVideo"));
    ASSERT_TRUE(videoButton && videoButton->isVisible()) << "the composer offers video";
    QTest::mouseClick(videoButton, Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = shownFileDialog()) != nullptr; })) << "the video button opens a dialog";
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains(QLatin1String("*.mov")));
    dialog->selectFile(clip);
    QMetaObject::invokeMethod(dialog, "accept");

    // Bob's open chat shows the video row with the clip's length.
    QString id;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const SpokenChatRow &row : chatRows(*bob)) {
                if (row.spoken.startsWith(QStringLiteral("对方")) && row.spoken.contains(QStringLiteral("视频")))
                    id = row.key.mid(QStringLiteral("chatBubble-").size());
            }
            return !id.isEmpty() && showsPart(*bob, QStringLiteral("chatAvFullscreen-") + id);
        },
        std::chrono::seconds(90)))
        << "Bob's chat shows the video row";
    EXPECT_EQ(paintedText(*bob, QStringLiteral("chatVideoDuration-") + id), QStringLiteral("3″"));
    // Bob's side lands the clip and makes its poster.
    EXPECT_TRUE(waitFor([&] { return !showsPart(*bob, QStringLiteral("chatVideoPosterSpinner-") + id); }))
        << "the poster check ends";
    EXPECT_FALSE(showsPart(*bob, QStringLiteral("chatVideoPosterRetry-") + id)) << "the poster could be made";
    EXPECT_TRUE(QFile::exists(clip)) << "Alice's own file stays where it was";
    shoot(*alice, QStringLiteral("31-alice-sent-video"));
    shoot(*bob, QStringLiteral("31-bob-sees-video"));

    // The fullscreen button opens the player page over Bob's window.
    ChatPage *bobsChat = openChat(*bob);
    const std::optional<QRect> button = partRect(*bob, QStringLiteral("chatAvFullscreen-") + id);
    ASSERT_TRUE(button);
    QTest::mouseClick(bobsChat->list()->viewport(), Qt::LeftButton, {}, button->center());
    QPointer<QWidget> page;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *widget : bob->root->findChildren<QWidget *>(QStringLiteral("chatVideoFullscreenPage")))
            if (widget->isVisible())
                page = widget;
        return page != nullptr;
    })) << "the fullscreen page opens";
    shoot(*bob, QStringLiteral("32-bob-fullscreen"));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !page; })) << "Escape closes the player, and the page goes";
}

} // namespace
} // namespace orvane::test
