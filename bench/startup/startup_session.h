#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace orvane::bench {

// Moves this process (before it starts any thread) into a network of its own with only a
// loopback interface: the development program talks to fixed loopback ports, and a machine
// shared with other runs may have another development server on them. Everything the process
// starts after this shares that network. False (and nothing changed) where the system refuses.
bool enterPrivateNetwork();

// A desktop session of its own for the start-up runs: an X server (Xvfb) when there is one,
// else the offscreen platform; a private session bus; and on it an unlocked keyring holding
// the Secret Service. Everything it starts ends with it.
class StartupSession
{
public:
    StartupSession();
    ~StartupSession();
    StartupSession(const StartupSession &) = delete;
    StartupSession &operator=(const StartupSession &) = delete;

    // The environment a program of the run starts with.
    QProcessEnvironment environment() const { return environment_; }
    // The X display (":N"), empty when the run is offscreen.
    QString display() const { return environment_.value(QStringLiteral("DISPLAY")); }
    // "xvfb, bus, keyring" or what of it is missing.
    QString describe() const;

private:
    bool startX();
    bool startBus();
    bool startKeyring();
    static void stop(QProcess &process);

    QTemporaryDir folder_;
    QProcessEnvironment environment_;
    QProcess x_, bus_, keyring_;
    bool hasX_ = false, hasBus_ = false, hasKeyring_ = false;
};

} // namespace orvane::bench
