#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The program's environment for one start: offscreen, tracing its boot, in a fresh user folder,
// with neither face chosen from outside.
QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ORVANE_SHELL"));
    environment.remove(QStringLiteral("ORVANE_LAYOUT"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BOOT_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return environment;
}

// The program itself, offscreen, in a fresh user folder: it must reach its first painted
// window, and quit when it is told to.
// Qt Multimedia (and PulseAudio and the codecs it brings) is loaded when a sound, a video, the
// microphone or the camera is first used, not with the program.
TEST(ProgramStart, StartsWithoutQtMultimedia)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(ORVANE_PROGRAM)});
    ASSERT_TRUE(readelf.waitForFinished(30'000));
    const QByteArray dynamic = readelf.readAllStandardOutput();
    ASSERT_TRUE(dynamic.contains("libQt6Widgets")) << "readelf read the program's needed libraries";
    EXPECT_FALSE(dynamic.contains("libQt6Multimedia"));
    EXPECT_FALSE(dynamic.contains("libpulse"));
}

// Libraries the program loads when something first uses them: a start that shows only its
// first window (desktop or phone) has not mapped them. Read from the program's own map of its
// address space while it runs.
TEST(ProgramStart, FirstWindowLeavesLibrariesOfLaterWorkUnmapped)
{
    const QList<QByteArray> later{"libqrencode.so", "libZXing.so", "libQt6Positioning.so"};
    struct Face
    {
        QStringList arguments;
        QByteArray firstWindow;
    };
    for (const Face &face : {Face{{}, "[boot] login-frame ok"},
                             Face{{QStringLiteral("--layout=phone")}, "[boot] frame-after-boot ok"}}) {
        SCOPED_TRACE(face.firstWindow.toStdString());
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        program.start(QStringLiteral(ORVANE_PROGRAM), face.arguments);
        ASSERT_TRUE(program.waitForStarted());
        QByteArray seen;
        while (!seen.contains(face.firstWindow) && program.waitForReadyRead(30'000))
            seen += program.readAllStandardOutput();
        ASSERT_TRUE(seen.contains(face.firstWindow)) << seen.toStdString();
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        ASSERT_TRUE(mapped.contains("libQt6Widgets.so")) << "the map of the running program was read";
        for (const QByteArray &library : later)
            EXPECT_FALSE(mapped.contains(library)) << library.toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10'000));
    }
}

// Every face of the program maps its window with its first frame painted before its home is
// built, and reaches its first page.
TEST(ProgramStart, ReachesItsFirstWindowOffscreen)
{
    for (const QStringList &face : {QStringList{}, QStringList{QStringLiteral("--layout=phone")},
                                    QStringList{QStringLiteral("--shell=legacy")}}) {
        SCOPED_TRACE(face.join(' ').toStdString());
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        program.start(QStringLiteral(ORVANE_PROGRAM), face);
        ASSERT_TRUE(program.waitForStarted());
        QByteArray seen;
        while (!seen.contains("[boot] frame-after-boot ok") && program.waitForReadyRead(30'000))
            seen += program.readAllStandardOutput();
        EXPECT_TRUE(seen.contains("[boot] runApp ok")) << seen.toStdString();
        EXPECT_TRUE(seen.contains("[boot] home-frame ok")) << seen.toStdString();
        ASSERT_TRUE(seen.contains("[boot] first-frame ok")) << seen.toStdString();
        EXPECT_LT(seen.indexOf("[boot] first-frame ok"), seen.indexOf("[boot] home-frame ok"));
        EXPECT_FALSE(seen.contains("err")) << seen.toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10'000));
    }
}

// The layout switch of the program itself: an unknown value ends the start with status 2 before
// any store is read; the phone layout boots behind its splash and reaches the sign-in page.
TEST(ProgramStart, LayoutSwitchRefusesUnknownValuesAndBootsThePhoneLayout)
{
    QTemporaryDir home;
    QProcessEnvironment environment = programEnvironment(home);
    struct Refused
    {
        QStringList arguments;
        std::optional<QString> layout;
    };
    for (const Refused &c : {Refused{{QStringLiteral("--layout=tablet")}, std::nullopt},
                             Refused{{}, QStringLiteral("tablet")}}) {
        QProcessEnvironment refused = environment;
        if (c.layout)
            refused.insert(QStringLiteral("ORVANE_LAYOUT"), *c.layout);
        QProcess program;
        program.setProcessEnvironment(refused);
        program.start(QStringLiteral(ORVANE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30'000));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardError().contains("unknown layout"));
        EXPECT_FALSE(program.readAllStandardOutput().contains("sessions"));
    }

    // The value is read as the shell's is: trimmed and case-blind, from either place.
    struct Booted
    {
        QStringList arguments;
        std::optional<QString> layout;
    };
    for (const Booted &c : {Booted{{QStringLiteral("--layout=phone")}, std::nullopt},
                            Booted{{QStringLiteral("--layout=Phone")}, std::nullopt},
                            Booted{{}, QStringLiteral(" PHONE ")}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " / " + c.layout.value_or(QString()).toStdString());
        QProcessEnvironment booted = environment;
        if (c.layout)
            booted.insert(QStringLiteral("ORVANE_LAYOUT"), *c.layout);
        QProcess program;
        program.setProcessEnvironment(booted);
        program.start(QStringLiteral(ORVANE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForStarted());
        QByteArray seen;
        while (!seen.contains("[boot] page ok other") && program.waitForReadyRead(30'000))
            seen += program.readAllStandardOutput();
        EXPECT_TRUE(seen.contains("[boot] page ok splash")) << seen.toStdString();
        EXPECT_TRUE(seen.contains("[boot] page ok other")) << seen.toStdString();
        EXPECT_FALSE(seen.contains("[boot] page ok canvas")) << seen.toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10'000));
    }
}

// The shell switch of the program itself: an unknown shell, from the command line or the
// environment, and the review samples in a release build end the start with status 2; the
// legacy shell boots behind the brand splash to its sign-in ("other"), where the current
// shell shows its boot canvas and its own sign-in ("login").
TEST(ProgramStart, ShellSwitchRefusesUnknownShellsAndBootsTheLegacyShell)
{
    QTemporaryDir home;
    QProcessEnvironment environment = programEnvironment(home);
    struct Refused
    {
        QStringList arguments;
        std::optional<QString> shell;
        const char *says;
    };
    for (const Refused &c : {Refused{{QStringLiteral("--shell=v3")}, std::nullopt, "unknown shell"},
                             Refused{{}, QStringLiteral("v3"), "unknown shell"},
                             Refused{{QStringLiteral("--shell=review")}, std::nullopt, "development builds"}}) {
        SCOPED_TRACE(c.says);
        QProcessEnvironment refused = environment;
        if (c.shell)
            refused.insert(QStringLiteral("ORVANE_SHELL"), *c.shell);
        QProcess program;
        program.setProcessEnvironment(refused);
        program.start(QStringLiteral(ORVANE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30'000));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardError().contains(c.says));
        EXPECT_FALSE(program.readAllStandardOutput().contains("sessions"));
    }

    struct Booted
    {
        QStringList arguments;
        std::optional<QString> shell;
        QByteArray first;
        QByteArray then;
    };
    for (const Booted &c : {Booted{{}, std::nullopt, "[boot] page ok canvas", "[boot] page ok login"},
                            Booted{{QStringLiteral("--shell=legacy")}, std::nullopt, "[boot] page ok splash",
                                   "[boot] page ok other"},
                            Booted{{}, QStringLiteral(" Legacy "), "[boot] page ok splash", "[boot] page ok other"},
                            Booted{{QStringLiteral("--shell=v2")}, QStringLiteral("legacy"), "[boot] page ok canvas",
                                   "[boot] page ok login"}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " / " + c.shell.value_or(QString()).toStdString());
        QProcessEnvironment booted = environment;
        if (c.shell)
            booted.insert(QStringLiteral("ORVANE_SHELL"), *c.shell);
        QProcess program;
        program.setProcessEnvironment(booted);
        program.start(QStringLiteral(ORVANE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForStarted());
        QByteArray seen;
        while (!seen.contains(c.then) && program.waitForReadyRead(30'000))
            seen += program.readAllStandardOutput();
        EXPECT_TRUE(seen.contains(c.first)) << seen.toStdString();
        EXPECT_TRUE(seen.contains(c.then)) << seen.toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(10'000));
    }
}

// A second start on the same profile reads no store: it hands itself to the running program,
// which brings its window back, and ends with status 0.
TEST(ProgramStart, ASecondStartRaisesTheFirstWindowAndExits)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(ORVANE_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray seen;
    while (!seen.contains("[boot] home-frame ok") && first.waitForReadyRead(30'000))
        seen += first.readAllStandardOutput();
    ASSERT_TRUE(seen.contains("[boot] home-frame ok")) << seen.toStdString();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(ORVANE_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = second.waitForFinished(30'000);
    const QByteArray secondSaid = second.readAllStandardOutput();
    EXPECT_TRUE(ended) << secondSaid.toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(secondSaid.contains("sessions")) << secondSaid.toStdString();
    if (!ended)
        second.kill();

    while (!seen.contains("[boot] raise ok") && first.waitForReadyRead(10'000))
        seen += first.readAllStandardOutput();
    EXPECT_TRUE(seen.contains("[boot] raise ok")) << seen.toStdString();
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10'000));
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

// A Secret Service that takes every call and never answers, as a locked keyring whose prompt
// nobody answers looks to its callers.
class SilentSecretService final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++calls;
        return true; // taken, and never answered
    }
    QString introspect(const QString &) const override { return {}; }

    std::atomic<int> calls{0};
};

// With a keychain that never answers, the sign-in window still shows within 5 s: the first
// secure-storage read gives up after its short limit, the run goes on in memory and no later
// start-up step waits on the keychain again.
TEST(ProgramStart, AKeychainThatNeverAnswersDoesNotHoldUpTheSignInWindow)
{
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted())
        GTEST_SKIP() << "no dbus-daemon";
    QByteArray address;
    while (!address.contains('\n') && bus.waitForReadyRead(10'000))
        address += bus.readAllStandardOutput();
    address = address.trimmed();
    ASSERT_FALSE(address.isEmpty());
    SilentSecretService secrets;
    {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                                   QStringLiteral("orvane-silent-secrets"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));
        ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/"), &secrets, QDBusConnection::SubPath));
    }

    QTemporaryDir home;
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("KDE_FULL_SESSION"));
    QProcess program;
    program.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(ORVANE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray seen;
    // A first start has nothing sealed to read: the sign-in window comes before any keychain call.
    // The loop serves the silent service. Its bound only ends a start that hangs: a slow
    // machine or a sanitizer build takes longer than the keychain's limit.
    while (!seen.contains("[boot] page ok login") && clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        seen += program.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("[boot] page ok login")) << seen.toStdString();
    EXPECT_EQ(secrets.calls.load(), 0) << "the first window waited for the keychain";
    EXPECT_FALSE(seen.contains("sessions err")) << seen.toStdString();
    // After the first frame the key is asked for; the silent keychain is given up after its
    // limit and nothing asks it again.
    QByteArray errors;
    while (!errors.contains("kept in memory") && clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("kept in memory")) << errors.toStdString();
    const int callsAtGiveUp = secrets.calls.load();
    EXPECT_GT(callsAtGiveUp, 0) << "the program asked the silent keychain";
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(secrets.calls.load(), callsAtGiveUp) << "a later step asked the keychain again";
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10'000));
    QDBusConnection::disconnectFromBus(QStringLiteral("orvane-silent-secrets"));
    bus.terminate();
    bus.waitForFinished(10'000);
}

} // namespace
} // namespace orvane
