#include "chat/media/chat_video_posters.h"
#include "chat_video_fakes.h"
#include "manual_time.h"
#include "media/video/video_poster_child.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/types.h>

namespace orvane::test {
namespace {

QString posterChildFfmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

// A clip made by the ffmpeg program from its own test source; empty when it cannot be made.
QString posterChildClip(const QString &dir, const QString &name, const QStringList &codec)
{
    const QString path = dir + QLatin1Char('/') + name;
    QProcess p;
    p.start(posterChildFfmpeg(), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                             QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                             QStringLiteral("-i"),
                                             QStringLiteral("testsrc=size=160x120:rate=10:duration=1")}
                                     + codec + QStringList{QStringLiteral("-y"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

ChatMessage posterChildMessage(const QString &id)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.kind = QStringLiteral("video");
    m.status = QStringLiteral("sent");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id;
    m.media = media;
    return m;
}

// Every message lands as the file of the same name in one folder.
ChatVideoPosters::Landing posterChildLanding(const QString &dir)
{
    return [dir](ChatMessage message) -> QCoro::Task<std::optional<QString>> {
        return [](QString path) -> QCoro::Task<std::optional<QString>> { co_return path; }(dir + QLatin1Char('/') +
                                                                                          message.clientMsgId);
    };
}

bool posterChildAlive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// A stand-in for ffmpeg that never ends.
QString posterChildStandIn(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("never-ending-ffmpeg"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Peer videos get their posters from a child ffmpeg that decodes only H.264, HEVC and MPEG-4:
// a file naming any other codec shows the poster failure line, whatever its container.
TEST(ChatVideoPosterChildren, OnlyTheWhitelistedCodecsGivePosters)
{
    if (posterChildFfmpeg().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QStringList codec;
        bool poster;
    } cases[] = {
        {"cinepak.avi", {QStringLiteral("-c:v"), QStringLiteral("cinepak")}, false},
        {"msvideo1.avi", {QStringLiteral("-c:v"), QStringLiteral("msvideo1"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb555le")}, false},
        {"ffv1.mkv", {QStringLiteral("-c:v"), QStringLiteral("ffv1")}, false},
        {"qtrle.mov", {QStringLiteral("-c:v"), QStringLiteral("qtrle")}, false},
        {"zmbv.avi", {QStringLiteral("-c:v"), QStringLiteral("zmbv"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr0")}, false},
        {"h264.mp4", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}, true},
    };
    auto children = std::make_shared<media::VideoPosterChildren>();
    ChatVideoPosters posters(posterChildLanding(dir.path()), children, {});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(posterChildClip(dir.path(), QString::fromLatin1(c.name), c.codec).isEmpty());
        const ChatMessage message = posterChildMessage(QString::fromLatin1(c.name));
        posters.ensure(message);
        ASSERT_TRUE(spinUntil([&] { return !posters.stateOf(message).busy; }, std::chrono::seconds(30)));
        EXPECT_EQ(posters.stateOf(message).failed, !c.poster);
        EXPECT_EQ(posters.stateOf(message).hasPicture, c.poster);
        // A failed check is what shows "无法加载封面" with its retry (the bubble's own tests).
        if (c.poster)
            EXPECT_EQ(posters.posterOf(message.clientMsgId)->size(), QSize(160, 120)) << "never enlarged";
    }
    EXPECT_EQ(children->running(), 0);
}

// A child that never ends is killed at 15 s on the page's timers: its bubble fails with the
// retry line and its place goes to the next queued check. Closing the page mid-poster leaves
// no child behind.
TEST(ChatVideoPosterChildren, AChildThatNeverEndsIsKilledAtItsLimitAndNoneOutlivesThePage)
{
    QTemporaryDir dir;
    const QString standIn = posterChildStandIn(dir);
    ASSERT_FALSE(standIn.isEmpty());
    ManualTime time;
    auto children = std::make_shared<media::VideoPosterChildren>(standIn, &time);
    auto posters = std::make_unique<ChatVideoPosters>(posterChildLanding(dir.path()), children,
                                                      media::VideoPlayerFactory());
    for (const char *id : {"a.mp4", "b.mp4", "c.mp4"})
        posters->ensure(posterChildMessage(QString::fromLatin1(id)));
    ASSERT_TRUE(spinUntil([&] { return children->running() == 2; }));
    const QList<qint64> first = children->processIds();
    EXPECT_TRUE(posters->stateOf(posterChildMessage("c.mp4")).busy);

    time.advance(std::chrono::milliseconds(14'999));
    QCoreApplication::processEvents();
    EXPECT_EQ(children->running(), 2);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return posters->stateOf(posterChildMessage("a.mp4")).failed; }));
    ASSERT_TRUE(spinUntil([&] { return posters->stateOf(posterChildMessage("b.mp4")).failed; }));
    for (const qint64 pid : first)
        EXPECT_FALSE(posterChildAlive(pid));
    // The third check has its place now.
    ASSERT_TRUE(spinUntil([&] { return children->running() == 1; }));
    const QList<qint64> third = children->processIds();
    ASSERT_EQ(third.size(), 1);
    EXPECT_TRUE(posterChildAlive(third.first()));

    posters.reset(); // the page goes mid-poster
    EXPECT_EQ(children->running(), 0);
    EXPECT_FALSE(posterChildAlive(third.first()));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace orvane::test
