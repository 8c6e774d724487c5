/*
 * Builds the isolated surroundings for start-up runs: a network namespace with only loopback, then
 * a private display, message bus and keyring run as child processes. The constructor does all the
 * starting, and each step that succeeds leaves its result in environment_, which the next step and
 * the programs of the run read. A step that fails only clears its flag, except that the keyring is
 * not tried without a bus. The destructor stops the children in reverse order.
 */
#include "startup_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::bench {
namespace {

// Reads the process's output until it holds a whole line or the limit passes.
QByteArray startupFirstLine(QProcess &process, int limitMs)
{
    // Returns whatever has arrived, trimmed, so a process that quits or stays silent gives an
    // empty array, which callers take as failure. The limit covers the whole wait: each pass waits
    // only for the time that remains.
    QByteArray out;
    QDeadlineTimer deadline(limitMs);
    while (!out.contains('\n') && !deadline.hasExpired() && process.waitForReadyRead(int(deadline.remainingTime())))
        out += process.readAllStandardOutput();
    return out.trimmed();
}

bool writeProcFile(const char *path, const QByteArray &text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool enterPrivateNetwork()
{
    // Read before unshare: in a new user namespace without a mapping both calls would return the
    // overflow id instead of the real one.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNET) != 0)
            return false;
    } else {
        // An ordinary user gets a user namespace too, mapped to itself.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return false;
        // The kernel refuses an unprivileged write to gid_map until setgroups is denied, so this
        // must come before the maps.
        writeProcFile("/proc/self/setgroups", "deny");
        // Each map line is "inside outside count": user 1000 writes "1000 1000 1", one id mapped
        // to itself.
        if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return false;
    }
    // A new network's loopback starts down.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // The zeroed request and the limit of IFNAMSIZ - 1 keep the interface name terminated.
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first and written back with the new bits added, so those already set stay
    // set.
    bool up = ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    }
    close(socket);
    return up;
}

StartupSession::StartupSession() : environment_(QProcessEnvironment::systemEnvironment())
{
    // Qt chooses its platform theme by this variable, so the run would otherwise vary with the
    // desktop it was launched from.
    environment_.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    const QString runtime = folder_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // A runtime directory has to be accessible to its owner alone; programs that check this reject
    // or warn about wider permissions.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The order matters: startKeyring() copies environment_, and needs the bus address that
    // startBus() put there.
    hasX_ = startX();
    if (!hasX_)
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    hasBus_ = startBus();
    hasKeyring_ = hasBus_ && startKeyring();
}

// The keyring goes before the bus it is connected to. The temporary folder, declared before the
// processes, is removed after they have been stopped.
StartupSession::~StartupSession()
{
    stop(keyring_);
    stop(bus_);
    stop(x_);
}

// Asks first, then kills after five seconds. The last wait collects a killed process, and returns
// at once for one that has already finished.
void StartupSession::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5'000))
        process.kill();
    process.waitForFinished(5'000);
}

bool StartupSession::startX()
{
    // -displayfd: the server writes its display number once it accepts clients.
    x_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-br"), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                      QStringLiteral("tcp")});
    if (!x_.waitForStarted())
        return false;
    const QByteArray display = startupFirstLine(x_, 10'000);
    if (display.isEmpty())
        return false;
    // A printed "99" becomes DISPLAY ":99".
    environment_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return true;
}

bool StartupSession::startBus()
{
    // --nofork keeps the daemon as this QProcess's own child, so stop() reaches it; the address
    // comes on standard output.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted())
        return false;
    const QByteArray address = startupFirstLine(bus_, 10'000);
    if (address.isEmpty())
        return false;
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
    return true;
}

bool StartupSession::startKeyring()
{
    // A keyring of its own, made with a password of the run's and unlocked from the start.
    QProcessEnvironment keyringEnvironment = environment_;
    // These two go only into the keyring's copy, so its files land in the temporary folder while
    // environment_ keeps its own HOME.
    keyringEnvironment.insert(QStringLiteral("HOME"), folder_.path());
    keyringEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("data")));
    keyring_.setProcessEnvironment(keyringEnvironment);
    keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring_.waitForStarted())
        return false;
    // With an empty password the daemon makes no "login" collection, and every write fails with
    // "Object does not exist": any password will do.
    keyring_.write("orvane-bench");
    // The daemon reads the password up to end of file, so it would keep waiting if the channel
    // stayed open.
    keyring_.closeWriteChannel();
    // Ready once it holds the Secret Service's name on the bus.
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired() && keyring_.state() == QProcess::Running) {
        QProcess ask;
        ask.setProcessEnvironment(environment_);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                   QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        if (!ask.waitForFinished(5'000))
            return false;
        if (ask.readAllStandardOutput().contains("boolean true"))
            return true;
        keyring_.waitForFinished(50); // a bounded wait that also notices a daemon that quit
    }
    // Reached when ten seconds pass or the daemon quits without taking the name.
    return false;
}

QString StartupSession::describe() const
{
    QStringList parts;
    parts << (hasX_ ? QStringLiteral("xvfb") : QStringLiteral("offscreen"));
    parts << (hasBus_ ? QStringLiteral("bus") : QStringLiteral("no bus"));
    parts << (hasKeyring_ ? QStringLiteral("keyring") : QStringLiteral("no keyring"));
    return parts.join(QStringLiteral(", "));
}

} // namespace orvane::bench
