/*
 * Runs three users' windows against one development server, all held in a suite-wide Run that the
 * tests share and build on. Window actions become JSON commands passed to ask(): a LocalWindow
 * runs them on a driver in this process, a ProcessWindow sends them over a local socket to an
 * engine process. Tests start a window, sign it in, act on it, and check the result on screen or
 * through the API with that window's saved token. A failure sets failedBefore, which stops the
 * later tests in SetUp. At the end the windows go before the client and server they talk to.
 */
#include "three_users_fixture.h"

#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "engine_kit.h"
#include "platform/data_key.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <cstdio>

namespace orvane::test {

// Null until the suite is set up, and it stays null on a platform other than xcb or when the
// server fails to start. SetUp checks it, so the helpers below use it unchecked.
ThreeUsersTest::Run *ThreeUsersTest::run = nullptr;
bool ThreeUsersTest::failedBefore = false;

// ---- the windows ----

bool UserWindow::click(const QString &control)
{
    // A page that rebuilds its controls (a setting read late, a reply that changes a row) shows
    // the new ones one turn of its window's event loop later: the click waits for the control
    // to show, as a user's would, and clicks only a shown one.
    bool clicked = false;
    // The lambda stores the answer as well as returning it, so polling ends with the first
    // accepted click and never clicks again after it. If each try within 3 s is refused, `clicked`
    // is still false.
    spinUntil([&] { return clicked = ask({{"op", "click"}, {"name", control}}).value("ok").toBool(); },
              std::chrono::seconds(3));
    return clicked;
}

bool UserWindow::type(const QString &control, const QString &text)
{
    // A single try, unlike click(): the caller has to know that the field is already there.
    return ask({{"op", "type"}, {"name", control}, {"text", text}}).value("ok").toBool();
}

bool UserWindow::key(const QString &control, const QString &keyName)
{
    return ask({{"op", "key"}, {"name", control}, {"key", keyName}}).value("ok").toBool();
}

bool UserWindow::clickRow(const QString &view, const QString &text, bool exact)
{
    return ask({{"op", "clickRow"}, {"name", view}, {"text", text}, {"exact", exact}}).value("ok").toBool();
}

bool UserWindow::trigger(const QString &action)
{
    return ask({{"op", "action"}, {"name", action}}).value("ok").toBool();
}

QJsonObject UserWindow::widget(const QString &control)
{
    return ask({{"op", "widget"}, {"name", control}});
}

bool UserWindow::shows(const QString &control)
{
    // An error answer has neither key and reads as false, so an engine that is still starting or
    // has gone counts as not showing the control. Waits can therefore poll this from the moment
    // the process is connected.
    const QJsonObject found = widget(control);
    return found.value("found").toBool() && found.value("visible").toBool();
}

QString UserWindow::textOf(const QString &control)
{
    // Empty for a missing control as well as for one without text; use shows() to tell them apart.
    return widget(control).value("text").toString();
}

QStringList UserWindow::rowTexts(const QString &view, bool spoken)
{
    QStringList out;
    // A row without the chosen field still adds an empty string, so positions in the result match
    // the rows of the view.
    for (const QJsonValue row : ask({{"op", "rows"}, {"name", view}}).value("rows").toArray())
        out.append(row.toObject().value(spoken ? "spoken" : "display").toString());
    return out;
}

QStringList UserWindow::names(const QString &prefix)
{
    QStringList out;
    for (const QJsonValue name : ask({{"op", "names"}, {"prefix", prefix}}).value("names").toArray())
        out.append(name.toString());
    return out;
}

QStringList UserWindow::texts()
{
    QStringList out;
    for (const QJsonValue text : ask({{"op", "texts"}}).value("texts").toArray())
        out.append(text.toString());
    return out;
}

LocalWindow::LocalWindow() = default;

LocalWindow::~LocalWindow() = default;

QJsonObject LocalWindow::ask(const QJsonObject &command)
{
    // Runs directly on the test's thread. The driver is made last in startDesktop(), so this is
    // valid only on a window from there.
    return driver->run(command);
}

SessionInfo LocalWindow::current()
{
    // With no saved session this gives an empty one, so a later API call would carry an empty
    // token.
    return runTask(root->services().sessionStore->load()).value_or(SessionInfo{});
}

SessionInfo ProcessWindow::current()
{
    const QJsonObject answer = ask({{"op", "session"}});
    // The engine's answer holds only the id and the token; the address comes from this object. A
    // refused answer leaves the first two empty.
    return SessionInfo{answer.value("accid").toString(), answer.value("token").toString(), email};
}

// The key is made once per object and not in start(), so a second start over the same folder can
// read what the first one stored.
ProcessWindow::ProcessWindow() : dataKey(DataKey::generate().toText()) {}

ProcessWindow::~ProcessWindow()
{
    quit();
}

bool ProcessWindow::start(const QString &apiBase, const QString &imLinkUrl, const QStringList &engineArguments)
{
    // A new name at each start keeps a restarted engine's channel apart from the one its
    // predecessor used.
    channel = QStringLiteral("orvane-e2e-") + QUuid::createUuid().toString(QUuid::Id128);
    process = std::make_unique<QProcess>();
    // The engine's own log, read when a step fails.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps the output of earlier starts, so after a restart the log still covers the whole
    // life of this user.
    process->setStandardOutputFile(QDir(folder.path()).filePath(QStringLiteral("engine.log")), QIODevice::Append);
    QStringList arguments{QStringLiteral("--api=") + apiBase, QStringLiteral("--im=") + imLinkUrl,
                          QStringLiteral("--app-key=") + QString::fromLatin1(DevServer::kDevAppKey),
                          QStringLiteral("--folder=") + folder.path(), QStringLiteral("--data-key=") + dataKey,
                          QStringLiteral("--channel=") + channel};
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    if (ownHome) {
        QDir().mkpath(home() + QStringLiteral("/.config"));
        variables.insert(QStringLiteral("HOME"), home());
        // The Pictures folder is the HOME's own, whatever the test's user folders say.
        variables.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
    }
    // Split at the first '=' only, so "A=b=c" sets A to "b=c"; each entry needs one. These are
    // inserted last and win over the inherited values and the HOME settings above.
    for (const QString &variable : environment) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        variables.insert(variable.left(equals), variable.mid(equals + 1));
    }
    process->setProcessEnvironment(variables);
    // The engine's own option lookup takes the first match, so for the options set here a repeat
    // in engineArguments has no effect.
    process->start(QStringLiteral(ORVANE_E2E_ENGINE), arguments + engineArguments);
    if (!process->waitForStarted(10'000))
        return false;
    socket = std::make_unique<QLocalSocket>();
    // The process listens once its application object is up.
    for (int attempt = 0; attempt < 200; ++attempt) {
        socket->connectToServer(channel);
        if (socket->waitForConnected(100))
            return true;
        QThread::msleep(25);
    }
    return false;
}

QJsonObject ProcessWindow::ask(const QJsonObject &command)
{
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return QJsonObject{{"ok", false}, {"error", "no engine process"}};
    // Compact JSON escapes line breaks inside strings, so the added newline is the only one and
    // marks the end of the command for the engine's canReadLine() loop.
    socket->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
    // An answer can arrive in pieces, so this waits for a full line; the 30 s limit applies to
    // each wait for more data, not to the whole answer. The wait does not run this thread's event
    // loop, so work queued on it stands still meanwhile.
    while (!socket->canReadLine()) {
        if (!socket->waitForReadyRead(30'000))
            return QJsonObject{{"ok", false}, {"error", "the engine process did not answer"}};
    }
    return QJsonDocument::fromJson(socket->readLine()).object();
}

QString ProcessWindow::log() const
{
    QFile file(QDir(folder.path()).filePath(QStringLiteral("engine.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ProcessWindow::home() const
{
    return QDir(folder.path()).filePath(QStringLiteral("home"));
}

void ProcessWindow::quit()
{
    // Makes a second call harmless: the suite's teardown quits the engines, and the destructor
    // then calls this again.
    if (!process)
        return;
    // The answer is ignored because the process's end is what counts. Without a connection ask()
    // returns at once, and the engine is then killed after the 30 s wait unless it ends by itself.
    ask({{"op", "quit"}});
    socket.reset();
    if (!process->waitForFinished(30'000)) {
        process->kill();
        process->waitForFinished(5'000);
    }
    process.reset();
}

// ---- the run ----

void ThreeUsersTest::SetUpTestSuite()
{
    // Real windows only: the offscreen runs of this program skip the whole run.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    run = new Run;
    run->server = std::make_unique<DevServer>(DevServer::Options{}, systemClock(), systemTimers());
    // Connected before start() so that the first lines are kept too. The log is more than
    // diagnostics: lastCodeFor() reads the mailed codes from it.
    QObject::connect(run->server.get(), &DevServer::logged, run->server.get(),
                     [](const QString &line) { run->log.append(line); });
    if (!run->server->start()) {
        delete run;
        run = nullptr;
        failedBefore = true;
        return;
    }
    run->client = std::make_unique<IoCoreClient>(run->server->apiBase());
    // The result is not checked, as sound is optional: without it soundServer stays empty and
    // startDesktopProcess() leaves PULSE_SERVER alone.
    startSoundServer();
#ifdef ORVANE_E2E_THREE_USERS_SHOT_DIR
    run->shots = QStringLiteral(ORVANE_E2E_THREE_USERS_SHOT_DIR);
#else
    run->shots = QDir::current().filePath(QStringLiteral("e2e-three-users-shots"));
#endif
    QDir().mkpath(run->shots);
}

void ThreeUsersTest::TearDownTestSuite()
{
    if (!run)
        return;
    // The engine processes quit while the server still runs, so calls they have under way can
    // finish.
    for (ProcessWindow *window : {run->b.get(), run->c.get()}) {
        if (window)
            window->quit();
    }
    // Only the window goes here. Its kit, which the engine's environment points into, stays until
    // run->a is reset below.
    if (run->a)
        run->a->root.reset();
    // The condition is never true, so this simply turns the event loop for one second and lets
    // work left by the closed window finish. Deferred deletions are then sent by hand, before the
    // kit they may still need is destroyed.
    waitFor([] { return false; }, std::chrono::seconds(1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run->a.reset();
    run->b.reset();
    run->c.reset();
    run->client.reset();
    run->server.reset();
    if (run->sound) {
        run->sound->terminate();
        if (!run->sound->waitForFinished(5'000))
            run->sound->kill();
        // Waits again for the case where kill() was needed; for a process that has already ended
        // it returns at once.
        run->sound->waitForFinished(5'000);
    }
    delete run;
    run = nullptr;
}

void ThreeUsersTest::SetUp()
{
    // Has to come before the check of `run`, which is null on these platforms too: otherwise a run
    // without a window system would fail instead of being skipped.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the three-user run needs a window system (run under xvfb-run)";
    ASSERT_TRUE(run) << "the development server did not start";
    // The steps build on each other: after a failed one the rest would only repeat it.
    ASSERT_FALSE(failedBefore) << "an earlier step failed";
}

void ThreeUsersTest::TearDown()
{
    if (HasFailure()) {
        failedBefore = true;
        if (run) {
            // The last 40 lines: with 100 lines it starts at 60, and with 25 the negative start is
            // raised to 0.
            const qsizetype from = std::max<qsizetype>(0, run->log.size() - 40);
            for (qsizetype i = from; i < run->log.size(); ++i)
                std::fprintf(stderr, "server: %s\n", qPrintable(run->log.at(i)));
            for (ProcessWindow *window : {run->b.get(), run->c.get()}) {
                if (window)
                    std::fprintf(stderr, "%s's engine:\n%s\n", qPrintable(window->name), qPrintable(window->log().right(6000)));
            }
            // The whole log beside the screenshots.
            QFile whole(QDir(run->shots).filePath(QStringLiteral("server.log")));
            // Opening for writing replaces the file of an earlier failure; nothing is lost, since
            // the log in memory grows through the whole suite.
            if (whole.open(QIODevice::WriteOnly))
                whole.write(run->log.join(QLatin1Char('\n')).toUtf8());
        }
    }
}

bool ThreeUsersTest::waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    const bool held = spinUntil(condition, bound);
    // Reports a wait that ended well before its time, to tell it from a real timeout. With a bound
    // of 10000 ms, giving up at 9300 is reported (9800 < 10000), while 9600 is within the 500 ms
    // margin.
    if (!held && clock.elapsed() + 500 < bound.count())
        std::fprintf(stderr, "waitFor: gave up after %lld ms of %lld\n", static_cast<long long>(clock.elapsed()),
                     static_cast<long long>(bound.count()));
    return held;
}

void ThreeUsersTest::shoot(UserWindow &window, const QString &step)
{
    QCoreApplication::processEvents();
    const QString path = QDir(run->shots).filePath(step + QLatin1Char('-') + window.name + QStringLiteral(".png"));
    // The window's own driver gets the path, so an engine process saves its picture itself. EXPECT
    // lets the step go on after a failed shot, though the test still fails.
    EXPECT_TRUE(window.ask({{"op", "shot"}, {"path", path}}).value("ok").toBool()) << path.toStdString();
}

TeamProfile ThreeUsersTest::teamAs(UserWindow &window, const QString &teamId)
{
    return runTask(run->client->getTeam(window.current().token, teamId));
}

QStringList ThreeUsersTest::teamMembersOf(UserWindow &window, const QString &teamId)
{
    QStringList members;
    // Each entry reads accid:role, with ":muted" added for a member banned from chatting: u1 with
    // role member becomes "u1:member" or "u1:member:muted".
    for (const TeamMemberInfo &member : teamAs(window, teamId).members)
        members.append(member.accid + QLatin1Char(':') + member.role + (member.chatBanned ? QStringLiteral(":muted") : QString()));
    return members;
}

QStringList ThreeUsersTest::friendsOf(UserWindow &window)
{
    QStringList ids;
    for (const FriendInfo &info : runTask(run->client->friendsList(window.current().token, 100, {}, {})).items)
        ids.append(info.accid);
    return ids;
}

SessionInfo ThreeUsersTest::registerNamed(const QString &email, const QString &nickname)
{
    // The action id ties the three calls together, and the code can be looked up only after this
    // first call has returned, since that call makes the server log it.
    const AuthFlowBegin begin = runTask(run->client->registerBegin(QStringLiteral("e2e-device"), email, nickname));
    const QString code = lastCodeFor(email);
    EXPECT_EQ(code.size(), 6) << "the server logs the registration code";
    runTask(run->client->registerVerify(begin.actionId, code));
    return runTask(run->client->registerComplete(begin.actionId, QStringLiteral("Passw0rd!")));
}

QString ThreeUsersTest::lastCodeFor(const QString &email)
{
    static const QRegularExpression code(QStringLiteral("code (\\d{6}) "));
    // Searched from the newest line back, so a device code wins over the registration code sent
    // earlier to the same address. Lines that name the address without a code are passed over. The
    // address is matched as a substring, so no test address may be contained in another.
    for (auto it = run->log.crbegin(); it != run->log.crend(); ++it) {
        if (!it->contains(email))
            continue;
        if (const auto m = code.match(*it); m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

std::unique_ptr<LocalWindow> ThreeUsersTest::startDesktop(const QString &name)
{
    auto window = std::make_unique<LocalWindow>();
    window->name = name;
    window->storage = std::make_shared<MemorySecureStorage>();
    window->kit = std::make_unique<EngineKit>(window->storage, window->folder.path(), run->server->apiBase(),
                                              run->server->imLinkUrl(), QString::fromLatin1(DevServer::kDevAppKey));
    // The kit comes first because the environment points into it, and the driver last because it
    // needs the window.
    window->root = runTask(startEngine({}, window->kit->environment()), std::chrono::seconds(60));
    LocalWindow *raw = window.get();
    // The pointer stays valid when the unique_ptr is returned, as the object itself does not move.
    // Only the main window is listed, so a popup or dialog that is a separate top-level window is
    // not offered to this driver, unlike in an engine process.
    window->driver = std::make_unique<WidgetDriver>([raw] { return QList<QWidget *>{raw->root.get()}; });
    return window;
}

QString ThreeUsersTest::voiceWavOf(const ProcessWindow &window)
{
    return QDir(window.folder.path()).filePath(QStringLiteral("voice.wav"));
}

QString ThreeUsersTest::positionNmeaOf(const ProcessWindow &window)
{
    return QDir(window.folder.path()).filePath(QStringLiteral("position.nmea"));
}

bool ThreeUsersTest::startPhone(ProcessWindow &window)
{
    // A HOME of its own (the photo library is its Pictures folder), the microphone and the
    // position from files the steps write; the program's own "--position-nmea" replays it.
    window.ownHome = true;
    // start() reads ownHome while it builds the variables, so the flag is set before this call.
    // The API's base also serves as the map server.
    return window.start(run->server->apiBase(), run->server->imLinkUrl(),
                        {QStringLiteral("--layout=phone"), QStringLiteral("--pcm-wav=") + voiceWavOf(window),
                         QStringLiteral("--position-nmea=") + positionNmeaOf(window),
                         QStringLiteral("--map-base=") + run->server->apiBase()});
}

bool ThreeUsersTest::startDesktopProcess(ProcessWindow &window)
{
    if (!run->soundServer.isEmpty())
        window.environment = QStringList{QStringLiteral("PULSE_SERVER=") + run->soundServer};
    return window.start(run->server->apiBase(), run->server->imLinkUrl(),
                        {QStringLiteral("--map-base=") + run->server->apiBase()});
}

bool ThreeUsersTest::startSoundServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || !run->soundFolder.isValid())
        return false;
    const QDir folder(run->soundFolder.path());
    folder.mkpath(QStringLiteral("run"));
    // Access for the owner alone, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = folder.filePath(QStringLiteral("run/native"));
    run->sound = std::make_unique<QProcess>();
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("HOME"), folder.path());
    variables.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
    run->sound->setProcessEnvironment(variables);
    run->sound->setProcessChannelMode(QProcess::MergedChannels);
    run->sound->setStandardOutputFile(folder.filePath(QStringLiteral("sound.log")));
    // No configuration of the system's: a null sink and a socket of this run, nothing else.
    run->sound->start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                                QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=e2e_null"),
                                QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    // A started process does not yet accept sound; the socket file appears once the protocol
    // module is loaded. On failure the process is dropped, so teardown finds nothing to stop.
    if (!run->sound->waitForStarted(5'000) || !spinUntil([&] { return QFile::exists(socket); }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "the sound server did not start\n");
        run->sound->kill();
        run->sound->waitForFinished(5'000);
        run->sound.reset();
        return false;
    }
    run->soundServer = QStringLiteral("unix:") + socket;
    return true;
}

void ThreeUsersTest::signInOnDesktop(UserWindow &window)
{
    // A failed ASSERT leaves only this function, so callers have to wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("dsk-login-tab-password")); }))
        << "the window opens on the sign-in page";
    shoot(window, QStringLiteral("00-sign-in"));
    ASSERT_TRUE(window.click(QStringLiteral("dsk-login-tab-password")));
    ASSERT_TRUE(window.type(QStringLiteral("authFieldRowEmail"), window.email));
    ASSERT_TRUE(window.type(QStringLiteral("authFieldRowPassword"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(window.click(QStringLiteral("authPrimaryButton")));
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("dsk-source-pick")); }))
        << "the data-source pick follows an accepted password";
    ASSERT_TRUE(window.click(QStringLiteral("dsk-source-cloud")));
    ASSERT_TRUE(window.click(QStringLiteral("dsk-source-confirm")));
    // Kept in a variable so that the screenshot is taken before the assertion, and a failed
    // sign-in leaves a picture of where it got stuck.
    const bool home = waitFor([&] { return window.shows(QStringLiteral("dsk-list")); });
    shoot(window, QStringLiteral("02-home"));
    ASSERT_TRUE(home) << "the signed-in home shows its conversation list: "
                      << window.names().join(QLatin1Char(' ')).toStdString();
}

void ThreeUsersTest::signInOnPhone(ProcessWindow &window)
{
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("authFieldRowEmail")); }))
        << "the phone layout opens on its sign-in page";
    shoot(window, QStringLiteral("00-sign-in"));
    ASSERT_TRUE(window.type(QStringLiteral("authFieldRowEmail"), window.email));
    ASSERT_TRUE(window.type(QStringLiteral("authFieldRowPassword"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(window.click(QStringLiteral("authPrimaryButton")));
    // The account asks for a mailed code on a device it does not know.
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("deviceVerifyPanel")); }))
        << window.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.textOf(QStringLiteral("deviceVerifyHint")), QStringLiteral("验证码已发送至 ") + window.email);
    // Looked up only after the panel shows: any earlier, the newest code for this address could
    // still be the one from registration.
    const QString code = lastCodeFor(window.email);
    ASSERT_EQ(code.size(), 6);
    ASSERT_TRUE(window.type(QStringLiteral("deviceVerifyCode"), code));
    shoot(window, QStringLiteral("01-device-code"));
    // The same control name as on the password page; with the panel open this click submits the
    // code.
    ASSERT_TRUE(window.click(QStringLiteral("authPrimaryButton")));
    const bool home = waitFor([&] { return window.shows(QStringLiteral("inboxPage")); });
    shoot(window, QStringLiteral("02-home"));
    ASSERT_TRUE(home) << window.texts().join(QLatin1Char('|')).toStdString() << " / "
                      << window.names().join(QLatin1Char(' ')).toStdString();
}

} // namespace orvane::test
