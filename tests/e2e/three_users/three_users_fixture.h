#pragma once

#include "app/root/ovix_app.h"
#include "core/api/io_core_client.h"
#include "core/records/auth_records.h"
#include "core/records/team_profile.h"
#include "devserver/server/dev_server.h"
#include "widget_driver.h"

#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
class MemorySecureStorage;
class OvixApp;
} // namespace orvane

namespace orvane::test {

struct EngineKit;

// One user's window, whichever process runs it, driven with the widget driver's commands.
class UserWindow
{
public:
    virtual ~UserWindow() = default;
    virtual QJsonObject ask(const QJsonObject &command) = 0;
    // The session the window signed in with, for calls through the API as this user.
    virtual SessionInfo current() = 0;

    QString name;        // the screenshots are called after it
    QString email;
    QString nickname;
    QString accid;

    // Conveniences over ask(): each answers whether the command was done.
    bool click(const QString &control);
    bool type(const QString &control, const QString &text);
    bool key(const QString &control, const QString &key);
    bool clickRow(const QString &view, const QString &text, bool exact = false);
    bool trigger(const QString &action);
    QJsonObject widget(const QString &control);
    bool shows(const QString &control);
    QString textOf(const QString &control);
    QStringList rowTexts(const QString &view, bool spoken = false);
    QStringList names(const QString &prefix = QString());
    QStringList texts();
};

// A desktop user's main window, started in the test process through the program's start-up.
class LocalWindow final : public UserWindow
{
public:
    LocalWindow();
    ~LocalWindow() override;
    QJsonObject ask(const QJsonObject &command) override;
    SessionInfo current() override;

    QTemporaryDir folder;
    std::shared_ptr<MemorySecureStorage> storage;
    std::unique_ptr<EngineKit> kit;
    std::unique_ptr<OvixApp> root;
    std::unique_ptr<WidgetDriver> driver;
};

// A user whose engine runs as a process of its own (the phone layout), over a storage folder
// and data key that outlive a restart of that process.
class ProcessWindow final : public UserWindow
{
public:
    ProcessWindow();
    ~ProcessWindow() override;
    QJsonObject ask(const QJsonObject &command) override;
    SessionInfo current() override;

    // Starts the process with these engine arguments and connects to its channel.
    bool start(const QString &apiBase, const QString &imLinkUrl, const QStringList &engineArguments);
    // Ends the process as quitting the program does; the folder stays.
    void quit();
    // What the engine process wrote so far.
    QString log() const;
    // The HOME the engine process gets when `ownHome` is set (its Pictures folder is the
    // phone's photo library).
    QString home() const;

    QTemporaryDir folder;
    bool ownHome = false;
    // "NAME=value" set for the process at every start.
    QStringList environment;
    QString dataKey;
    QString channel;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QLocalSocket> socket;
};

// A, B on the desktop layout and C on the phone layout, on one development server that the
// test process runs on free loopback ports. A runs in the test process; B and C each run in a
// process of their own. The windows are real (a virtual X server); the
// whole run is skipped without one. The users and their engines are shared by the steps,
// which run in order.
class ThreeUsersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Spins the event loop (real time) until the condition holds.
    static bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Grabs the window into the shots folder as "<step>-<name>.png".
    static void shoot(UserWindow &window, const QString &step);

    // The team as the server holds it, read as this user.
    static TeamProfile teamAs(UserWindow &window, const QString &teamId);
    // "accid:role" of each member, muted ones with ":muted", in the server's order.
    static QStringList teamMembersOf(UserWindow &window, const QString &teamId);
    // The user's friends as the server holds them.
    static QStringList friendsOf(UserWindow &window);
    static SessionInfo registerNamed(const QString &email, const QString &nickname);
    static QString lastCodeFor(const QString &email);
    static void signInOnDesktop(UserWindow &window);
    static void signInOnPhone(ProcessWindow &window);
    static std::unique_ptr<LocalWindow> startDesktop(const QString &name);
    static bool startPhone(ProcessWindow &window);
    // A desktop user whose engine is a process of its own (the process-wide watches, ledgers and
    // badges are then this user's alone).
    static bool startDesktopProcess(ProcessWindow &window);
    // The WAV file C's recorders hear and the NMEA file its position replays, in its folder.
    static QString voiceWavOf(const ProcessWindow &window);
    static QString positionNmeaOf(const ProcessWindow &window);
    static bool startSoundServer();

    struct Run;
    static Run *run; // null when the run is skipped or could not start
    static bool failedBefore;
};

// The run's waiting, for helpers outside the fixture.
struct ThreeUsersTestAccess : ThreeUsersTest
{
    using ThreeUsersTest::waitFor;
    static void shootNow(UserWindow &window, const QString &step) { shoot(window, step); }
    using ThreeUsersTest::friendsOf;
    using ThreeUsersTest::teamMembersOf;
    using ThreeUsersTest::teamAs;
    using ThreeUsersTest::voiceWavOf;
    using ThreeUsersTest::positionNmeaOf;
    static IoCoreClient &api();
};

struct ThreeUsersTest::Run
{
    std::unique_ptr<DevServer> server;
    std::unique_ptr<IoCoreClient> client;
    QStringList log;
    QString shots;
    std::unique_ptr<LocalWindow> a;
    std::unique_ptr<ProcessWindow> b;
    std::unique_ptr<ProcessWindow> c;
    // A sound server whose only output is a null sink, for B's voice playback: the run has no
    // sound device, and the program reports a failed play without one.
    QTemporaryDir soundFolder;
    std::unique_ptr<QProcess> sound;
    QString soundServer; // PULSE_SERVER's value; empty without a sound server
};

inline IoCoreClient &ThreeUsersTestAccess::api()
{
    return *run->client;
}

} // namespace orvane::test
