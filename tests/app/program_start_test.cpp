#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The program itself, offscreen, in a fresh user folder: it must reach its first painted
// window, and quit when it is told to.
TEST(ProgramStart, ReachesItsFirstWindowOffscreen)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray seen;
    while (!seen.contains("[boot] home-frame ok") && program.waitForReadyRead(30'000))
        seen += program.readAllStandardOutput();
    EXPECT_TRUE(seen.contains("[boot] runApp ok")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("[boot] home-frame ok")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("err")) << seen.toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10'000));
}

// A child engine started on its own reads no store (no stage after "child") and keeps its
// window, which says it cannot reach a main window, until it is closed.
TEST(ProgramStart, ChildArgumentsReadNoStoreAndShowTheChildWindow)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANE_PROGRAM),
                  {QStringLiteral("multi_window"), QStringLiteral("3"),
                   QStringLiteral(R"({"kind":"chat","windowId":"chat:p:ov2","title":"x"})")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray seen;
    while (!seen.contains("[boot] child ok") && program.waitForReadyRead(30'000))
        seen += program.readAllStandardOutput();
    EXPECT_TRUE(seen.contains("[boot] child ok")) << seen.toStdString();
    EXPECT_FALSE(program.waitForFinished(500)) << "the child window keeps the program running";
    seen += program.readAllStandardOutput();
    EXPECT_FALSE(seen.contains("sessions")) << seen.toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10'000));
}

} // namespace
} // namespace orvane
